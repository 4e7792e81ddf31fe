/*
 * Drives DisplaySetBackground and reads the result from the display's globals: the image copy, the
 * surface made from it, the palette and the DF_NOBACKGROUND flag. A test first brings the screen
 * up with Open and DisplaySetMode, or with Start, because the surface and palette belong to that
 * DirectDraw object. The image passed in stays the test's own and is freed by it, whether the call
 * succeeds or fails.
 */
#include "display_fixture.h"
#include "fault/fault.h"

namespace kel::test {
namespace {

using platform::host::MachineConfig;

class BackgroundTest : public DisplayTest {
  protected:
    // Reads back the key that marks pixels a keyed blit leaves out. The check is an EXPECT because
    // gtest's fatal assertions need a function returning void.
    static DDCOLORKEY SourceKey(IDirectDrawSurface3* s) {
        DDCOLORKEY key{};
        EXPECT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        return key;
    }
};

TEST_F(BackgroundTest, ImageIsDrawnIntoTheCornerOfAnOffscreenSystemMemorySurface) {
    Open();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
    // Makes each sampled position recognisable: x % 200 goes into the red byte and y into the bits
    // below. For (639, 479) that is 39 = 0x27 and 479 = 0x1DF, together 0x2701DF; a y above 255
    // spills into the green byte.
    CDib* pDib = MakeImage(640, 480, 32, 0, [](int x, int y) {
        return static_cast<std::uint32_t>(0x010000 * (x % 200) + y);
    });
    EXPECT_EQ(DisplaySetBackground(pDib), 0);
    FreeImage(pDib);  // the display keeps its own copy

    ASSERT_NE(g_pBackground3, nullptr);
    const DDSURFACEDESC d = Describe(g_pBackground3);
    // The surface is 800 x 600 although both the mode and the image are 640 x 480, which leaves
    // room beyond the image to check below.
    EXPECT_EQ(d.dwWidth, 800u);
    EXPECT_EQ(d.dwHeight, 600u);
    EXPECT_EQ(d.ddsCaps.dwCaps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY),
              DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 32u);
    // The top byte of a 32-bit pixel holds no colour, so it is masked off before comparing.
    EXPECT_EQ(Pixel(g_pBackground3, 0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(g_pBackground3, 5, 7) & 0xFFFFFF, 0x050007u);
    EXPECT_EQ(Pixel(g_pBackground3, 639, 479) & 0xFFFFFF, 0x2701DFu);
    EXPECT_EQ(Pixel(g_pBackground3, 640, 0), 0u);  // beyond the image
    EXPECT_EQ(SourceKey(g_pBackground3).dwColorSpaceLowValue, 0xFFFFFFFFu);
    EXPECT_EQ(SourceKey(g_pBackground3).dwColorSpaceHighValue, 0xFFFFFFFFu);
    EXPECT_EQ(g_pDDPalette, nullptr);
    EXPECT_EQ(g_nDisplayFlags & DF_NOBACKGROUND, 0);
    EXPECT_EQ(g_pBackgroundDib->GetWidth(), 640);
}

TEST_F(BackgroundTest, EightBitImageGivesThePrimaryAPaletteWithSystemEntries) {
    MachineConfig config;
    // With 8 bits as the only mode and high colour off in DisplaySetMode, the screen runs on a
    // palette.
    config.display.modes = {{640, 480, 8}};
    Machine(config);
    Open();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 0, 0), DD_OK);
    CDib* pDib = new CDib;
    ASSERT_EQ(pDib->Create(640, 480, 8, 0), 1);  // the default colour table
    EXPECT_EQ(DisplaySetBackground(pDib), 0);
    FreeImage(pDib);

    ASSERT_NE(g_pDDPalette, nullptr);
    PALETTEENTRY entries[256];
    ASSERT_EQ(g_pDDPalette->GetEntries(0, 0, 256, entries), DD_OK);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        // The first ten and last ten entries, 0 to 9 and 246 to 255, are left to the system.
        // PC_EXPLICIT makes the entry's low word an index into the hardware palette, hence red
        // equal to i and green 0.
        if (i < 10 || i > 245) {
            EXPECT_EQ(entries[i].peRed, i);
            EXPECT_EQ(entries[i].peGreen, 0);
            EXPECT_EQ(entries[i].peFlags, PC_EXPLICIT);
        } else {
            EXPECT_EQ(entries[i].peFlags, PC_NOCOLLAPSE);
        }
    }
    EXPECT_EQ(entries[10].peRed, 0);
    EXPECT_EQ(entries[10].peGreen, 28);
    EXPECT_EQ(entries[10].peBlue, 202);
    for (int i = 12; i < 246; ++i) {
        // The OR of the three parts is 0 only if each of them is 0.
        EXPECT_EQ(entries[i].peRed | entries[i].peGreen | entries[i].peBlue, 0) << i;
    }
    IDirectDrawPalette* used = nullptr;
    ASSERT_EQ(g_pPrimary3->GetPalette(&used), DD_OK);
    EXPECT_EQ(used, g_pDDPalette);
    // GetPalette adds a reference; without this Release the count of DirectDraw objects in
    // TearDown would not reach 0.
    used->Release();
    // At 8 bits the all-ones key is entry 255, the system white.
    EXPECT_EQ(SourceKey(g_pBackground3).dwColorSpaceLowValue, 0xFFFFFFFFu);
}

