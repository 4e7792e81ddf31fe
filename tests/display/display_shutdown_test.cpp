/*
 * Follows the display through closing, setting the mode again and final destruction.
 * DisplayCloseScreen gives up the primary surface and puts the window back, but keeps the
 * DirectDraw object, the background and the registry, so that a later DisplaySetMode can pick them
 * up. DisplayDestroy, or deleting a CDisplay, releases those as well. The tests look at the
 * window's style, place and topmost state, at g_nDisplayFlags, and at the counts of live COM
 * objects and images.
 */
#include "display_fixture.h"

namespace kel::test {
namespace {

using platform::host::MachineConfig;

class ShutdownTest : public DisplayTest {
  protected:
    // Whether the window stands centred on the desktop.
    bool Centred() {
        RECT r{};
        GetWindowRect(Window(), &r);
        // Halving whole numbers can be off by one, hence the tolerance. A window 101 wide on a
        // desktop 640 wide may span 269 to 370, which gives 319 against 320.
        const int dx = (r.left + r.right) / 2 - Host().DesktopWidth() / 2;
        const int dy = (r.top + r.bottom) / 2 - Host().DesktopHeight() / 2;
        return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
    }
};

TEST_F(ShutdownTest, ClosingBeforeDirectDrawOnlySetsTheFlags) {
    DisplayReset();
    // A style unlike the fixture's kStyle, so that a close which touched the window would be seen.
    // Before DirectDraw is created there is no saved style to put back.
    SetWindowLongA(Window(), GWL_STYLE, static_cast<LONG>(WS_POPUP));
    DisplayCloseScreen();
    EXPECT_EQ(g_nDisplayFlags, 2);
    EXPECT_EQ(GetWindowLongA(Window(), GWL_STYLE), static_cast<LONG>(WS_POPUP));
}

TEST_F(ShutdownTest, ClosingTwiceInFullScreenGivesTheScreenBackEachTime) {
    Start();
    ASSERT_TRUE(Host().InExclusiveMode());
    DisplayCloseScreen();
    EXPECT_FALSE(Host().InExclusiveMode());
    EXPECT_EQ(g_pPrimary, nullptr);
    EXPECT_EQ(g_pPrimary3, nullptr);
    EXPECT_FALSE(platform::win32::IsTopmost(Window()));
    EXPECT_TRUE(Centred());
    EXPECT_EQ(GetWindowLongA(Window(), GWL_STYLE), static_cast<LONG>(kStyle));
    EXPECT_EQ(g_nDisplayFlags, 2);
    // Still there for a later set-up.
    EXPECT_NE(g_pBack3, nullptr);
    EXPECT_NE(g_pBackground3, nullptr);

    // The window is moved, made topmost and restyled by hand, so the second close has something to
    // undo. It must do so even though the primary surface is already gone.
    SetWindowPos(Window(), HWND_TOPMOST, 5, 5, 0, 0, SWP_NOSIZE);
    SetWindowLongA(Window(), GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    DisplayCloseScreen();
    EXPECT_FALSE(platform::win32::IsTopmost(Window()));
    EXPECT_TRUE(Centred());
    EXPECT_EQ(GetWindowLongA(Window(), GWL_STYLE), static_cast<LONG>(kStyle));
    EXPECT_EQ(g_nDisplayFlags, 2);
}

TEST_F(ShutdownTest, SettingTheModeAgainRebuildsTheBackgroundAndRestoresSurfaces) {
    Open();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
    CDib* pBack = MakeImage(16, 16, 32, 0, [](int, int) { return 0x0000AAu; });
    ASSERT_EQ(DisplaySetBackground(pBack), 0);
    FreeImage(pBack);
    CDib* pDib = MakeImage(8, 8, 32, 0, [](int, int) { return 0x333333u; });
    ASSERT_EQ(DisplayCreateSurface(pDib, RGB(255, 255, 255)), 1);
    FreeImage(pDib);
    // Counted with a complete set-up, so the same number after closing and setting the mode again
    // means that each replaced object was released.
    const int objects = platform::com::LiveObjects("ddraw");

    DisplayCloseScreen();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
    EXPECT_EQ(g_nDisplayFlags, 0);  // the background was made again
    EXPECT_TRUE(Host().InExclusiveMode());
    EXPECT_EQ(g_pBackground3->IsLost(), DD_OK);
    // The test's own image was freed long before, so this colour comes from the copy that the
    // display kept through the close.
    EXPECT_EQ(Pixel(g_pBackground3, 8, 8) & 0xFFFFFF, 0x0000AAu);
    EXPECT_EQ(Slot(1)->pSurface->IsLost(), DD_OK);
    EXPECT_EQ(Pixel(Slot(1)->pSurface, 2, 2) & 0xFFFFFF, 0x333333u);
    // Nothing of the first set-up is left over.
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), objects);
}

TEST_F(ShutdownTest, SettingTheModeAgainWithoutABackgroundMakesNone) {
    Open();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
    DisplayCloseScreen();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
    EXPECT_EQ(g_pBackground3, nullptr);
    EXPECT_EQ(g_pBackgroundDib, nullptr);
    // Closing left the flags at exactly 2, which drops the bit 4 that a first DisplaySetMode
    // leaves standing. Setting the mode clears the 2, so the result is 0 although no background
    // exists.
    EXPECT_EQ(g_nDisplayFlags, 0);
}

TEST_F(ShutdownTest, DestroyGivesBackTheUsersDisplayAndReleasesEverything) {
    MachineConfig config;
    // With only an 8-bit mode on offer the display has to work with a palette, which adds one more
    // kind of object to release.
    config.display.modes = {{640, 480, 8}};
    Machine(config);
    // Taken before any display exists, so the background image and the registry's copies must all
    // be gone to reach it again.
    const int images = g_nDibCount;
    CDisplay* pDisplay = new CDisplay;
    EXPECT_EQ(g_nDisplayFlags, 7);
    ASSERT_EQ(DisplayCreateDirectDraw(Window()), 1);
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 0, 0), DD_OK);
    CDib* pDib = MakeImage(8, 8, 8, 0, [](int, int) { return 1u; });
    ASSERT_EQ(DisplaySetBackground(pDib), 0);
    ASSERT_EQ(DisplaySetBackground(pDib), 0);  // a palette and a surface replaced
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(DisplayCreateSurface(pDib, RGB(255, 255, 255)), i + 1);
    }
    // The gap makes the teardown step over a free element between two filled ones, besides the
    // marker in element 0, which is no entry to delete.
    ASSERT_EQ(DisplayFreeSurface(2), 1);  // slots 1 and 3 filled, 2 free
    FreeImage(pDib);
    ASSERT_NE(g_pDDPalette, nullptr);

    delete pDisplay;
    EXPECT_EQ(g_nDisplayFlags, 2);
    // The expected count is zero, not an earlier count, because the DirectDraw object itself must
    // be gone too.
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
    EXPECT_EQ(g_nDibCount, images);
    EXPECT_EQ(g_pSurfaceSlots, nullptr);
    EXPECT_FALSE(Host().InExclusiveMode());
    EXPECT_FALSE(platform::win32::IsTopmost(Window()));
    EXPECT_TRUE(Centred());
    EXPECT_EQ(GetWindowLongA(Window(), GWL_STYLE), static_cast<LONG>(kStyle));
}

TEST_F(ShutdownTest, WindowModeDestroyReleasesTheWorkSurfaceAndClipper) {
    Open();
    ASSERT_EQ(DisplaySetMode(0, 640, 480, 1, 16), DD_OK);
    ASSERT_NE(g_pClipper, nullptr);
    DisplayCloseScreen();
    ASSERT_EQ(DisplaySetMode(0, 640, 480, 1, 16), DD_OK);  // a second work surface and clipper
    DisplayDestroy();
    // A work surface or clipper left over from the first set-up would keep this above zero, even
    // if the second pair was released properly.
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
}

}  // namespace
}  // namespace kel::test
