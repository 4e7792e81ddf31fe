// CWinThread: the message loop with its idle processing.
#include "afx/afx_wnd_map.h"
#include "afx/afxwin.h"

BOOL CWinThread::InitInstance() {
    return TRUE;
}

// Idle calls, with a rising count, while the queue is empty and OnIdle asks for more;
// then at least one message, and more while any is queued. A message that counts as
// input starts idle processing again from count 0.
int CWinThread::Run() {
    BOOL idle = TRUE;
    LONG count = 0;
    MSG peek;
    for (;;) {
        while (idle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(count++)) {
                idle = FALSE;
            }
        }
        do {
            if (!PumpMessage()) {
                return ExitInstance();
            }
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                count = 0;
            }
        } while (::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PreTranslateMessage(MSG* /*msg*/) {
    return FALSE;
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0)) {
        return FALSE;
    }
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

// The framework's own idle work is tidying the temporary window objects.
BOOL CWinThread::OnIdle(LONG count) {
    if (count <= 0) {
        platform::afx::PurgeTemporaryWindows();
    }
    return count <= 0;
}

// Paint and system-timer messages, and a mouse move that did not move, are no reason to
// start idle processing again.
BOOL CWinThread::IsIdleMessage(MSG* msg) {
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) {
        if (msg->message == m_nMsgLast && msg->pt.x == m_ptCursorLast.x &&
            msg->pt.y == m_ptCursorLast.y) {
            return FALSE;
        }
        m_ptCursorLast = msg->pt;
        m_nMsgLast = msg->message;
        return TRUE;
    }
    return msg->message != WM_PAINT && msg->message != WM_SYSTIMER;
}

// The exit code is the quit message's.
int CWinThread::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}
