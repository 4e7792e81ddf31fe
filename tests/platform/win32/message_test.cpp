/*
 * Tests the message queue as PeekMessageA, GetMessageA and the window procedure see it: posted
 * messages, the quit, host input and painting. Host events are scheduled first, then Drain takes
 * and dispatches whatever they turn into. A test can compare two records: the ids Drain took from
 * the queue, and the log of the procedure, which also holds messages sent to it directly, such as
 * WM_SETCURSOR. Where a window is created visible, one Drain runs beforehand so that the messages
 * of its appearance do not mix with those under test.
 */
#include <gtest/gtest.h>

#include "message_log.h"

namespace {

using kel::test::CreateLoggingWindow;
using kel::test::LoggedIds;
using kel::test::MessageLog;
using platform::host::Event;

class Messages : public kel::test::WindowTest {};

// Edges rather than a size: 740 - 100 = 640 wide and 530 - 50 = 480 high.
constexpr RECT kRect{100, 50, 740, 530};

// The messages taken, in order, until the queue is empty.
std::vector<UINT> Drain() {
    std::vector<UINT> ids;
    MSG msg;
    // A range of 0 to 0 means no filter by message id, and the null window accepts messages for
    // every window.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ids.push_back(msg.message);
        // Dispatching inside the loop is what lets it end: WM_PAINT keeps coming back for as long
        // as the window has an invalid area, and only the procedure validates it.
        DispatchMessageA(&msg);
    }
    return ids;
}

TEST_F(Messages, PeekFiltersByWindowAndRangeAndKeepsWithoutRemove) {
    HWND a = CreateLoggingWindow(WS_POPUP, kRect);
    HWND b = CreateLoggingWindow(WS_POPUP, kRect);
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostMessageA(a, WM_USER + 3, 3, 0);
    EXPECT_EQ(platform::win32::QueuedMessageCount(), 3);

    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2);
    // PM_NOREMOVE leaves the message in place, so the count is still 3.
    EXPECT_EQ(platform::win32::QueuedMessageCount(), 3);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    // WM_USER + 2 is still queued, but for window b; a message has to pass the window filter and
    // the range filter together.
    EXPECT_FALSE(PeekMessageA(&msg, a, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    // The filtered peek took WM_USER + 3 out of the middle, and the other two keep the order in
    // which they were posted.
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));

    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

TEST_F(Messages, AQueueNobodyEmptiesRefusesPostsBeyondItsQuota) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP, kRect);
    // Empties the queue so that the loop below can fill the whole quota with its own posts.
    Drain();
    for (std::size_t i = 0; i < platform::win32::kPostedMessageQuota; ++i) {
        // The index travels in wParam, which later shows which post is at the head of the queue.
        ASSERT_TRUE(PostMessageA(hwnd, WM_USER, i, 0)) << "post " << i;
    }
    // Cleared first, so that the error read below can only come from the refused post.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_EQ(platform::win32::QueuedMessageCount(),
              static_cast<int>(platform::win32::kPostedMessageQuota));

    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u) << "the oldest message is kept, not the newest";
    EXPECT_TRUE(PostMessageA(hwnd, WM_USER, 1, 0)) << "a taken message makes room again";
}

TEST_F(Messages, QuitComesAfterPostedMessagesAndBeforeInputAndPaint) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP | WS_VISIBLE, kRect);
    Drain();
    // The sources are filled in the order paint, input, post, quit, while the expected order is
    // post, quit, input, paint. The result therefore shows priority and not order of arrival.
    InvalidateRect(hwnd, nullptr, FALSE);
    Host().ScheduleMouseUp(0, 1, 5, 5);
    PostMessageA(hwnd, WM_USER, 0, 0);
    PostQuitMessage(3);

    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE))
        << "the quit passes any filter";
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    // GetMessageA returns 0 for WM_QUIT, which is what ends a message loop; the exit code 3
    // arrives in wParam. The earlier peek used PM_NOREMOVE, so the quit was still there to be
    // taken.
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_LBUTTONUP, WM_PAINT})) << "the quit is taken once";
}

TEST_F(Messages, GetMessageWaitsOnTheHostsClock) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP, kRect);
    // The host's clock counts microseconds and the message time milliseconds: 2'000'000 / 1000 =
    // 2000. With nothing else queued, GetMessageA has to let that clock run on until the close
    // event is due.
    Host().ScheduleClose(2'000'000);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_GE(Host().NowMicros(), 2'000'000u);
    EXPECT_GE(msg.time, 2000u);

    DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(hwnd)) << "the default WM_CLOSE destroys the window";
}

// One host button number with the two messages it turns into and the MK_ flag that the wParam of
// the down message carries.
struct ButtonCase {
    int button;
    UINT down;
    UINT up;
    WPARAM heldFlag;
};

