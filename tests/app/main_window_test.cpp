// The main window on its own: its size rule, the minimum tracking size, the cursor over
// it, the close request while a pump pass runs, and the idle work of a pump pass.
#include <gtest/gtest.h>

#include "afx/afxwin.h"
#include "app/demo_app.h"
#include "app/demo_frame.h"
#include "com/com.h"
#include "fault/fault.h"
#include "program_fixture.h"
#include "win32/message.h"
#include "win32/window.h"

// One application object serves the whole test program, so the fixture puts its own window and
// cursor into it before each test and takes them out again afterwards.
extern CDemoApp theApp;

namespace {

// Creates the frame window without running the program's main loop. The tests call its handlers
// through SendMessageA, which returns only when the handler is done, so results can be checked on
// the next line.
class MainWindow : public kel::test::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        frame_ = new CDemoFrame;
        ASSERT_NE(frame_->m_hWnd, nullptr);
        hwnd_ = frame_->m_hWnd;
        theApp.m_pMainWnd = frame_;
        theApp.m_hBlankCursor = theApp.LoadCursor(IDC_BLANK);
        // Messages posted while the window was being created would be taken by a test's first pump
        // pass and upset its counts.
        platform::win32::ResetMessageQueue();
    }
    void TearDown() override {
        // The handle is asked first, so frame_ is touched only while its window still exists.
        if (::IsWindow(hwnd_)) {
            // A test may leave this flag set, and the close request below would then be dropped,
            // leaving the window and its engine alive.
            frame_->m_bInPump = FALSE;
            ::SendMessageA(hwnd_, WM_CLOSE, 0, 0);
        }
        theApp.m_pMainWnd = nullptr;
        theApp.m_hBlankCursor = nullptr;
        platform::win32::ResetMessageQueue();
        EXPECT_EQ(platform::com::LiveObjects(), 0) << "the engine stopped with the window";
        ProgramTest::TearDown();
    }

    CDemoFrame* frame_ = nullptr;
    HWND hwnd_ = nullptr;
};

TEST_F(MainWindow, APaintGrowsATooSmallClientAreaToExactly640x480) {
    // An ordinary captioned window whose outer size is 640 x 480 has a smaller client area.
    ::SetWindowLongA(hwnd_, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_SYSMENU));
    ::MoveWindow(hwnd_, 10, 20, 640, 480, FALSE);
    ::ShowWindow(hwnd_, SW_SHOW);
    RECT client;
    ::GetClientRect(hwnd_, &client);
    // Caption and borders must really have cost some height, or the paint would have nothing to
    // grow.
    ASSERT_LT(client.bottom, 480);

    ::InvalidateRect(hwnd_, nullptr, TRUE);
    ::UpdateWindow(hwnd_);
    RECT window;
    ::GetClientRect(hwnd_, &client);
    ::GetWindowRect(hwnd_, &window);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(window.left, 10) << "same top-left corner";
    EXPECT_EQ(window.top, 20);
    // The minimum is kept as an outer size: the 640 x 480 client area plus whatever the caption
    // and borders add.
    EXPECT_EQ(g_nMinWindowWidth, window.right - window.left);
    EXPECT_EQ(g_nMinWindowHeight, window.bottom - window.top);

    MINMAXINFO info{};
    // One value lies below the minimum and one above, so each axis shows a different branch: 100
    // is raised to the minimum width, while 900 stays.
    info.ptMinTrackSize = {100, 900};
    ::SendMessageA(hwnd_, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, g_nMinWindowWidth) << "raised";
    EXPECT_EQ(info.ptMinTrackSize.y, 900) << "already larger: kept";
}

TEST_F(MainWindow, AWindowAlreadyLargeEnoughIsLeftAlone) {
    ::ShowWindow(hwnd_, SW_SHOW);
    RECT before;
    ::GetWindowRect(hwnd_, &before);
    ::InvalidateRect(hwnd_, nullptr, TRUE);
    ::UpdateWindow(hwnd_);
    RECT after;
    ::GetWindowRect(hwnd_, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(g_nMinWindowWidth, 640);
    EXPECT_EQ(g_nMinWindowHeight, 480);
}

TEST_F(MainWindow, TheCursorIsBlankOverTheClientAreaOnly) {
    // WM_SETCURSOR carries the hit-test code in the low word and the mouse message in the high
    // word; only the hit-test code differs between the two sends.
    const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    EXPECT_EQ(::SendMessageA(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), overClient),
              TRUE);
    EXPECT_TRUE(Host().CursorBlank());
    ::SendMessageA(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_),
                   MAKELPARAM(HTCAPTION, WM_MOUSEMOVE));
    EXPECT_FALSE(Host().CursorBlank()) << "the caption shows the normal cursor";
}

TEST_F(MainWindow, ACloseRequestDuringAPumpPassIsDropped) {
    frame_->m_bInPump = TRUE;
    ::SendMessageA(hwnd_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(hwnd_));
    EXPECT_NE(frame_->m_pEngine, nullptr) << "the engine runs on";
}

TEST_F(MainWindow, EitherButtonReleaseRequestsTheStop) {
    for (UINT message : {WM_LBUTTONUP, WM_RBUTTONUP}) {
        // Cleared on each turn, so that the right button cannot pass on the flag the left one set.
        frame_->m_bStopRequested = FALSE;
        ::SendMessageA(hwnd_, message, 0, MAKELPARAM(5, 5));
        EXPECT_TRUE(frame_->m_bStopRequested) << message;
    }
}

TEST_F(MainWindow, APumpPassIdlesOnlyOnceIdleWorkIsAllowed) {
    // Each idle call posts one UM_PLAYMOVIE, and each one dispatched outside a playback
    // tries to build a stream: the stream count is the idle count.
    g_bPumpIdle = FALSE;
    frame_->PostMessage(WM_USER + 5);
    frame_->PumpPendingMessages();
    EXPECT_EQ(platform::fault::Calls("CreateMultiMediaStream"), 0) << "no idle work";
    EXPECT_TRUE(g_bPumpIdle) << "the message taken was an idle message";
    EXPECT_FALSE(frame_->m_bInPump);

    // This pass starts with an empty queue and idling allowed. Its idle call posts UM_PLAYMOVIE,
    // and dispatching that makes the one attempt at a stream.
    frame_->PumpPendingMessages();
    EXPECT_EQ(platform::fault::Calls("CreateMultiMediaStream"), 1)
        << "one idle call, whose message ends the idle phase";
    EXPECT_EQ(platform::win32::QueuedMessageCount(), 0);
}

TEST_F(MainWindow, UmPlayMovieDuringAPlaybackStartsNothing) {
    frame_->m_bPlaying = TRUE;
    EXPECT_EQ(::SendMessageA(hwnd_, UM_PLAYMOVIE, 0, 0), 0);
    EXPECT_EQ(platform::fault::Calls("CreateMultiMediaStream"), 0);
    frame_->m_bPlaying = FALSE;
    EXPECT_EQ(::SendMessageA(hwnd_, UM_FRAMETICK, 0, 0), 0);
    EXPECT_EQ(platform::fault::Calls("CreateMultiMediaStream"), 0);
    ::SendMessageA(hwnd_, UM_PLAYMOVIE, 0, 0);
    // The same message does try for a stream once the flag is clear, which shows that the flag
    // caused the zero count above.
    EXPECT_EQ(platform::fault::Calls("CreateMultiMediaStream"), 1);
}

}  // namespace
