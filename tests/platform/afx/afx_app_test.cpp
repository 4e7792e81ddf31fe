/*
 * Runs the application object's message loop on the headless host and checks how idle calls, quit
 * messages, a failed start and closing play together. A test gives TestApp an init and perhaps an
 * idle function, then calls AfxWinMain, which works on the current application, so the fixture's
 * app member is the one that runs. AfxWinMain calls InitInstance, pumps messages, calls OnIdle
 * when the queue is empty and finishes with ExitInstance; TestApp records the last two. Frames
 * count themselves in a global, and the fixture expects that count to be back at zero after each
 * test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "afx/afxwin.h"
#include "support/headless_test.h"

namespace {

// Raised and lowered by TestFrame's constructor and destructor, so a leaked frame or one deleted
// twice shows as a count other than zero.
int g_framesAlive = 0;

// A frame that counts its objects and the WM_USER messages it receives.
class TestFrame : public CFrameWnd {
  public:
    TestFrame() { ++g_framesAlive; }
    ~TestFrame() override { --g_framesAlive; }
    int users = 0;
    LRESULT OnUser(WPARAM, LPARAM) {
        ++users;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
ON_MESSAGE(WM_USER, OnUser)
END_MESSAGE_MAP()

class FailingFrame : public TestFrame {
  public:
    // An answer of -1 to WM_CREATE makes window creation fail after the window has already begun
    // to exist, a later failure than an unknown class name gives.
    int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FailingFrame, TestFrame)
ON_WM_CREATE()
END_MESSAGE_MAP()

class TestApp : public CWinApp {
  public:
    TestApp() : CWinApp("TestApp") {}
    // The default succeeds without making a main window.
    std::function<BOOL(TestApp&)> init = [](TestApp&) { return TRUE; };
    // Left empty, it hands idle calls to CWinApp; the count is recorded either way.
    std::function<BOOL(TestApp&, LONG)> idle;
    std::vector<LONG> idleCounts;
    int exits = 0;

    BOOL InitInstance() override { return init(*this); }
    BOOL OnIdle(LONG count) override {
        idleCounts.push_back(count);
        return idle ? idle(*this, count) : CWinApp::OnIdle(count);
    }
    int ExitInstance() override {
        ++exits;
        return CWinApp::ExitInstance();
    }
    // The cast is unchecked, so this holds only while the main window is a TestFrame.
    TestFrame* Frame() { return static_cast<TestFrame*>(m_pMainWnd); }
};

// A main window that the user cannot see, so that no input reaches it but a close.
BOOL HiddenMainWindow(TestApp& app) {
    // Nobody deletes the frame after a successful Create: it deletes itself when its window is
    // destroyed, which is why the tests only close or destroy the window.
    auto* frame = new TestFrame;
    if (!frame->Create(nullptr, "main", WS_OVERLAPPEDWINDOW)) {
        return FALSE;
    }
    app.m_pMainWnd = frame;
    return TRUE;
}

class RunLoop : public kel::test::HeadlessTest {
  protected:
    void TearDown() override {
        HeadlessTest::TearDown();
        EXPECT_EQ(g_framesAlive, 0);
    }
    TestApp app;
};

// The first three idle calls post WM_USER and the fourth posts WM_CLOSE. Each post ends the empty
// spell, so although idle returns TRUE the count starts again at 0 and never reaches 1, which
// gives four zeros.
TEST_F(RunLoop, EachEmptyQueueGetsOneIdleCallWhenOnIdlePosts) {
    app.init = HiddenMainWindow;
    int spells = 0;
    app.idle = [&spells](TestApp& a, LONG) {
        a.m_pMainWnd->PostMessage(++spells < 4 ? WM_USER : WM_CLOSE);
        return TRUE;
    };
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_EQ(app.idleCounts, (std::vector<LONG>{0, 0, 0, 0}));
    EXPECT_EQ(app.m_pMainWnd, nullptr) << "the closed main window is forgotten";
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(platform::win32::LiveWindows(), 0);
}

// Counts 0 and 1 ask for more and count 2 declines, so the loop then waits. The focus event at one
// second starts a second run of 0, 1, 2. The close at two seconds adds no third run, because the
// quit message is already waiting when the loop looks again.
TEST_F(RunLoop, IdleCountRisesUntilOnIdleDeclinesAndInputStartsItAgain) {
    app.init = HiddenMainWindow;
    app.idle = [](TestApp&, LONG count) { return count < 2; };
    platform::host::Event focus;
    focus.type = platform::host::Event::Type::kFocusGained;
    Host().ScheduleEvent(1'000'000, focus);
    Host().ScheduleClose(2'000'000);
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_EQ(app.idleCounts, (std::vector<LONG>{0, 1, 2, 0, 1, 2}));
    EXPECT_GE(Host().NowMicros(), 2'000'000u) << "the loop waited for the input";
}

// The quit is posted before the loop starts, so the first message fetched ends it and OnIdle never
// gets a turn.
TEST_F(RunLoop, QuitMessageEndsTheLoopWithItsExitCode) {
    app.init = [](TestApp&) {
        PostQuitMessage(7);
        return TRUE;
    };
    EXPECT_EQ(AfxWinMain(), 7);
    EXPECT_TRUE(app.idleCounts.empty()) << "the queue was never empty";
    EXPECT_EQ(app.exits, 1);
}

TEST_F(RunLoop, FailedInitInstanceStillRunsExitInstanceAndDestroysTheMainWindow) {
    app.init = [](TestApp& a) {
        HiddenMainWindow(a);
        return FALSE;
    };
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_EQ(app.exits, 1);
    EXPECT_TRUE(app.idleCounts.empty());
    EXPECT_EQ(platform::win32::LiveWindows(), 0);
}

TEST_F(RunLoop, CloseRequestFromTheHostClosesTheMainWindowAndEndsTheProgram) {
    app.init = [](TestApp& a) {
        HiddenMainWindow(a);
        a.m_pMainWnd->ShowWindow(a.m_nCmdShow);
        a.m_pMainWnd->UpdateWindow();
        return TRUE;
    };
    // The same application object runs twice, which shows that a finished run leaves nothing
    // behind that stops the next. Idle counts are cleared for each run while exits adds up to 2.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Machine({});
        Host().ScheduleClose(500'000);
        app.idleCounts.clear();
        EXPECT_EQ(AfxWinMain(), 0);
        EXPECT_FALSE(Host().Window().exists);
        // The history proves that a host window was there at some time; without it, the check
        // above would also pass if none had ever been shown.
        EXPECT_TRUE(Host().WindowHistory().front().exists);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        EXPECT_EQ(app.idleCounts.front(), 0);
    }
    EXPECT_EQ(app.exits, 2);
}

TEST_F(RunLoop, FrameWhoseCreationFailsIsLeftToItsCreator) {
    // Deleting it inside Create would free an object its constructor may still be building.
    TestFrame* frame = new FailingFrame;
    EXPECT_EQ(g_framesAlive, 1);
    EXPECT_FALSE(frame->Create(nullptr, "fails"));
    EXPECT_EQ(g_framesAlive, 1);
    EXPECT_EQ(frame->m_hWnd, nullptr);
    EXPECT_EQ(platform::win32::LiveWindows(), 0);
    // The count was still 1 after the failed Create, so this is the first and only delete; a frame
    // that had deleted itself would be freed twice here.
    delete frame;
    EXPECT_EQ(g_framesAlive, 0);

    frame = new TestFrame;
    EXPECT_FALSE(frame->Create("NoSuchClass", "fails")) << "no window at all";
    EXPECT_EQ(g_framesAlive, 1);
    delete frame;
    EXPECT_EQ(g_framesAlive, 0);
}

TEST_F(RunLoop, PumpMessageDispatchesAndReportsTheQuit) {
    ASSERT_TRUE(HiddenMainWindow(app));
    app.m_pMainWnd->PostMessage(WM_USER);
    EXPECT_TRUE(app.PumpMessage());
    EXPECT_EQ(app.Frame()->users, 1);
    EXPECT_EQ(app.m_msgCur.message, static_cast<UINT>(WM_USER));
    AfxPostQuitMessage(5);
    EXPECT_FALSE(app.PumpMessage());
    // ExitInstance takes its result from the last message fetched, here the quit with code 5, so
    // it must be called before another message is pumped.
    EXPECT_EQ(app.ExitInstance(), 5);
    // No loop runs here to close the window, and the fixture's frame count needs the frame gone.
    app.m_pMainWnd->DestroyWindow();
}

// The qualified calls bypass TestApp's override, so CWinApp's own answer is tested and nothing is
// recorded.
TEST_F(RunLoop, BaseOnIdleWantsOneCallOnly) {
    EXPECT_TRUE(app.CWinApp::OnIdle(0));
    EXPECT_FALSE(app.CWinApp::OnIdle(1));
    EXPECT_FALSE(app.CWinApp::OnIdle(2));
}

struct IdleCase {
    UINT message;
    POINT pt;
    BOOL idle;
};

TEST_F(RunLoop, IsIdleMessageIgnoresPaintTimersAndMovesThatDidNotMove) {
    // The order matters, because the application remembers the last mouse move. A move counts if
    // its position or its message differs from that one: (6, 5) repeated as WM_NCMOUSEMOVE is new
    // once, then old. The button message in between does not disturb what is remembered.
    const IdleCase cases[] = {
        {WM_PAINT, {0, 0}, FALSE},      {WM_SYSTIMER, {0, 0}, FALSE},
        {WM_USER, {0, 0}, TRUE},        {WM_MOUSEMOVE, {5, 5}, TRUE},
        {WM_MOUSEMOVE, {5, 5}, FALSE},  {WM_MOUSEMOVE, {6, 5}, TRUE},
        {WM_NCMOUSEMOVE, {6, 5}, TRUE}, {WM_NCMOUSEMOVE, {6, 5}, FALSE},
        {WM_LBUTTONUP, {6, 5}, TRUE},   {WM_NCMOUSEMOVE, {6, 5}, FALSE},
    };
    for (const IdleCase& c : cases) {
        MSG msg{nullptr, c.message, 0, 0, 0, c.pt};
        EXPECT_EQ(app.IsIdleMessage(&msg), c.idle) << c.message << " at " << c.pt.x;
    }
}

TEST_F(RunLoop, MessageBoxShowsTheApplicationNameAsCaption) {
    EXPECT_EQ(AfxMessageBox("CreateMutex failed", MB_OK, 0), IDOK);
    const auto boxes = Host().MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "TestApp");
    EXPECT_EQ(boxes[0].text, "CreateMutex failed");
}

// A plain test rather than a RunLoop one, since that fixture's own application object would stand
// in the way of the final check that there is no current application.
TEST(CWinAppObject, DefaultNameIsTheProgramsAndItIsTheCurrentApplication) {
    {
        CWinApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_STREQ(app.m_pszAppName, "framework_tests");
        EXPECT_EQ(app.m_hInstance, GetModuleHandleA(nullptr));
        EXPECT_EQ(AfxGetInstanceHandle(), app.m_hInstance);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

}  // namespace
