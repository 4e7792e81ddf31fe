/*
 * Checks the state that the display keeps in g_nDisplayFlags and its globals, and which DirectDraw
 * errors it reports in message boxes. The flags start at 7 and lose one bit at each step of the
 * start: 1 with DirectDraw, 2 with the display mode, 4 with the background. Closing sets them to
 * 2, whatever stage was reached. The report tests make one DirectDraw call fail per error code and
 * compare the whole list of boxes with the names expected, so a missing, extra or misplaced box
 * fails them.
 */
#include "display_fixture.h"
#include "fault/fault.h"

namespace kel::test {
namespace {

using Strings = std::vector<std::string>;

class DisplayStateTest : public DisplayTest {};

TEST_F(DisplayStateTest, FlagsFollowTheStartAndTheEnd) {
    DisplayReset();
    // All three bits are set: no DirectDraw, no mode and no background yet. The registry already
    // exists and holds only its marker.
    EXPECT_EQ(g_nDisplayFlags, 7);
    ASSERT_EQ(g_pSurfaceSlots->GetSize(), 1);
    EXPECT_EQ(g_pSurfaceSlots->GetAt(0), DISPLAY_SLOT_MARKER);

    ASSERT_EQ(DisplayCreateDirectDraw(Window()), 1);
    // 7 without bit 1. Setting the mode then takes off bit 2, which leaves 4, and the background
    // takes off the last one.
    EXPECT_EQ(g_nDisplayFlags, 6);
    EXPECT_EQ(g_dwSavedStyle, kStyle);
    // One reference, under IDirectDraw2.
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 1);
    // AddRef returns the new count, so 2 means that the display held exactly one reference. The
    // Release that follows gives the extra one back, or the object would outlive DisplayDestroy.
    EXPECT_EQ(g_pDD->AddRef(), 2u);
    g_pDD->Release();

    ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
    EXPECT_EQ(g_nDisplayFlags, 4);
    CDib* pDib = MakeImage(640, 480, 32, 0, [](int, int) { return 0u; });
    ASSERT_EQ(DisplaySetBackground(pDib), 0);
    FreeImage(pDib);
    EXPECT_EQ(g_nDisplayFlags, 0);

    DisplayCloseScreen();
    // Closing does not go back to 7: only the bit for the missing mode is set again, and
    // DisplayDestroy leaves it so.
    EXPECT_EQ(g_nDisplayFlags, 2);
    DisplayDestroy();
    EXPECT_EQ(g_nDisplayFlags, 2);
    EXPECT_EQ(g_pDD, nullptr);
    EXPECT_EQ(g_pPrimary, nullptr);
    EXPECT_EQ(g_pPrimary3, nullptr);
    EXPECT_EQ(g_pWork16Dib, nullptr);
    EXPECT_EQ(g_pBackgroundDib, nullptr);
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
}

TEST_F(DisplayStateTest, MissingDirectDrawLeavesTheWindowRemembered) {
    DisplayReset();
    platform::fault::Plan("DirectDrawCreate", DDERR_NODIRECTDRAWHW);
    EXPECT_EQ(DisplayCreateDirectDraw(Window()), 0);
    EXPECT_EQ(g_nDisplayFlags, 7);
    // The window and its style are stored before DirectDraw is asked for, so they are there even
    // when that fails.
    EXPECT_EQ(g_hWndDisplay, Window());
    EXPECT_EQ(g_dwSavedStyle, kStyle);
    EXPECT_EQ(g_pDD, nullptr);
    EXPECT_TRUE(Boxes().empty());  // the engine start reports it, not the display

    // Nothing that needs DirectDraw goes ahead without it.
    EXPECT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DDERR_NOTINITIALIZED);
    // The refusal comes before the window is changed for full screen, so its style is still the
    // one it started with.
    EXPECT_EQ(GetWindowLongA(Window(), GWL_STYLE), static_cast<LONG>(kStyle));
    CDib* pDib = MakeImage(4, 4, 32, 0, [](int, int) { return 0u; });
    EXPECT_EQ(DisplaySetBackground(pDib), DDERR_NOTINITIALIZED);
    // The failed call must not keep a copy of the image, or a later set-up would take it for a
    // background.
    EXPECT_EQ(g_pBackgroundDib, nullptr);
    EXPECT_EQ(DisplayCreateSurface(pDib, RGB(255, 255, 255)), -1);
    // Only the marker: without DirectDraw no slot is taken for the surface.
    EXPECT_EQ(g_pSurfaceSlots->GetSize(), 1);
    FreeImage(pDib);

    // Both calls have to cope with a start that got no further than the reset, and end with the
    // same flags as after a full run.
    DisplayCloseScreen();
    EXPECT_EQ(g_nDisplayFlags, 2);
    DisplayDestroy();
    EXPECT_EQ(g_pSurfaceSlots, nullptr);
    EXPECT_EQ(g_nDisplayFlags, 2);
}

TEST_F(DisplayStateTest, ReportsAreShownOnlyOutsideFullScreen) {
    g_bFullScreen = 0;
    DisplayReportError(CString("DDERR_GENERIC"));
    EXPECT_EQ(Boxes(), Strings{"DDERR_GENERIC"});
    g_bFullScreen = 1;
    DisplayReportError(CString("DDERR_GENERIC"));
    EXPECT_EQ(Boxes().size(), 1u);
    // The flag is a global that this test sets by hand, so it is put back for whatever runs next.
    g_bFullScreen = 0;
}

