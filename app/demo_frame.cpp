/*
 * Creates the centred main window, grows it so that its client area holds a full 640 x 480
 * picture, and turns mouse input into playback control. Painting measures the borders, resizes the
 * window and raises the shared minimum size, which the size query then enforces. A released button
 * only sets a flag that the playback loop reads between frames.
 */
#include "app/demo_frame.h"

#include "app/demo_app.h"

int g_nMinWindowWidth = 640;
int g_nMinWindowHeight = 480;

namespace {
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;
}  // namespace

BEGIN_MESSAGE_MAP(CDemoFrame, CFrameWnd)
ON_WM_PAINT()
ON_WM_GETMINMAXINFO()
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CDemoFrame::CDemoFrame()
    : m_bPlaying(FALSE), m_bInPump(FALSE), m_bStopRequested(FALSE), m_pEngine(nullptr) {
    // The screen size before the engine changes the display mode.
    RECT rcDesktop;
    ::GetWindowRect(::GetDesktopWindow(), &rcDesktop);
    RECT rc;
    // On a 1024 x 768 desktop this gives left 192 and top 144. The rectangle is the outer window,
    // so the client area starts smaller.
    rc.left = (rcDesktop.right - kClientWidth) / 2;
    rc.top = (rcDesktop.bottom - kClientHeight) / 2;
    rc.right = rc.left + kClientWidth;
    rc.bottom = rc.top + kClientHeight;
    Create(nullptr, g_strAppName, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, rc, nullptr, nullptr, 0,
           nullptr);
}

void CDemoFrame::OnPaint() {
    // Constructed even when the handler returns early: it validates the update region, without
    // which WM_PAINT would keep coming.
    CPaintDC dc(this);
    CRect rcClient;
    CRect rcWindow;
    GetClientRect(&rcClient);
    GetWindowRect(&rcWindow);
    if (rcClient.Width() >= kClientWidth && rcClient.Height() >= kClientHeight) {
        return;
    }
    // Borders 6 wide and 32 high give 646 x 512.
    const int nWidth = kClientWidth + (rcWindow.Width() - rcClient.Width());
    const int nHeight = kClientHeight + (rcWindow.Height() - rcClient.Height());
    g_nMinWindowWidth = nWidth;
    g_nMinWindowHeight = nHeight;
    MoveWindow(rcWindow.left, rcWindow.top, nWidth, nHeight, TRUE);
}

void CDemoFrame::OnGetMinMaxInfo(MINMAXINFO* pInfo) {
    if (pInfo->ptMinTrackSize.x < g_nMinWindowWidth) {
        pInfo->ptMinTrackSize.x = g_nMinWindowWidth;
    }
    if (pInfo->ptMinTrackSize.y < g_nMinWindowHeight) {
        pInfo->ptMinTrackSize.y = g_nMinWindowHeight;
    }
    CFrameWnd::OnGetMinMaxInfo(pInfo);
}

void CDemoFrame::OnLButtonUp(UINT nFlags, CPoint point) {
    m_bStopRequested = TRUE;
    CFrameWnd::OnLButtonUp(nFlags, point);
}

void CDemoFrame::OnRButtonUp(UINT nFlags, CPoint point) {
    m_bStopRequested = TRUE;
    CFrameWnd::OnRButtonUp(nFlags, point);
}

BOOL CDemoFrame::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage) {
    if (nHitTest == HTCLIENT) {
        ::SetCursor(static_cast<CDemoApp*>(AfxGetApp())->m_hBlankCursor);
        // TRUE ends the handling, so the class cursor is not put back.
        return TRUE;
    }
    return CFrameWnd::OnSetCursor(pWnd, nHitTest, nMessage);
}
