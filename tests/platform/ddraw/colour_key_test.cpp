// Source colour keys at every depth: a key with all bits set leaves the format's white
// alone, whether the white was written with every bit set or drawn through GDI.
#include "ddraw_fixture.h"
#include "win32/gdi.h"

namespace kel::test {
namespace {

using platform::host::Rgb16Layout;

class ColourKeyTest : public DDrawTest {};

TEST_F(ColourKeyTest, AllBitsSetKeySkipsWhiteAtEveryDepth) {
    struct Case {
        const char* name;
        int bits;
        Rgb16Layout layout;
        std::uint32_t allSet;  // every bit of the pixel, unused ones included
        std::uint32_t gdiWhite;
        std::uint32_t other;  // a colour that must be copied
        std::uint32_t otherXrgb;
    };
    const Case cases[] = {
        {"8", 8, Rgb16Layout::k565, 0xFF, 0xFF, 249, 0xFF0000},
        {"5-6-5", 16, Rgb16Layout::k565, 0xFFFF, 0xFFFF, 0xF800, 0xFF0000},
        {"5-5-5", 16, Rgb16Layout::k555, 0xFFFF, 0x7FFF, 0x7C00, 0xFF0000},
        {"24", 24, Rgb16Layout::k565, 0xFFFFFF, 0xFFFFFF, 0xFF0000, 0xFF0000},
        {"32", 32, Rgb16Layout::k565, 0xFFFFFFFF, 0x00FFFFFF, 0xFF0000, 0xFF0000},
    };
    constexpr std::uint32_t kFiller = 0x01;
    constexpr std::uint32_t kFillerXrgb = 0x00ABCDEF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullScreenOnly(c.bits, c.layout);

        // Columns: all bits set, white through GDI, a colour.
        auto src = Offscreen(3, 1);
        Paint(src.get(), [&](int x, int) { return x == 0 ? c.allSet : c.other; });
        HDC dc = nullptr;
        ASSERT_EQ(src->GetDC(&dc), DD_OK);
        SetPixel(dc, 1, 0, RGB(255, 255, 255));
        ASSERT_EQ(src->ReleaseDC(dc), DD_OK);
        ASSERT_EQ(Pixel(src.get(), 1, 0), c.gdiWhite);
        DDCOLORKEY key{0xFFFFFFFF, 0xFFFFFFFF};
        ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

        // Same format: the key is the only reason not to copy whole rows.
        auto same = Offscreen(3, 1);
        Paint(same.get(), [&](int, int) { return kFiller; });
        ASSERT_EQ(same->Blt(nullptr, src.get(), nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr),
                  DD_OK);
        EXPECT_EQ(Pixel(same.get(), 0, 0), kFiller);
        EXPECT_EQ(Pixel(same.get(), 1, 0), kFiller);
        EXPECT_EQ(Pixel(same.get(), 2, 0), c.other);

        // Converting to 32 bits, through BltFast.
        auto wide = Offscreen(3, 1, 32);
        Paint(wide.get(), [&](int, int) { return kFillerXrgb; });
        ASSERT_EQ(wide->BltFast(0, 0, src.get(), nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
        EXPECT_EQ(Pixel(wide.get(), 0, 0), kFillerXrgb);
        EXPECT_EQ(Pixel(wide.get(), 1, 0), kFillerXrgb);
        EXPECT_EQ(Pixel(wide.get(), 2, 0) & 0xFFFFFF, c.otherXrgb);

        // A key given with the blit is compared the same way.
        Paint(same.get(), [&](int, int) { return kFiller; });
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.ddckSrcColorkey = key;
        ASSERT_EQ(same->Blt(nullptr, src.get(), nullptr, DDBLT_KEYSRCOVERRIDE, &fx), DD_OK);
        EXPECT_EQ(Pixel(same.get(), 0, 0), kFiller);
        EXPECT_EQ(Pixel(same.get(), 1, 0), kFiller);
        EXPECT_EQ(Pixel(same.get(), 2, 0), c.other);
    }
}

TEST_F(ColourKeyTest, KeyRangeIsComparedWithinTheColourBits) {
    Windowed();
    auto src =
        Offscreen(4, 1, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0x7C00, 0x3E0, 0x1F);
    // 0x8010 is 0x0010 with the unused top bit set; 0x0020 and 0x0004 lie outside.
    const std::uint32_t values[] = {0x0008, 0x8010, 0x0020, 0x0004};
    Paint(src.get(), [&](int x, int) { return values[x]; });
    DDCOLORKEY key{0x8008, 0x8010};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    auto dst =
        Offscreen(4, 1, 16, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0x7C00, 0x3E0, 0x1F);
    Paint(dst.get(), [](int, int) { return 0x7FFFu; });
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dst.get(), 0, 0), 0x7FFFu);
    EXPECT_EQ(Pixel(dst.get(), 1, 0), 0x7FFFu);
    EXPECT_EQ(Pixel(dst.get(), 2, 0), 0x0020u);
    EXPECT_EQ(Pixel(dst.get(), 3, 0), 0x0004u);
}

}  // namespace
}  // namespace kel::test