// The names of the background surface's CreateSurface failures.
const std::pair<DWORD, const char*> kBackgroundNames[] = {
    {0x8007000E, "DDERR_OUTOFMEMORY"},
    {0x80070057, "DDERR_INVALIDPARAMS"},
    {0x8876005F, "DDERR_INCOMPATIBLEPRIMARY"},
    {0x88760064, "DDERR_INVALIDCAPS"},
    {0x88760082, "DDERR_INVALIDOBJECT"},
    {0x88760091, "DDERR_INVALIDPIXELFORMAT"},
    {0x887600B4, "DDERR_NOALPHAHW"},
    {0x887600D4, "DDERR_NOCOOPERATIVELEVELSET"},
    {0x887600E1, "DDERR_NOEXCLUSIVEMODE"},
    {0x887600E6, "DDERR_NOFLIPHW"},
    {0x88760104, "DDERR_NOOVERLAYHW"},
    {0x88760154, "DDERR_NOZBUFFERHW"},
    {0x8876017C, "DDERR_OUTOFVIDEOMEMORY"},
    {0x88760233, "DDERR_NODIRECTDRAWHW"},
    {0x88760234, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {0x88760235, "DDERR_NOEMULATION"},
    {0x8876024E, "DDERR_UNSUPPORTEDMODE"},
    {0x8876024F, "DDERR_NOMIPMAPHW"},
};

// The names of a registry surface's GetDC failures during a refill.
const std::pair<DWORD, const char*> kRestoreNames[] = {
    {0x80004001, "DDERR_UNSUPPORTED"},        {0x80004005, "DDERR_GENERIC"},
    {0x80070057, "DDERR_INVALIDPARAMS"},      {0x88760082, "DDERR_INVALIDOBJECT"},
    {0x887601C2, "DDERR_SURFACELOST"},        {0x8876021C, "DDERR_WASSTILLDRAWING"},
    {0x88760250, "DDERR_INVALIDSURFACETYPE"}, {0x8876026C, "DDERR_DCALREADYCREATED"},
};

TEST_F(DisplayStateTest, BackgroundFailuresAreNamedFromTheirSubsetOnly) {
    Open();
    // Window mode, because in full screen the reports are held back and the list of boxes would
    // stay empty.
    ASSERT_EQ(DisplaySetMode(0, 640, 480, 1, 32), DD_OK);
    CDib* pDib = MakeImage(8, 8, 32, 0, [](int, int) { return 0u; });
    Strings expected;
    for (const auto& [code, name] : kBackgroundNames) {
        platform::fault::Plan("CreateSurface", static_cast<HRESULT>(code));
        // The caller gets the failure code unchanged, whether or not a name for it is shown.
        EXPECT_EQ(DisplaySetBackground(pDib), static_cast<HRESULT>(code));
        expected.push_back(name);
    }
    // Codes named only for the registry's refill, and codes named nowhere, stay silent.
    for (DWORD code : {0x8876021Cu, 0x887601C2u, 0x88760250u, 0x88760001u}) {
        platform::fault::Plan("CreateSurface", static_cast<HRESULT>(code));
        EXPECT_EQ(DisplaySetBackground(pDib), static_cast<HRESULT>(code));
    }
    // Boxes() gathers everything shown since the start of the test. Equality therefore proves the
    // order of the 18 names and also the silence of the four codes tried after them.
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(g_pBackground3, nullptr);
    // A failed attempt leaves the bit for the missing background set, since no surface was made.
    EXPECT_NE(g_nDisplayFlags & DF_NOBACKGROUND, 0);
    FreeImage(pDib);
}

TEST_F(DisplayStateTest, RefillFailuresAreNamedFromTheirSubsetOnly) {
    Open();
    ASSERT_EQ(DisplaySetMode(0, 640, 480, 1, 32), DD_OK);
    CDib* pDib = MakeImage(8, 8, 32, 0, [](int, int) { return 0u; });
    ASSERT_EQ(DisplaySetBackground(pDib), 0);
    ASSERT_EQ(DisplayCreateSurface(pDib, RGB(255, 255, 255)), 1);
    Strings expected;
    // The display has to be lost first, because a surface that is not lost is not refilled and
    // GetDC would not be called for it.
    auto refillFailingWith = [&](DWORD code) {
        Host().LoseDisplay();
        Host().RegainDisplay();
        // GetDC of the background's refill comes first, then the registry surface's.
        platform::fault::PlanAfter("GetDC", 1, static_cast<HRESULT>(code));
        DisplayRestoreSurfaces();
    };
    for (const auto& [code, name] : kRestoreNames) {
        refillFailingWith(code);
        expected.push_back(name);
    }
    // The first two codes have names in the background's table but not in this one, and the third
    // is in neither. The two tables must stay separate for this to pass.
    for (DWORD code : {0x887600E1u, 0x8007000Eu, 0x88760001u}) {
        refillFailingWith(code);
    }
    EXPECT_EQ(Boxes(), expected);

    // In full screen the same failure shows nothing.
    g_bFullScreen = 1;
    refillFailingWith(0x8876021C);
    g_bFullScreen = 0;
    EXPECT_EQ(Boxes(), expected);
    FreeImage(pDib);
}

TEST_F(DisplayStateTest, FullScreenBackgroundFailureShowsNothing) {
    Start();
    CDib* pDib = MakeImage(8, 8, 32, 0, [](int, int) { return 0u; });
    // This code is in the background's table and would be named in window mode, so the empty list
    // is due to full screen and not to an unknown code.
    platform::fault::Plan("CreateSurface", DDERR_NOEXCLUSIVEMODE);
    EXPECT_EQ(DisplaySetBackground(pDib), DDERR_NOEXCLUSIVEMODE);
    EXPECT_TRUE(Boxes().empty());
    FreeImage(pDib);
}

}  // namespace
}  // namespace kel::test
