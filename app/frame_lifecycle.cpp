// The main window's creation and close: the engine starts before the window is first
// shown and stops when it closes.
#include "app/demo_frame.h"
#include "app/media_engine.h"
#include "com/com.h"
#include "display/display.h"

int CDemoFrame::OnCreate(LPCREATESTRUCT pCreate) {
    if (CFrameWnd::OnCreate(pCreate) == -1) {
        return -1;
    }
    CoInitialize(nullptr);
    m_pEngine = new CMediaEngine(m_hWnd, TRUE, TRUE, 640, 480);
    m_bStopRequested = FALSE;
    m_bPlaying = FALSE;
    m_bInPump = FALSE;

    if (g_pDD == nullptr) {
        // A demo player without a display has nothing to do: stop what did start and let
        // the window's creation fail, which ends the program.
        delete m_pEngine;
        m_pEngine = nullptr;
        CoUninitialize();
        return -1;
    }
    return 0;
}

void CDemoFrame::OnClose() {
    if (m_bInPump) {
        // Dropped, not kept: the playback posts its own close once no pass runs.
        return;
    }
    if (m_pEngine != nullptr) {
        delete m_pEngine;
        m_pEngine = nullptr;
    }
    CoUninitialize();
    CFrameWnd::OnClose();
    // The frame object is gone now; only the desktop is touched.
    ::InvalidateRect(::GetDesktopWindow(), nullptr, TRUE);
}
