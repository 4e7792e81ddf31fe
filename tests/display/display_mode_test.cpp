/*
 * Checks what DisplaySetMode makes of a machine: the depth it picks, the window's style and place,
 * the surfaces, and what stays behind when a step fails. The arguments are full screen or window,
 * width, height, high colour on or off, and the preferred depth. Results are read from the
 * display's globals, the window and the host. Tests that loop over cases end each one with
 * DisplayDestroy, because a screen that is still set up refuses another DisplaySetMode.
 */
#include "com/com.h"
#include "display_fixture.h"
#include "fault/fault.h"

namespace kel::test {
namespace {

using platform::host::DisplayCapabilities;
using platform::host::DisplayMode;
using platform::host::MachineConfig;
using platform::host::Rgb16Layout;
using Strings = std::vector<std::string>;

class DisplayModeTest : public DisplayTest {
  protected:
    // Call this before Open, so that the DirectDraw object is created on the machine with these
    // modes.
    void OnMachine(std::vector<DisplayMode> modes, Rgb16Layout layout = Rgb16Layout::k565) {
        MachineConfig config;
        config.display.modes = std::move(modes);
        config.display.highColorLayout = layout;
        Machine(config);
    }
    static Strings ModeList() {
        Strings s;
        for (int i = 0; i < g_strModeList.GetSize(); ++i) {
            s.emplace_back(static_cast<LPCSTR>(g_strModeList[i]));
        }
        return s;
    }
};

TEST_F(DisplayModeTest, DepthIsChosenFromTheModesOnOffer) {
    struct Case {
        const char* machine;
        std::vector<DisplayMode> modes;
        int highColor;
        int preferred;
        int depth;
        Strings list;
    };
    // The list names what the last probe found, not the mode that is entered. Without 640 x 480 x
    // 32, the depth 24 comes from finding 800 x 600 x 24, yet the screen is then set to 640 x 480
    // x 24.
    const Case cases[] = {
        {"with 640x480x32", DisplayCapabilities::DefaultModes(), 1, 32, 32, {"640*480 32BPP"}},
        {"without 640x480x32",
         {{640, 480, 16}, {640, 480, 24}, {800, 600, 16}, {800, 600, 24}},
         1,
         32,
         24,
         {"800*600 24BPP"}},
        {"16 bits only", {{640, 480, 16}, {800, 600, 16}}, 1, 32, 16, {"800*600 16BPP"}},
        {"preferred 24 offered", DisplayCapabilities::DefaultModes(), 1, 24, 24, {"640*480 24BPP"}},
        // 8 and 15 are no preference, even where 640 x 480 x 8 exists.
        {"preferred 8",
         {{640, 480, 8}, {640, 480, 16}, {800, 600, 16}},
         1,
         8,
         16,
         {"800*600 16BPP"}},
        {"preferred 15",
         {{640, 480, 8}, {640, 480, 16}, {800, 600, 16}},
         1,
         15,
         16,
         {"800*600 16BPP"}},
        {"palette only, high colour off", {{640, 480, 8}}, 0, 32, 8, {"untouched"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        OnMachine(c.modes);
        g_strModeList.SetSize(0);
        // A marker that shows whether the call touches the list. It survives only in the case with
        // high colour off, where the depth is 8 without a probe.
        g_strModeList.SetAtGrow(0, CString("untouched"));
        Open();
        EXPECT_EQ(DisplaySetMode(1, 640, 480, c.highColor, c.preferred), DD_OK);
        EXPECT_EQ(DisplayGetBitDepth(), c.depth);
        EXPECT_EQ(ModeList(), c.list);
        EXPECT_EQ(Host().ExclusiveMode(), (DisplayMode{640, 480, c.depth}));
        DisplayDestroy();
    }
}

TEST_F(DisplayModeTest, NoHighColourModeLeavesDepthZeroAndTheModeRefused) {
    OnMachine({{640, 480, 8}, {800, 600, 8}});
    Open();
    // The 8-bit modes exist but don't count as high colour, so no depth is found and the mode is
    // refused.
    EXPECT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DDERR_INVALIDMODE);
    EXPECT_EQ(DisplayGetBitDepth(), 0);
    EXPECT_TRUE(ModeList().empty());  // the last probe, 800 x 600 x 16, found nothing
    EXPECT_EQ(g_nDisplayFlags & DF_SCREENCLOSED, DF_SCREENCLOSED);
    EXPECT_EQ(g_pPrimary, nullptr);
    // The full-screen choice is recorded even though the mode was refused.
    EXPECT_EQ(g_bFullScreen, 1);

    // In window mode the set-up goes on at depth 0.
    EXPECT_EQ(DisplaySetMode(0, 640, 480, 1, 32), DD_OK);
    EXPECT_EQ(DisplayGetBitDepth(), 0);
    EXPECT_NE(g_pPrimary3, nullptr);
}

TEST_F(DisplayModeTest, WindowModeGivesAnOrdinaryWindowWithAnEightHundredClientArea) {
    // Topmost here and a popup style below give the window the marks of a full-screen one, which
    // window mode then has to undo.
    SetWindowPos(Window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Open();
    SetWindowLongA(Window(), GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    ASSERT_EQ(DisplaySetMode(0, 640, 480, 1, 32), DD_OK);

    EXPECT_EQ(GetWindowLongA(Window(), GWL_STYLE), static_cast<LONG>(kStyle));
    RECT client{};
    GetClientRect(Window(), &client);
    // The client area is 800 x 600 whatever size is asked for; the back surface and g_rcScreen
    // checked below keep to the 640 x 480 of the call.
    EXPECT_EQ(client.right - client.left, 800);
    EXPECT_EQ(client.bottom - client.top, 600);
    RECT outer{};
    GetWindowRect(Window(), &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    EXPECT_FALSE(platform::win32::IsTopmost(Window()));
    EXPECT_FALSE(Host().InExclusiveMode());

    const DDSURFACEDESC back = Describe(g_pBack3);
    EXPECT_EQ(back.dwWidth, 640u);
    EXPECT_EQ(back.dwHeight, 480u);
    EXPECT_TRUE(back.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(g_pPrimary3->GetClipper(&clipper), DD_OK);
    EXPECT_EQ(clipper, g_pClipper);
    HWND bound = nullptr;
    clipper->GetHWnd(&bound);
    EXPECT_EQ(bound, Window());
    // GetClipper added a reference, which has to go before TearDown counts the DirectDraw objects.
    clipper->Release();
    EXPECT_EQ(g_nScreenWidth, 640);
    EXPECT_EQ(g_rcScreen.bottom, 480);
}

TEST_F(DisplayModeTest, FullScreenWindowLosesItsFrameButNotItsBorderAndGoesOnTop) {
    Open();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(Window(), GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_VISIBLE), WS_THICKFRAME | WS_VISIBLE);
    EXPECT_TRUE(platform::win32::IsTopmost(Window()));
    EXPECT_EQ(Host().ExclusiveMode(), (DisplayMode{640, 480, 32}));
    // In full screen the back surface belongs to the primary's flipping chain, while in window
    // mode it is a separate offscreen surface with a clipper on the primary.
    EXPECT_TRUE(Describe(g_pBack3).ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
    EXPECT_EQ(g_pClipper, nullptr);
}

TEST_F(DisplayModeTest, SixteenBitWorkImageFollowsTheDisplayLayout) {
    struct Case {
        Rgb16Layout layout;
        int bits;
        int greenBits;  // 0: no work image
    };
    // Green has 6 bits in the 565 layout and 5 in 555, and the work image has to match the
    // display. At 32 bits there is no such image.
    for (const Case& c : {Case{Rgb16Layout::k565, 16, 6}, Case{Rgb16Layout::k555, 16, 5},
                          Case{Rgb16Layout::k565, 32, 0}}) {
        SCOPED_TRACE(c.greenBits);
        // Both sizes are offered because the 16-bit depth is found by a probe at 800 x 600, while
        // the mode entered is 640 x 480.
        OnMachine({{640, 480, c.bits}, {800, 600, c.bits}}, c.layout);
        Open();
        ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, c.bits), DD_OK);
        if (c.greenBits == 0) {
            EXPECT_EQ(g_pWork16Dib, nullptr);
        } else {
            ASSERT_NE(g_pWork16Dib, nullptr);
            EXPECT_EQ(g_pWork16Dib->GetBitCount(), 16);
            // Like the background surface, the work image is 800 x 600 and does not follow the
            // mode's size.
            EXPECT_EQ(g_pWork16Dib->GetWidth(), 800);
            EXPECT_EQ(g_pWork16Dib->GetHeight(), 600);
            EXPECT_EQ(g_pWork16Dib->m_nGreenBits, c.greenBits);
        }
        DisplayDestroy();
    }
}

TEST_F(DisplayModeTest, MissingBackSurfaceIsReportedButTheSetUpGoesOn) {
    Open();
    // The primary is made, then the window-mode back surface fails.
    platform::fault::PlanAfter("CreateSurface", 1, DDERR_OUTOFVIDEOMEMORY);
    // The error is returned, but the primary, the clipper and the screen size are set all the
    // same, so a caller can't take a failure to mean that nothing was made. DisplayDestroy is
    // still needed.
    EXPECT_EQ(DisplaySetMode(0, 640, 480, 1, 16), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(g_pBack3, nullptr);
    EXPECT_NE(g_pPrimary3, nullptr);
    EXPECT_NE(g_pClipper, nullptr);
    EXPECT_EQ(g_nDisplayFlags & DF_SCREENCLOSED, 0);
    EXPECT_EQ(g_nScreenHeight, 480);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DisplayModeTest, SettingUpAScreenStillSetUpFailsAndKeepsIt) {
    for (int bFullScreen : {1, 0}) {
        SCOPED_TRACE(bFullScreen);
        // Each round gets a fresh machine, so the window round owes nothing to the full-screen
        // one.
        Machine({});
        Open();
        ASSERT_EQ(DisplaySetMode(bFullScreen, 640, 480, 1, 32), DD_OK);
        IDirectDrawSurface* pPrimary = g_pPrimary;
        IDirectDrawSurface3* pPrimary3 = g_pPrimary3;
        // Only one primary surface can exist at a time. The second call fails on it and must leave
        // both pointers as they were, or the first screen could no longer be released.
        EXPECT_EQ(DisplaySetMode(bFullScreen, 640, 480, 1, 32), DDERR_PRIMARYSURFACEALREADYEXISTS);
        EXPECT_EQ(g_pPrimary, pPrimary);
        EXPECT_EQ(g_pPrimary3, pPrimary3);
        DisplayDestroy();
        // One DisplayDestroy brings the count to 0, so the failed call left no object of its own
        // behind.
        EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
    }
}

}  // namespace
}  // namespace kel::test
