#include "ddraw_fixture.h"
#include "fault/fault.h"
#include "win32/gdi.h"

namespace kel::test {
namespace {

using platform::host::Rgb16Layout;

class SurfaceTest : public DDrawTest {};

TEST_F(SurfaceTest, LockDescribesTheDisplayFormatOfEachDepthAndLayout) {
    struct Case {
        int bits;
        Rgb16Layout layout;
        DWORD r, g, b;
        DWORD flags;
    };
    // The 8 bit format has no masks and is marked as palette indices. The layout matters at 16
    // bits alone, so the 32 bit case passes 5-5-5 and still expects the usual masks.
    const Case cases[] = {
        {8, Rgb16Layout::k565, 0, 0, 0, DDPF_RGB | DDPF_PALETTEINDEXED8},
        {16, Rgb16Layout::k565, 0xF800, 0x07E0, 0x001F, DDPF_RGB},
        {16, Rgb16Layout::k555, 0x7C00, 0x03E0, 0x001F, DDPF_RGB},
        {24, Rgb16Layout::k565, 0xFF0000, 0xFF00, 0xFF, DDPF_RGB},
        {32, Rgb16Layout::k555, 0xFF0000, 0xFF00, 0xFF, DDPF_RGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        FullScreenOnly(c.bits, c.layout);
        // An odd width makes rows that are not a multiple of four bytes at most depths, for
        // example 99 bytes at 24 bits.
        auto s = Offscreen(33, 7);
        DDSURFACEDESC d = Description();
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        EXPECT_NE(d.lpSurface, nullptr);
        EXPECT_EQ(d.dwFlags & (DDSD_LPSURFACE | DDSD_PITCH | DDSD_PIXELFORMAT),
                  DDSD_LPSURFACE | DDSD_PITCH | DDSD_PIXELFORMAT);
        EXPECT_EQ(d.dwWidth, 33u);
        EXPECT_EQ(d.dwHeight, 7u);
        // A lower bound only, because rows may be padded.
        EXPECT_GE(d.lPitch, 33 * c.bits / 8);
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, static_cast<DWORD>(c.bits));
        EXPECT_EQ(d.ddpfPixelFormat.dwFlags, c.flags);
        EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.r);
        EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.g);
        EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, c.b);
        // The whole locked area is writable (the sanitizer build checks the bounds).
        std::memset(d.lpSurface, 0xAB, static_cast<std::size_t>(d.lPitch) * d.dwHeight);
        // The first lock is still held, so this one is refused without replacing it: one Unlock
        // succeeds and the next finds nothing locked.
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
        EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    }
}