TEST_F(Messages, HostButtonsBecomeSetCursorAndClientMessages) {
    HWND hwnd = CreateLoggingWindow(0x00CA0000 | WS_VISIBLE, kRect);
    Drain();
    const ButtonCase cases[] = {{1, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                                {2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
                                {3, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON}};
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        Event e;
        e.type = Event::Type::kMouseButtonDown;
        e.button = c.button;
        e.x = 30;
        e.y = 40;
        Host().ScheduleEvent(0, e);
        Host().ScheduleMouseUp(0, c.button, 31, 41);
        // Drops the entries of the previous button, so that the indices below start at 0 for each
        // case.
        MessageLog().clear();
        EXPECT_EQ(Drain(), (std::vector<UINT>{c.down, c.up}));

        const auto& log = MessageLog();
        // Two events give four entries, because a WM_SETCURSOR is sent ahead of each mouse
        // message: entries 0 and 2 are the cursor messages, 1 and 3 the button going down and up.
        // Drain saw only two ids, as the cursor message never passes through the queue.
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0].message, static_cast<UINT>(WM_SETCURSOR));
        EXPECT_EQ(log[0].wParam, reinterpret_cast<WPARAM>(hwnd));
        // The low word is the hit-test code and the high word the mouse message that led to the
        // cursor being set.
        EXPECT_EQ(log[0].lParam, MAKELPARAM(HTCLIENT, static_cast<WORD>(c.down)));
        EXPECT_EQ(log[1].wParam, c.heldFlag) << "held while it goes down";
        EXPECT_EQ(log[1].lParam, MAKELPARAM(30, 40));
        EXPECT_EQ(log[2].lParam, MAKELPARAM(HTCLIENT, static_cast<WORD>(c.up)));
        EXPECT_EQ(log[3].message, c.up);
        EXPECT_EQ(log[3].wParam, 0u) << "released";
        EXPECT_EQ(log[3].lParam, MAKELPARAM(31, 41)) << "client coordinates";
    }
}

TEST_F(Messages, InputOverTheFrameIsNonClient) {
    CreateLoggingWindow(0x00CA0000 | WS_VISIBLE, kRect);
    Drain();
    // Above the client area, inside the caption bar.
    Host().ScheduleMouseUp(0, 1, 10, -5);
    MessageLog().clear();
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_NCLBUTTONUP}));
    ASSERT_EQ(MessageLog().size(), 2u);
    EXPECT_EQ(MessageLog()[0].lParam, MAKELPARAM(HTCAPTION, WM_NCLBUTTONUP));
    // A non-client mouse message carries the hit-test code in wParam, where a client message has
    // the button flags.
    EXPECT_EQ(MessageLog()[1].wParam, static_cast<WPARAM>(HTCAPTION));
}

TEST_F(Messages, MovesAndFocusReachTheMainWindow) {
    HWND main = CreateLoggingWindow(WS_POPUP | WS_VISIBLE, kRect);
    // A second visible window at the same place, created later, must not draw the input away from
    // the first.
    CreateLoggingWindow(WS_POPUP | WS_VISIBLE, kRect);
    Drain();
    Event move;
    move.type = Event::Type::kMouseMove;
    move.x = 7;
    move.y = 8;
    Host().ScheduleEvent(0, move);
    // Only x changes, so the two moves are (7, 8) and (9, 8).
    move.x = 9;
    Host().ScheduleEvent(0, move);
    Event focus;
    focus.type = Event::Type::kFocusLost;
    Host().ScheduleEvent(0, focus);
    MessageLog().clear();
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_MOUSEMOVE, WM_ACTIVATEAPP}))
        << "moves not yet taken are merged";
    for (const auto& m : MessageLog()) {
        EXPECT_EQ(m.hwnd, main);
    }
    // Entry 0 is the WM_SETCURSOR ahead of the move. The merged move keeps the latest position,
    // and entry 2 is WM_ACTIVATEAPP, whose FALSE says that the application is losing activation.
    EXPECT_EQ(MessageLog()[1].lParam, MAKELPARAM(9, 8));
    EXPECT_EQ(MessageLog()[2].wParam, static_cast<WPARAM>(FALSE));
}

TEST_F(Messages, ExposeRepaintsAndAWindowAppearingUnderThePointerSetsTheCursor) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP, RECT{0, 0, 1024, 768});
    MessageLog().clear();
    ShowWindow(hwnd, SW_SHOW);
    // UpdateWindow sends WM_PAINT straight to the procedure. That is why the log below begins with
    // it while Drain takes only the move.
    UpdateWindow(hwnd);
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_MOUSEMOVE}));
    EXPECT_EQ(LoggedIds(),
              (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND, WM_SETCURSOR, WM_MOUSEMOVE}));
    EXPECT_TRUE(Host().CursorSet()) << "the class cursor was set";

    Event expose;
    expose.type = Event::Type::kExpose;
    Host().ScheduleEvent(0, expose);
    // The first paint has already validated the window, so this WM_PAINT can only come from the
    // expose event.
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_PAINT}));
}

TEST_F(Messages, DestroyedWindowsTakeTheirMessagesWithThem) {
    HWND a = CreateLoggingWindow(WS_POPUP, kRect);
    HWND b = CreateLoggingWindow(WS_POPUP, kRect);
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER + 1, 0, 0);
    // Posted to no window at all, so destroying a window must not remove it.
    PostMessageA(nullptr, WM_USER + 2, 0, 0);
    DestroyWindow(a);
    EXPECT_EQ(Drain(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    platform::win32::ResetMessageQueue();
    // A pending quit has to be dropped by the reset too, or the peek below would return WM_QUIT.
    PostQuitMessage(0);
    platform::win32::ResetMessageQueue();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Messages, SendCallsTheProcedureAtOnce) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP, kRect);
    MessageLog().clear();
    SendMessageA(hwnd, WM_USER + 5, 1, 2);
    ASSERT_EQ(MessageLog().size(), 1u);
    EXPECT_EQ(MessageLog()[0].message, WM_USER + 5);
    EXPECT_EQ(platform::win32::QueuedMessageCount(), 0);
    // A handle that names no window reaches no procedure and yields 0.
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), 0);
}

}  // namespace
