/*
 * Follows windows from creation to destruction: the order of their messages, frame and client
 * geometry, changes of style and of the topmost band, and painting. What happened is read from the
 * results of the Win32 calls, from the log of the window procedure, and from the host's view of
 * the main window, which shows what was reported outward. Each test starts from a fresh machine,
 * so the number of live windows can be compared with plain 0 and 1.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "message_log.h"

namespace {

using kel::test::CreateLoggingWindow;
using kel::test::LoggedIds;
using kel::test::MessageLog;
using platform::win32::LiveWindows;

class Windows : public kel::test::WindowTest {};

constexpr RECT kRect{100, 50, 740, 530};  // 640 x 480

TEST_F(Windows, CreationAndDestructionSendTheirMessagesInOrder) {
    HWND hwnd = CreateLoggingWindow(WS_OVERLAPPEDWINDOW, kRect);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(LoggedIds(), (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE}));
    // The creation structure holds a size, not edges: 740 - 100 = 640.
    EXPECT_EQ(kel::test::LastCreate().cx, 640);
    EXPECT_EQ(kel::test::LastCreate().y, 50);
    EXPECT_EQ(LiveWindows(), 1);
    char title[16];
    // The returned length leaves out the terminating null.
    EXPECT_EQ(GetWindowTextA(hwnd, title, sizeof title), 4);
    EXPECT_STREQ(title, "test");

    // Separates the messages of creation from those of destruction.
    MessageLog().clear();
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(LoggedIds(), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(LiveWindows(), 0);
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, CreateResultOfMinusOneDestroysTheWindow) {
    // Has to be set before the window is created, because WM_CREATE is sent from within
    // CreateWindowExA. The fixture puts it back to 0 for the next test.
    kel::test::CreateResult() = -1;
    EXPECT_EQ(CreateLoggingWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, kRect), nullptr);
    // The refused window is still taken down in the usual way, so its procedure gets WM_DESTROY
    // and WM_NCDESTROY before the caller gets null.
    EXPECT_EQ(LoggedIds(), (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_DESTROY,
                                              WM_NCDESTROY}));
    EXPECT_EQ(LiveWindows(), 0);
    EXPECT_FALSE(Host().Window().exists);
}

TEST_F(Windows, UnknownClassFails) {
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

// A window style with the client size that is left once its frame is taken from a fixed outer
// size.
struct FrameCase {
    DWORD style;
    int clientWidth;  // of a 640 x 480 window
    int clientHeight;
};

TEST_F(Windows, ClientAreaFollowsTheStyleAndAdjustWindowRectInvertsIt) {
    const int border = kBorderWidth;
    // A sizing border is wider than a plain one. Either kind counts twice in each direction, and
    // the caption reduces the height only.
    const int thick = kBorderWidth + kThickFrameExtra;
    // In the second case the mask clears every bit of 0x00CA0000 and leaves style 0, which is
    // expected to have no frame at all.
    const FrameCase cases[] = {
        {0x00CA0000, 640 - 2 * border, 480 - 2 * border - kCaptionHeight},
        {0x00CA0000 & 0xFF34FFFF, 640, 480},
        {WS_POPUP, 640, 480},
        {WS_POPUP | WS_BORDER, 640 - 2 * border, 480 - 2 * border},
        {WS_DLGFRAME, 640 - 2 * border, 480 - 2 * border},
        {WS_OVERLAPPEDWINDOW, 640 - 2 * thick, 480 - 2 * thick - kCaptionHeight},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.style);
        HWND hwnd = CreateLoggingWindow(c.style, kRect);
        RECT client;
        ASSERT_TRUE(GetClientRect(hwnd, &client));
        EXPECT_EQ(client.right, c.clientWidth);
        EXPECT_EQ(client.bottom, c.clientHeight);

        // The way back: starting from the client size, the same style must lead to the outer 640 x
        // 480 again.
        RECT adjusted{0, 0, c.clientWidth, c.clientHeight};
        ASSERT_TRUE(AdjustWindowRect(&adjusted, c.style, FALSE));
        EXPECT_EQ(adjusted.right - adjusted.left, 640);
        EXPECT_EQ(adjusted.bottom - adjusted.top, 480);

        // The client's top-left corner on the screen sits inside the frame.
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        // The adjusted left edge is minus the width of the frame, so subtracting it moves right:
        // with a frame of n pixels, 100 - (-n) = 100 + n.
        EXPECT_EQ(origin.x, kRect.left - adjusted.left);
        EXPECT_EQ(origin.y, kRect.top - adjusted.top);
        // Destroyed within the loop, so that each case has only its own window.
        DestroyWindow(hwnd);
    }
}

TEST_F(Windows, StyleChangeChangesTheClientAreaAndIsReported) {
    HWND hwnd = CreateLoggingWindow(0x00CA0000 | WS_VISIBLE, kRect);
    EXPECT_TRUE(Host().Window().captioned);
    EXPECT_EQ(Host().Window().clientHeight, 480 - 2 * kBorderWidth - kCaptionHeight);

    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    EXPECT_EQ(style, static_cast<LONG>(0x00CA0000 | WS_VISIBLE));
    // The mask turns 0x10CA0000 into 0x10000000: the frame bits go and WS_VISIBLE stays.
    // SetWindowLongA returns the style that was in force before.
    EXPECT_EQ(SetWindowLongA(hwnd, GWL_STYLE, style & 0xFF34FFFF), style);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_FALSE(Host().Window().captioned);
    EXPECT_EQ(Host().Window().clientWidth, 640);
    EXPECT_EQ(Host().Window().clientHeight, 480);
}

TEST_F(Windows, TopmostBandIsSetAndClearedBySetWindowPos) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP | WS_VISIBLE, kRect);
    ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(platform::win32::IsTopmost(hwnd));
    // The band can be read in two ways, through IsTopmost and through the extended style, and both
    // have to agree.
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(Host().Window().topmost);
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, kRect.left);
    EXPECT_EQ(r.right, kRect.right) << "SWP_NOMOVE | SWP_NOSIZE keep the rectangle";

    // Without a z-order change the band stays as it is.
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(platform::win32::IsTopmost(hwnd));
    GetWindowRect(hwnd, &r);
    // SWP_NOSIZE was not given this time, so the new size applied although the band did not
    // change.
    EXPECT_EQ(r.right - r.left, 10);

    // Without SWP_NOZORDER the band is cleared, and without SWP_NOMOVE the window goes to (5, 6);
    // the zero size is ignored because of SWP_NOSIZE.
    SetWindowPos(hwnd, HWND_NOTOPMOST, 5, 6, 0, 0, SWP_NOSIZE);
    EXPECT_FALSE(platform::win32::IsTopmost(hwnd));
    EXPECT_FALSE(Host().Window().topmost);
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(Host().Window().x, 5);
}

TEST_F(Windows, HostSeesTheMainWindowComeAndGo) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP, kRect);
    EXPECT_TRUE(Host().Window().exists);
    EXPECT_FALSE(Host().Window().visible);
    EXPECT_EQ(Host().Window().title, "test");
    // ShowWindow returns whether the window was visible before, so FALSE is right for the first
    // showing.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
    EXPECT_TRUE(Host().Window().visible);
    EXPECT_EQ(Host().Window().width, 640);
    // The length of the history serves as a counter: showing a window that is already visible must
    // not add an entry.
    const std::size_t reports = Host().WindowHistory().size();
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_EQ(Host().WindowHistory().size(), reports) << "nothing changed, nothing reported";
    DestroyWindow(hwnd);
    EXPECT_FALSE(Host().Window().exists);
}

TEST_F(Windows, DesktopIsTheHostsScreen) {
    platform::host::MachineConfig config;
    config.desktopWidth = 1280;
    config.desktopHeight = 1024;
    // The configured machine has to be in place before the desktop is asked for its size.
    Machine(config);
    RECT r;
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
    EXPECT_EQ(r.right, 1280);
    EXPECT_EQ(r.bottom, 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));

    InvalidateRect(GetDesktopWindow(), nullptr, TRUE);
    const auto record = platform::win32::DesktopInvalidations();
    ASSERT_EQ(record.size(), 1u);
    // A null rectangle stands for the whole window, recorded here as the full desktop width.
    EXPECT_EQ(record[0].rect.right, 1280);
    EXPECT_TRUE(record[0].erase);
}

TEST_F(Windows, UpdateWindowPaintsOnceAndValidatedWindowsGetNoPaint) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP | WS_VISIBLE, kRect);
    MSG msg;
    // A newly shown window is invalid as a whole, and a peek with PM_NOREMOVE does not validate
    // it, so the paint is still due afterwards.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, hwnd);

    MessageLog().clear();
    UpdateWindow(hwnd);
    // The first call passes WM_PAINT on to the default procedure, which validates the window, so
    // the second has nothing left to paint.
    UpdateWindow(hwnd);
    const auto ids = LoggedIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), WM_PAINT), 1);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
    // The window appeared under the pointer; that move is not part of this test.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));

    // A part of the client area: painted once, then validated by the default procedure.
    const RECT part{10, 10, 20, 20};
    // The window is fully valid at this point, so the update rectangle read below is exactly this
    // part.
    InvalidateRect(hwnd, &part, FALSE);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.right, 20);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&msg);
    // Unfiltered, so the queue must hold nothing at all; the pointer move was taken out earlier
    // for that reason.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Windows, HiddenWindowsAreNotPainted) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP, kRect);
    InvalidateRect(hwnd, nullptr, TRUE);
    MSG msg;
    // The invalid area alone brings no WM_PAINT while the window is hidden.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    MessageLog().clear();
    // The direct path, which bypasses the queue, has to hold back as well.
    UpdateWindow(hwnd);
    EXPECT_TRUE(MessageLog().empty());
}

TEST_F(Windows, BeginPaintReportsAndValidatesTheUpdateRectangle) {
    HWND hwnd = CreateLoggingWindow(WS_POPUP | WS_VISIBLE, kRect);
    PAINTSTRUCT ps;
    // Nothing has painted the window yet, so the update rectangle is the whole client area, 640 x
    // 480 for a popup without a frame.
    BeginPaint(hwnd, &ps);
    EXPECT_EQ(ps.rcPaint.right, 640);
    EXPECT_EQ(ps.rcPaint.bottom, 480);
    EXPECT_TRUE(ps.fErase) << "the class has no brush, so the background was not erased";
    EndPaint(hwnd, &ps);
    RECT update;
    // BeginPaint has validated the area, so no update rectangle remains.
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
}

}  // namespace