TEST_F(SurfaceTest, LockOfARectangleAndPlannedFailure) {
    Windowed();
    auto s = Offscreen(10, 10, 32);
    Paint(s.get(), [](int x, int y) { return static_cast<std::uint32_t>(y * 10 + x); });
    RECT r{3, 4, 5, 6};
    DDSURFACEDESC d = Description();
    ASSERT_EQ(s->Lock(&r, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // lpSurface points at the rectangle's top left corner, not the surface's: x 3, y 4 was painted
    // as 4 * 10 + 3 = 43.
    EXPECT_EQ(*static_cast<std::uint32_t*>(d.lpSurface), 43u);
    s->Unlock(nullptr);
    // The right edge of 11 passes the width of 10; a lock refuses such a rectangle and does not
    // clip it.
    RECT outside{8, 8, 11, 9};
    EXPECT_EQ(s->Lock(&outside, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    platform::fault::Plan("Lock", DDERR_WASSTILLDRAWING);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_WASSTILLDRAWING);
    // The failed Lock must not have left the surface locked.
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
}

TEST_F(SurfaceTest, OneToOneBltCopiesTheRectangleAndClipsAtTheEdge) {
    Windowed();
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        auto src = Offscreen(8, 8, bits);
        auto dst = Offscreen(8, 8, bits);
        // Shifting a 32 bit value by 32 is undefined, so that depth gets its mask directly.
        const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        // The four bytes of the factor differ, so a mixed-up byte order or a wrong position shows;
        // adding 1 keeps the first pixel from being 0 like the background.
        Paint(src.get(), [&](int x, int y) { return (0x01020304u * (y * 8 + x + 1)) & mask; });
        Paint(dst.get(), [](int, int) { return 0u; });
        RECT from{1, 2, 4, 5};
        RECT to{6, 0, 9, 3};  // one column beyond the right edge
        ASSERT_EQ(dst->Blt(&to, src.get(), &from, DDBLT_WAIT, nullptr), DD_OK);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Columns 6 and 7 take source columns 1 and 2, hence x - 5, and rows start at
                // source row 2. The third column falls off the edge, and the copy is not squeezed
                // to fit.
                const bool inside = x >= 6 && y < 3;
                const std::uint32_t expected =
                    inside ? (0x01020304u * ((y + 2) * 8 + (x - 5) + 1)) & mask : 0u;
                ASSERT_EQ(Pixel(dst.get(), x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST_F(SurfaceTest, StretchTakesTheNearestSourcePixel) {
    Windowed();
    auto src =
        Offscreen(4, 2, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0xF800, 0x7E0, 0x1F);
    Paint(src.get(), [](int x, int y) { return static_cast<std::uint32_t>(10 * y + x); });
    // Up by two across and three down, then down to a single column and row.
    auto big =
        Offscreen(8, 6, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0xF800, 0x7E0, 0x1F);
    ASSERT_EQ(big->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The pixel at (5, 4) comes from source column 5 / 2 = 2 and row 4 / 3 = 1, so it must
            // hold 12.
            ASSERT_EQ(Pixel(big.get(), x, y), static_cast<std::uint32_t>(10 * (y / 3) + x / 2));
        }
    }
    auto small =
        Offscreen(2, 1, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0xF800, 0x7E0, 0x1F);
    ASSERT_EQ(small->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Each target pixel covers two source columns and both rows. The centres lie at x 1 and 3, y
    // 1, which gives 11 and 13; taking the top left corner would give 0 and 2.
    EXPECT_EQ(Pixel(small.get(), 0, 0), 11u);  // centre of the left half: (1, 1)
    EXPECT_EQ(Pixel(small.get(), 1, 0), 13u);
}

// Twice the width takes a path of its own; a clip that starts inside a pair, or leaves an odd
// width, must still take each pixel from the source pixel under it.
TEST_F(SurfaceTest, DoublingStretchMatchesTheNearestPixelAtEveryDepthAndClip) {
    Windowed();
    const RECT cases[] = {{0, 0, 14, 4}, {-1, 0, 13, 4}, {1, 1, 15, 5}, {2, 0, 16, 4}};
    for (int bits : {8, 16, 24, 32}) {
        auto src = Offscreen(7, 2, bits);
        const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        const auto value = [&](int x, int y) { return (0x01030507u * (y * 7 + x + 1)) & mask; };
        Paint(src.get(), value);
        for (const RECT& to : cases) {
            SCOPED_TRACE(testing::Message()
                         << bits << " bits, to x " << to.left << ".." << to.right);
            auto dst = Offscreen(15, 6, bits);
            Paint(dst.get(), [](int, int) { return 0u; });
            RECT copy = to;
            ASSERT_EQ(dst->Blt(&copy, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 15; ++x) {
                    const bool inside =
                        x >= to.left && x < to.right && y >= to.top && y < to.bottom;
                    const std::uint32_t expected =
                        inside ? value((x - to.left) / 2, (y - to.top) / 2) : 0u;
                    ASSERT_EQ(Pixel(dst.get(), x, y), expected) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(SurfaceTest, BltConvertsBetweenFormats) {
    Windowed();
    auto src =
        Offscreen(2, 1, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0x7C00, 0x3E0, 0x1F);
    // 0x03FF is full green, 0x3E0, plus full blue, 0x1F, in 5-5-5.
    Paint(src.get(), [](int x, int) { return x == 0 ? 0x7C00u : 0x03FFu; });  // red, cyan
    auto dst = Offscreen(2, 1, 32);
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dst.get(), 0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(Pixel(dst.get(), 1, 0) & 0xFFFFFF, 0x00FFFFu);
    // Back down to 16 bits, now with six bits of green: a full channel must stay full, so cyan
    // becomes 0x07E0 + 0x1F = 0x07FF.
    auto wide =
        Offscreen(2, 1, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0xF800, 0x7E0, 0x1F);
    ASSERT_EQ(wide->Blt(nullptr, dst.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(wide.get(), 0, 0), 0xF800u);
    EXPECT_EQ(Pixel(wide.get(), 1, 0), 0x07FFu);
}

TEST_F(SurfaceTest, SourceColourKeySkipsKeyedPixels) {
    Windowed();
    auto src = Offscreen(3, 1, 32);
    auto dst = Offscreen(3, 1, 32);
    // The middle pixel is the one that will match the key; its neighbours are 0x111111 and
    // 0x333333.
    Paint(src.get(), [](int x, int) { return x == 1 ? 0xFFFFFFFFu : 0x111111u * (x + 1); });
    Paint(dst.get(), [](int, int) { return 0x00ABCDEFu; });
    // Asking for a keyed copy with no key set is an error and does not fall back to a plain copy.
    EXPECT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
    DDCOLORKEY key{0xFFFFFFFF, 0xFFFFFFFF};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    DDCOLORKEY back{};
    ASSERT_EQ(src->GetColorKey(DDCKEY_SRCBLT, &back), DD_OK);
    EXPECT_EQ(back.dwColorSpaceLowValue, 0xFFFFFFFFu);
    // The source key is kept apart from the destination key, which was not set.
    EXPECT_EQ(src->GetColorKey(DDCKEY_DESTBLT, &back), DDERR_NOCOLORKEY);
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dst.get(), 0, 0), 0x111111u);
    EXPECT_EQ(Pixel(dst.get(), 1, 0), 0x00ABCDEFu);
    EXPECT_EQ(Pixel(dst.get(), 2, 0), 0x333333u);
}

TEST_F(SurfaceTest, BltRefusesBadRectanglesAndFills) {
    Windowed();
    auto src = Offscreen(4, 4, 32);
    auto dst = Offscreen(4, 4, 32);
    // The right edge of 5 passes the width of 4. A source rectangle is refused for that, where a
    // destination one is clipped.
    RECT beyond{2, 2, 5, 4};
    EXPECT_EQ(dst->Blt(nullptr, src.get(), &beyond, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    RECT inverted{3, 0, 1, 2};
    EXPECT_EQ(dst->Blt(&inverted, src.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    // Without a source the blit needs a flag such as DDBLT_COLORFILL that does without one.
    EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x123456;
    // Right and bottom are exclusive, so the fill covers just (1, 1) and (2, 1). The pixels beside
    // and below were not painted, so the zeros expected there also rely on a new surface starting
    // cleared.
    RECT part{1, 1, 3, 2};
    ASSERT_EQ(dst->Blt(&part, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(Pixel(dst.get(), 1, 1), 0x123456u);
    EXPECT_EQ(Pixel(dst.get(), 2, 1), 0x123456u);
    EXPECT_EQ(Pixel(dst.get(), 3, 1), 0u);
    EXPECT_EQ(Pixel(dst.get(), 1, 2), 0u);
}

TEST_F(SurfaceTest, DeviceContextDrawsIntoTheSurfaceOnceAtATime) {
    Windowed();
    auto s =
        Offscreen(4, 4, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0xF800, 0x7E0, 0x1F);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    HDC second = nullptr;
    EXPECT_EQ(s->GetDC(&second), DDERR_DCALREADYCREATED);
    DDSURFACEDESC d = Description();
    // A context that is out counts as use of the surface and blocks Lock, which is why the drawn
    // pixel is read after ReleaseDC.
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    SetPixel(dc, 1, 2, RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 2), RGB(255, 0, 0));
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);
    // Full red drawn through GDI is stored as 0xF800, the red mask of this surface.
    EXPECT_EQ(Pixel(s.get(), 1, 2), 0xF800u);
    EXPECT_EQ(platform::win32::LiveDeviceContexts(), 0);

    platform::fault::Plan("GetDC", DDERR_WASSTILLDRAWING);
    // The planned failure hands out no context, so the real call after it does not report one as
    // already created.
    EXPECT_EQ(s->GetDC(&dc), DDERR_WASSTILLDRAWING);
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    s.reset();  // a context still out goes with its surface
    EXPECT_EQ(platform::win32::LiveDeviceContexts(), 0);
}

TEST_F(SurfaceTest, DeviceContextKeepsItsColoursWhenThePaletteGoes) {
    FullScreenOnly(8);
    PALETTEENTRY entries[256] = {};
    // The other entries are black, so the colour drawn below can match index 7 alone exactly.
    entries[7] = {10, 20, 30, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(DD()->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), DD_OK);
    auto s = Offscreen(2, 1);
    ASSERT_EQ(s->SetPalette(palette), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    ASSERT_EQ(s->SetPalette(nullptr), DD_OK);
    // A result of 0 shows that neither the surface nor the open context still holds the palette.
    // The context must therefore keep colours of its own for the drawing below.
    EXPECT_EQ(palette->Release(), 0u);  // freed while the context is out
    SetPixel(dc, 1, 0, RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 20, 30));
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(Pixel(s.get(), 1, 0), 7u);
}

TEST_F(SurfaceTest, FlippingChainGivesItsBackBufferAndSwaps) {
    FullScreen(640, 480, 32);
    IDirectDrawSurface3* front = nullptr;
    {
        // The chain is created inside this scope so that its first reference ends here, and the
        // IDirectDrawSurface3 pointer alone keeps the front alive.
        auto primary = Primary(true);
        ASSERT_EQ(
            primary->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&front)),
            S_OK);
    }
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface3* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    // The chain has no overlay, so the search must report that nothing was found.
    DDSCAPS none{DDSCAPS_OVERLAY};
    IDirectDrawSurface3* missing = nullptr;
    EXPECT_EQ(front->GetAttachedSurface(&none, &missing), DDERR_NOTFOUND);

    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x0000FF;
    // The fill goes to the back buffer and stays unseen until the flip, which must present exactly
    // one frame with the blue in it.
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    const auto framesBefore = Host().Frames().size();
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    ASSERT_EQ(Host().Frames().size(), framesBefore + 1);
    EXPECT_EQ(Host().LastFramePixels()[0] & 0xFFFFFF, 0x0000FFu);
    // A flip has to be asked of the front; the back buffer refuses it.
    EXPECT_EQ(back->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);

    // The primary's release keeps the back buffer held here alive, then that goes too.
    front->Release();
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 2);  // DirectDraw and the back buffer
    back->Release();
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 1);
}

TEST_F(SurfaceTest, PaletteAndClipperAreHeldByTheSurface) {
    FullScreen(640, 480, 32);
    PALETTEENTRY entries[256] = {};
    entries[3] = {1, 2, 3, 0};
    // Carries a flag so that the read below can show flags are stored along with colours.
    entries[4] = {9, 0, 0, PC_EXPLICIT};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(DD()->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), DD_OK);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(DD()->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, FakeWindow()), DD_OK);
    {
        auto s = Offscreen(2, 2);
        ASSERT_EQ(s->SetPalette(palette), DD_OK);
        ASSERT_EQ(s->SetClipper(clipper), DD_OK);
        // From here the surface's references alone keep the palette and the clipper alive.
        palette->Release();
        clipper->Release();
        IDirectDrawPalette* got = nullptr;
        ASSERT_EQ(s->GetPalette(&got), DD_OK);
        PALETTEENTRY read[2];
        // Two entries are read starting at 3, so read[0] is entry 3 and read[1] is entry 4.
        ASSERT_EQ(got->GetEntries(0, 3, 2, read), DD_OK);
        EXPECT_EQ(read[0].peBlue, 3);
        EXPECT_EQ(read[1].peFlags, PC_EXPLICIT);
        got->Release();
        // DirectDraw, the surface, the palette and the clipper; when the surface goes, the last
        // two go with it.
        EXPECT_EQ(platform::com::LiveObjects("ddraw"), 4);
    }
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 1);

    platform::fault::Plan("CreatePalette", DDERR_OUTOFMEMORY);
    EXPECT_EQ(DD()->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), DDERR_OUTOFMEMORY);
    // The variable still held the address of the earlier palette, so null shows that the failed
    // call cleared it.
    EXPECT_EQ(palette, nullptr);
}

}  // namespace
}  // namespace kel::test
