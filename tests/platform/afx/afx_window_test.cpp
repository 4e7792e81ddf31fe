/*
 * Checks how window objects bind to window handles and how messages travel through them. A message
 * sent to a window goes to the most derived message map, then to the maps of its bases, and what
 * no map takes ends in the virtual DefWindowProc. Two global logs, cleared before each test,
 * record which handler ran and which messages fell through. Other tests cover lifetime, temporary
 * objects for foreign handles, centring and painting. The windows built through CreateEx need the
 * plain class to be registered first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "afx/afxwin.h"
#include "message_log.h"

namespace {

std::vector<UINT> g_defaults;  // messages that reached a DefWindowProc override
std::vector<int> g_handled;    // which handler ran

class BaseWnd : public CWnd {
  public:
    LRESULT OnBase(WPARAM, LPARAM) {
        g_handled.push_back(2);
        return 20;
    }
    LRESULT OnShadowed(WPARAM, LPARAM) {
        // Negative values mark the handler that must not run: DerivedWnd maps the same message,
        // and its entry has to win.
        g_handled.push_back(-4);
        return -40;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_MESSAGE(WM_USER + 2, OnBase)
ON_MESSAGE(WM_USER + 4, OnShadowed)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
  public:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Logs before forwarding, so the window still gets its default treatment; creation depends
        // on that for messages such as WM_NCCREATE.
        g_defaults.push_back(message);
        return BaseWnd::DefWindowProc(message, wParam, lParam);
    }
    LRESULT OnDerived(WPARAM, LPARAM) {
        g_handled.push_back(1);
        return 10;
    }
    LRESULT OnShadowed(WPARAM, LPARAM) {
        g_handled.push_back(4);
        return 40;
    }
    void OnLButtonUp(UINT flags, CPoint point) {
        g_handled.push_back(5);
        // The base handler passes the message on to default processing, so a button release
        // appears in both logs.
        CWnd::OnLButtonUp(flags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_MESSAGE(WM_USER + 1, OnDerived)
ON_MESSAGE(WM_USER + 4, OnShadowed)
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

class FrameworkWindows : public kel::test::WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        g_defaults.clear();
        g_handled.clear();
    }
};

// A class whose own procedure is the platform's default, as a class not of the framework.
void RegisterPlainClass() {
    WNDCLASSA wc{};
    // With this procedure the class knows nothing of window objects, so messages reach the maps
    // only because CreateEx ties the object to the window.
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Plain";
    RegisterClassA(&wc);
}

TEST_F(FrameworkWindows, MessageMapsChainToTheBaseAndTheRestReachDefWindowProc) {
    RegisterPlainClass();
    DerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "Plain", "w", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    // A fatal check, because the next line reads the first element.
    ASSERT_GE(g_defaults.size(), 2u);
    EXPECT_EQ(g_defaults[0], static_cast<UINT>(WM_NCCREATE))
        << "the object is attached before the window's first message";
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);

    // Drops the messages of creation, so that the log compared below holds only what the sends
    // cause.
    g_defaults.clear();
    EXPECT_EQ(wnd.SendMessage(WM_USER + 1), 10);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 2), 20);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 4), 40) << "the derived map comes first";
    EXPECT_EQ(wnd.SendMessage(WM_USER + 3), 0);
    wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(3, 4));
    EXPECT_EQ(g_handled, (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(g_defaults, (std::vector<UINT>{WM_USER + 3, WM_LBUTTONUP}))
        << "unmapped messages and Default() both reach the override";

    // Kept aside because DestroyWindow clears m_hWnd, and the lookup below needs the old handle.
    const HWND hwnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST_F(FrameworkWindows, ObjectGoingOutOfScopeDestroysItsWindow) {
    RegisterPlainClass();
    {
        // The inner scope makes the destructor run before the count of live windows is taken
        // again.
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, "Plain", "w", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        EXPECT_EQ(platform::win32::LiveWindows(), 1);
    }
    EXPECT_EQ(platform::win32::LiveWindows(), 0);
}

TEST_F(FrameworkWindows, ForeignWindowsGetOneTemporaryObjectEach) {
    HWND foreign = kel::test::CreateLoggingWindow(WS_POPUP, RECT{0, 0, 10, 10});
    CWnd* temp = CWnd::FromHandle(foreign);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, foreign);
    // A second lookup returns the same temporary object, yet the permanent lookup does not find
    // it, as no program object was attached to this window.
    EXPECT_EQ(CWnd::FromHandle(foreign), temp);
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    ASSERT_NE(CWnd::FromHandle(GetDesktopWindow()), nullptr);

    DestroyWindow(foreign);
    // Once the window is gone its handle finds nothing, and temp must not be used any more.
    EXPECT_EQ(CWnd::FromHandle(foreign), nullptr);
}

struct CenterCase {
    int desktopWidth;
    int desktopHeight;
    RECT window;
    POINT expected;
};

TEST_F(FrameworkWindows, CenterWindowCentresOnTheDesktopAndKeepsTheCornerOnIt) {
    // The corner is half the space left over, but not below zero. A 640 x 480 window on 1024 x 768
    // goes to (384 / 2, 288 / 2) = (192, 144). One of 646 x 502 on 640 x 480 would go to (-3, -11)
    // and is held at (0, 0). Where the window stood before plays no part.
    const CenterCase cases[] = {
        {1024, 768, {0, 0, 640, 480}, {192, 144}},
        {1024, 768, {500, 500, 1146, 1002}, {189, 133}},
        {640, 480, {0, 0, 646, 502}, {0, 0}},  // larger than the desktop
        {800, 600, {-50, -50, 750, 550}, {0, 0}},
    };
    for (const CenterCase& c : cases) {
        platform::host::MachineConfig config;
        config.desktopWidth = c.desktopWidth;
        config.desktopHeight = c.desktopHeight;
        // The desktop size has to be set before the window is made and centred on it.
        Machine(config);
        HWND hwnd = kel::test::CreateLoggingWindow(WS_POPUP, c.window);
        CWnd::FromHandle(hwnd)->CenterWindow();
        RECT r;
        GetWindowRect(hwnd, &r);
        EXPECT_EQ(r.left, c.expected.x) << c.desktopWidth;
        EXPECT_EQ(r.top, c.expected.y) << c.desktopWidth;
        EXPECT_EQ(r.right - r.left, c.window.right - c.window.left) << "the size is kept";
        DestroyWindow(hwnd);
    }
}

class PaintingWnd : public CWnd {
  public:
    int paints = 0;
    RECT painted{};
    void OnPaint() {
        ++paints;
        // The constructor begins the paint, which fills m_ps and validates the window, and the
        // destructor ends it. Without this the update region would stay and each UpdateWindow
        // would paint again.
        CPaintDC dc(this);
        painted = dc.m_ps.rcPaint;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintingWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(FrameworkWindows, PaintDcValidatesSoThePaintComesOnce) {
    RegisterPlainClass();
    PaintingWnd wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, "Plain", "w", WS_POPUP | WS_VISIBLE, CRect(0, 0, 64, 32), nullptr, 0));
    wnd.UpdateWindow();
    // Nothing is left to paint, so this second call must not reach OnPaint.
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, 1);
    EXPECT_EQ(wnd.painted.right, 64);
    EXPECT_EQ(wnd.painted.bottom, 32);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // Makes a paint due again, which shows that the empty peek above came from validation and not
    // from the filter.
    wnd.Invalidate();
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

}  // namespace
