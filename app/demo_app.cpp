#include "app/demo_app.h"

#include "app/demo_frame.h"

CString g_strAppName("kel_Demo");

CDemoApp theApp;

BOOL CDemoApp::InitInstance() {
    m_hMutex = CreateMutexA(nullptr, FALSE, g_strAppName);
    if (m_hMutex == nullptr) {
        AfxMessageBox("CreateMutex failed", MB_OK, 0);
        return FALSE;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another copy is running: leave it alone and end silently.
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
        return FALSE;
    }

    CDemoFrame* pFrame = new CDemoFrame;
    if (pFrame->m_hWnd == nullptr) {
        // Without its window the player has nothing to show; the framework's exit code is
        // the last quit message's, so record the failure there.
        delete pFrame;
        m_msgCur.wParam = 1;
        return FALSE;
    }
    m_pMainWnd = pFrame;

    m_pMainWnd->ShowWindow(m_nCmdShow);
    m_pMainWnd->UpdateWindow();
    WINNLSEnableIME(m_pMainWnd->m_hWnd, FALSE);
    m_hBlankCursor = LoadCursor(IDC_BLANK);
    return TRUE;
}

// Every idle spell asks the main window to play the movie. This is what starts the movie
// over once a playback has ended: the next time the queue runs dry, UM_PLAYMOVIE arrives
// again and PlayMovie builds a new stream from the file's beginning.
BOOL CDemoApp::OnIdle(LONG /*lCount*/) {
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->PostMessage(UM_PLAYMOVIE, 0, 0);
    }
    return TRUE;
}

int CDemoApp::ExitInstance() {
    if (m_hMutex != nullptr) {
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    return CWinApp::ExitInstance();
}