TEST_F(BackgroundTest, SecondCallReplacesCopySurfaceAndPalette) {
    MachineConfig config;
    config.display.modes = {{640, 480, 8}};
    Machine(config);
    Open();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 0, 0), DD_OK);
    CDib* pFirst = MakeImage(16, 16, 8, 0, [](int, int) { return 1u; });
    ASSERT_EQ(DisplaySetBackground(pFirst), 0);
    CDib* pSecond = MakeImage(16, 16, 8, 0, [](int, int) { return 2u; });
    // The counts are taken once both test images and the first background exist. The second call
    // adds a copy, a surface and a palette, so equal counts afterwards mean that the first set was
    // freed.
    const int images = g_nDibCount;
    const int objects = platform::com::LiveObjects("ddraw");
    CDib* pOldCopy = g_pBackgroundDib;

    ASSERT_EQ(DisplaySetBackground(pSecond), 0);
    EXPECT_NE(g_pBackgroundDib, pOldCopy);
    EXPECT_EQ(g_nDibCount, images);                           // the first copy went
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), objects);  // as did its surface and palette
    EXPECT_EQ(Pixel(g_pBackground3, 3, 3), 2u);
    EXPECT_EQ(g_nDisplayFlags & DF_NOBACKGROUND, 0);
    FreeImage(pFirst);
    FreeImage(pSecond);
}

TEST_F(BackgroundTest, SixteenBitImageIsKeptAtThirtyTwoBits) {
    Open();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
    CDib* pDib = MakeImage(8, 8, 16, 6, [](int, int) { return 0xF800u; });
    ASSERT_EQ(DisplaySetBackground(pDib), 0);
    EXPECT_EQ(g_pBackgroundDib->GetBitCount(), 32);
    EXPECT_EQ(g_pBackgroundDib->GetWidth(), 8);
    FreeImage(pDib);
}

TEST_F(BackgroundTest, FailedDrawingStillKeysTheSurface) {
    Open();
    ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
    CDib* pDib = MakeImage(8, 8, 32, 0, [](int, int) { return 0x00ABCDEFu; });
    // Without a device context the image can't be drawn, so the pixel stays 0 instead of 0xABCDEF.
    // The call still returns 0 and the surface is kept.
    platform::fault::Plan("GetDC", DDERR_GENERIC);
    EXPECT_EQ(DisplaySetBackground(pDib), 0);
    EXPECT_EQ(Pixel(g_pBackground3, 0, 0), 0u);
    EXPECT_EQ(SourceKey(g_pBackground3).dwColorSpaceLowValue, 0xFFFFFFFFu);
    EXPECT_EQ(g_nDisplayFlags & DF_NOBACKGROUND, 0);
    FreeImage(pDib);
}

TEST_F(BackgroundTest, ImageThatCannotBeCopiedChangesNothing) {
    Start();
    CDib* pKept = g_pBackgroundDib;
    IDirectDrawSurface3* pSurface = g_pBackground3;
    // Start has already set a background. Its pointers and the flags are noted here, as a failing
    // call must leave the old background in use rather than drop it first.
    const int flags = g_nDisplayFlags;
    CDib* pEmpty = new CDib;  // never created
    EXPECT_EQ(DisplaySetBackground(pEmpty), DDERR_OUTOFMEMORY);
    EXPECT_EQ(g_pBackgroundDib, pKept);
    EXPECT_EQ(g_pBackground3, pSurface);
    EXPECT_EQ(g_nDisplayFlags, flags);
    FreeImage(pEmpty);
}

TEST_F(BackgroundTest, FailedPaletteIsReportedAndTheBackgroundStillMade) {
    MachineConfig config;
    config.display.modes = {{640, 480, 8}};
    Machine(config);
    Open();
    // Window mode this time: the primary has the desktop's depth, yet an 8-bit image still leads
    // to an attempt at a palette.
    ASSERT_EQ(DisplaySetMode(0, 640, 480, 0, 0), DD_OK);
    CDib* pDib = MakeImage(8, 8, 8, 0, [](int, int) { return 4u; });
    platform::fault::Plan("CreatePalette", DDERR_OUTOFMEMORY);
    EXPECT_EQ(DisplaySetBackground(pDib), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"CreatePalette Failed"});
    EXPECT_EQ(g_pDDPalette, nullptr);
    IDirectDrawPalette* used = nullptr;
    // The primary was never given a palette, so a failed creation leaves nothing half attached.
    EXPECT_EQ(g_pPrimary3->GetPalette(&used), DDERR_NOPALETTEATTACHED);
    // A window shares the desktop's 32 bits: index 4 is drawn as its colour, navy.
    EXPECT_EQ(Pixel(g_pBackground3, 0, 0) & 0xFFFFFF, 0x000080u);
    EXPECT_EQ(g_nDisplayFlags & DF_NOBACKGROUND, 0);
    FreeImage(pDib);
}

}  // namespace
}  // namespace kel::test
