// WM_GETMINMAXINFO: asked for wherever a window is given a size, and its tracking sizes
// hold the size given.
#include <gtest/gtest.h>

#include "message_log.h"

namespace {

using kel::test::LoggedIds;
using kel::test::MessageLog;

// What the procedure below puts into the MINMAXINFO it is sent, and what it was sent.
POINT g_minTrack{0, 0};
POINT g_maxTrack{0, 0};
MINMAXINFO g_offered{};
int g_asked = 0;

LRESULT LimitingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETMINMAXINFO) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        g_offered = *info;
        ++g_asked;
        info->ptMinTrackSize = g_minTrack;
        if (g_maxTrack.x != 0) {
            info->ptMaxTrackSize = g_maxTrack;
        }
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class WindowSizeLimits : public kel::test::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_minTrack = {700, 520};
        g_maxTrack = {0, 0};
        g_offered = {};
        g_asked = 0;
        WNDCLASSA wc{};
        wc.lpfnWndProc = LimitingProc;
        wc.lpszClassName = "LimitedWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    static HWND Create(DWORD style, int width, int height) {
        return CreateWindowExA(0, "LimitedWindow", "", style, 10, 20, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    }
    static SIZE OuterSize(HWND hwnd) {
        RECT r;
        EXPECT_TRUE(GetWindowRect(hwnd, &r));
        return {r.right - r.left, r.bottom - r.top};
    }
};

TEST_F(WindowSizeLimits, CreationAndSizingAreHeldToTheTrackingSizes) {
    HWND hwnd = Create(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 640, 480);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(OuterSize(hwnd).cx, 700);
    EXPECT_EQ(OuterSize(hwnd).cy, 520);
    // What the procedure is offered: the desktop's size with the frame, nothing it asks
    // of the window's own size.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
    EXPECT_EQ(g_offered.ptMaxSize.x, GetSystemMetrics(SM_CXSCREEN) + frame.right - frame.left);
    EXPECT_EQ(g_offered.ptMaxPosition.x, frame.left);
    EXPECT_EQ(g_offered.ptMinTrackSize.x, frame.right - frame.left);
    EXPECT_GE(g_offered.ptMaxTrackSize.x, 16384);

    struct Case {
        int width, height;
        LONG expectWidth, expectHeight;
    };
    g_maxTrack = {900, 700};
    const Case cases[] = {
        {400, 300, 700, 520},   // raised to the minimum
        {800, 600, 800, 600},   // inside: as asked
        {1000, 650, 900, 650},  // one side held to the maximum
        {-5, 2000, 700, 700},   // both limits at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(MoveWindow(hwnd, 10, 20, c.width, c.height, TRUE));
        EXPECT_EQ(OuterSize(hwnd).cx, c.expectWidth);
        EXPECT_EQ(OuterSize(hwnd).cy, c.expectHeight);
    }

    // Moving without sizing asks nothing.
    const int asked = g_asked;
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(g_asked, asked);
    EXPECT_EQ(OuterSize(hwnd).cx, 700);
}

TEST_F(WindowSizeLimits, PopupsWithoutASizingBorderAreNotAsked) {
    HWND popup = Create(WS_POPUP, 300, 200);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(MoveWindow(popup, 0, 0, 100, 50, FALSE));
    EXPECT_EQ(g_asked, 0);
    EXPECT_EQ(OuterSize(popup).cx, 100);

    HWND sizable = Create(WS_POPUP | WS_THICKFRAME, 300, 200);
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(OuterSize(sizable).cx, 700);
}

TEST_F(WindowSizeLimits, TheLimitsComeBeforeTheWindowsFirstMessages) {
    HWND hwnd = kel::test::CreateLoggingWindow(WS_OVERLAPPEDWINDOW, RECT{0, 0, 640, 480});
    ASSERT_NE(hwnd, nullptr);
    ASSERT_FALSE(MessageLog().empty());
    EXPECT_EQ(MessageLog().front().message, static_cast<UINT>(WM_GETMINMAXINFO));
    MessageLog().clear();
    ASSERT_TRUE(MoveWindow(hwnd, 0, 0, 500, 400, FALSE));
    ASSERT_FALSE(LoggedIds().empty());
    EXPECT_EQ(LoggedIds().front(), static_cast<UINT>(WM_GETMINMAXINFO));
}

}  // namespace
