// Conversions between depths on both copy paths: the whole-image paste, the rectangle
// transfer, and the paste that is clipped and handed to the transfer.
#include <cstring>

#include "fault/fault.h"
#include "image_fixture.h"
#include "win32/gdi.h"

namespace {

using kel::test::Dib;
using kel::test::MakeDib;
using kel::test::PixelAt;

class DibCopy : public kel::test::ImageTest {};

// greenBits matters only at 16 bits, where 6 selects 5-6-5 and 5 selects 5-5-5; the other rows of
// the table pass 0.
struct Kind {
    const char* name;
    int bitCount;
    int greenBits;
};
const Kind kKinds[] = {
    {"8", 8, 0}, {"16 (5-6-5)", 16, 6}, {"16 (5-5-5)", 16, 5}, {"24", 24, 0}, {"32", 32, 0},
};

// The casts wrap each channel to a byte. Entry 5 is blue 38, green 240, red 55, reserved 0x5F; the
// reserved byte is zero only in entry 90, so a copy that drops it shows.
std::vector<RGBQUAD> SourceColors() {
    std::vector<RGBQUAD> c(256);
    for (int i = 0; i < 256; ++i) {
        c[i] = RGBQUAD{static_cast<BYTE>(i * 7 + 3), static_cast<BYTE>(255 - i * 3),
                       static_cast<BYTE>(i * 11), static_cast<BYTE>(i ^ 0x5A)};
    }
    return c;
}

// What the destination pixel `old` becomes under source pixel `s`, worked out from the
// pixel formats alone.
std::vector<std::uint8_t> Expected(int dstBits, bool dst565, int srcBits, const std::uint8_t* s,
                                   const std::vector<RGBQUAD>& colors, const std::uint8_t* old,
                                   int key) {
    // Starting from the old pixel makes it the answer for pairs without a conversion, such as 24
    // to 8 or 16 to 32.
    std::vector<std::uint8_t> out(old, old + dstBits / 8);
    // Only the low byte of the key counts, only for 8-bit sources, and a low byte of 0 means no
    // key. Key 261 is 0x105, so it skips index 5 just as key 5 does.
    if (srcBits == 8 && (key & 0xFF) != 0 && s[0] == (key & 0xFF)) {
        return out;
    }
    // Equal depths copy raw bytes. This includes 5-6-5 to 5-5-5 in either direction: both are 16
    // bits, so the value is not repacked.
    if (dstBits == srcBits) {
        out.assign(s, s + srcBits / 8);
    } else if (dstBits == 32 && srcBits == 24) {
        out = {s[0], s[1], s[2], 0};
    } else if (dstBits == 24 && srcBits == 32) {
        out = {s[0], s[1], s[2]};
    } else if (srcBits == 8 && dstBits != 8) {
        // At 32 bits the entry's reserved byte goes into the fourth byte, unlike the 24 to 32
        // case, which writes 0 there.
        const RGBQUAD c = colors[s[0]];
        if (dstBits == 32) {
            out = {c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved};
        } else if (dstBits == 24) {
            out = {c.rgbBlue, c.rgbGreen, c.rgbRed};
        } else {
            // With entry 5 (red 55, green 240, blue 38), 5-6-5 gives 6 << 11 | 60 << 5 | 4 = 14212
            // and 5-5-5 gives 6 << 10 | 30 << 5 | 4 = 7108.
            const unsigned v =
                dst565 ? ((c.rgbRed >> 3) << 11) | ((c.rgbGreen >> 2) << 5) | (c.rgbBlue >> 3)
                       : ((c.rgbRed >> 3) << 10) | ((c.rgbGreen >> 3) << 5) | (c.rgbBlue >> 3);
            // Low byte first, as the WORD lies in memory: 14212 is 0x3784 and becomes 0x84, 0x37.
            out = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        }
    }
    return out;
}

enum class Path { kWholePaste, kTransfer, kClippedPaste };

TEST_F(DibCopy, EveryDepthPairOnEveryPath) {
    const std::vector<RGBQUAD> colors = SourceColors();
    // x and y place the source's top left corner on the destination. At (1, 1) all twelve source
    // pixels land; at (-1, 3) only source columns 1 to 3 of rows 0 and 1 do, in destination
    // columns 0 to 2 of rows 3 and 4.
    struct Route {
        Path path;
        const char* name;
        int x;
        int y;
    };
    // Destination 7 x 5, source 4 x 3: odd sizes so that rows have padding.
    const Route routes[] = {
        {Path::kWholePaste, "whole paste", 1, 1},
        {Path::kTransfer, "transfer", 1, 1},
        {Path::kClippedPaste, "clipped paste", -1, 3},
    };
    for (const Kind& dk : kKinds) {
        for (const Kind& sk : kKinds) {
            for (const Route& route : routes) {
                for (int key : {0, 5, 261}) {
                    SCOPED_TRACE(testing::Message() << dk.name << " <- " << sk.name << ", "
                                                    << route.name << ", key " << key);
                    Dib dst = MakeDib(7, 5, dk.bitCount, dk.greenBits);
                    Dib src = MakeDib(4, 3, sk.bitCount, sk.greenBits);
                    kel::test::FillPattern(*dst, 100);
                    kel::test::FillPattern(*src, 0);  // indexes 0 to 11: key 5 is hit
                    // Only an 8-bit header block has room for a colour table after its 40 bytes;
                    // SetColors on another depth would write past the block.
                    if (sk.bitCount == 8) {
                        kel::test::SetColors(*src, colors);
                    }
                    const auto dstColors =
                        dk.bitCount == 8 ? kel::test::Colors(*dst) : std::vector<RGBQUAD>();
                    CPalette* dstPalette = dst->m_pPalette;

                    // The expected picture, pixel by pixel, with the padding untouched.
                    Dib expected = MakeDib(7, 5, dk.bitCount, dk.greenBits);
                    // Copying the whole buffer first means that clipped pixels, keyed pixels and
                    // row padding must come out unchanged.
                    std::memcpy(expected->m_pBits, dst->m_pBits, kel::test::Bits(*dst).size());
                    for (int sy = 0; sy < 3; ++sy) {
                        for (int sx = 0; sx < 4; ++sx) {
                            const int dx = route.x + sx;
                            const int dy = route.y + sy;
                            if (dx < 0 || dy < 0 || dx >= 7 || dy >= 5) {
                                continue;
                            }
                            // This must run before the copy, because the old pixel is read from
                            // dst itself.
                            const auto v =
                                Expected(dk.bitCount, dk.greenBits == 6, sk.bitCount,
                                         PixelAt(*src, sx, sy), colors, PixelAt(*dst, dx, dy), key);
                            std::memcpy(PixelAt(*expected, dx, dy), v.data(), v.size());
                        }
                    }

                    // The rectangle 0, 0, -1, -1 is expected to take the whole source, so both
                    // calls share one expected picture.
                    if (route.path == Path::kTransfer) {
                        dst->TransferRect(src.get(), route.x, route.y, RECT{0, 0, -1, -1}, key);
                    } else {
                        dst->Paste(src.get(), route.x, route.y, key);
                    }
                    kel::test::ExpectNoLocks();
                    EXPECT_EQ(kel::test::Bits(*dst), kel::test::Bits(*expected));

                    // An 8-bit source hands over its colour table even when the paste is clipped
                    // or a key is set; other sources leave the table alone.
                    if (dk.bitCount == 8) {
                        const bool copied = sk.bitCount == 8;
                        const auto now = kel::test::Colors(*dst);
                        EXPECT_EQ(std::memcmp(now.data(), copied ? colors.data() : dstColors.data(),
                                              1024),
                                  0)
                            << "colour table";
                        if (!copied || route.path != Path::kWholePaste) {
                            EXPECT_EQ(dst->m_pPalette, dstPalette) << "palette object kept";
                        }
                    }
                }
            }
        }
    }
}

TEST_F(DibCopy, IndexToSixteenPacksByTheDestinationLayout) {
    struct Case {
        int greenBits;
        RGBQUAD color;
        WORD value;
    };
    // 128 is cut to 32 in six green bits and to 16 in five. In the last row 0x1F, 0x07 and 0xF8
    // lose their low bits and become 3, 1 and 31, and the reserved 0xFF must not reach the result.
    const Case cases[] = {
        {6, {0, 128, 255, 0}, (31 << 11) | (32 << 5)},
        {5, {0, 128, 255, 0}, (31 << 10) | (16 << 5)},
        {6, {255, 255, 255, 0}, 0xFFFF},
        {5, {255, 255, 255, 0}, 0x7FFF},
        {6, {0x1F, 0x07, 0xF8, 0xFF}, (31 << 11) | (1 << 5) | 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "green bits " << c.greenBits << ", value " << c.value);
        // 8 x 2, the whole source: all sixteen pixels arrive.
        Dib src = MakeDib(8, 2, 8);
        std::vector<RGBQUAD> colors(256, RGBQUAD{0, 0, 0, 0});
        colors[9] = c.color;
        kel::test::SetColors(*src, colors);
        std::memset(src->m_pBits, 9, 16);
        Dib dst = MakeDib(8, 2, 16, c.greenBits);
        dst->Paste(src.get(), 0, 0, 0);
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 8; ++col) {
                WORD v;
                std::memcpy(&v, PixelAt(*dst, col, row), 2);
                EXPECT_EQ(v, c.value) << col << ", " << row;
            }
        }
    }
}

TEST_F(DibCopy, EightToEightPaletteObjects) {
    Dib src = MakeDib(4, 4, 8);
    const std::vector<RGBQUAD> colors = SourceColors();
    kel::test::SetColors(*src, colors);
    const int objects = platform::win32::LiveGdiObjects();

    // Whole image: the owned palette is replaced by one made from the source's colours.
    Dib dst = MakeDib(4, 4, 8);
    dst->Paste(src.get(), 0, 0, 0);
    ASSERT_NE(dst->m_pPalette, nullptr);
    EXPECT_EQ(dst->m_bOwnPalette, 1);
    PALETTEENTRY e[256];
    ASSERT_EQ(dst->m_pPalette->GetPaletteEntries(0, 256, e), 256u);
    EXPECT_EQ(e[100].peRed, colors[100].rgbRed);
    EXPECT_EQ(e[100].peBlue, colors[100].rgbBlue);
    EXPECT_EQ(platform::win32::LiveGdiObjects(), objects + 2) << "the old palette was deleted";

    // A palette the image does not own is left alone.
    CPalette* borrowed = dst->m_pPalette;
    // From here no image will delete this palette; the test does so below, or the object count in
    // TearDown would not balance.
    dst->m_bOwnPalette = 0;
    dst->Paste(src.get(), 0, 0, 0);
    EXPECT_NE(dst->m_pPalette, borrowed);
    EXPECT_EQ(dst->m_bOwnPalette, 1);
    EXPECT_EQ(borrowed->GetEntryCount(), 256) << "still alive";
    delete borrowed;

    // With the shared palette on, the image takes it without owning it.
    CPalette shared;
    g_bSharedPalette = 1;
    g_pSharedPalette = &shared;
    // The palette dst owned until now has to be deleted by this paste, as nothing else here holds
    // it.
    dst->Paste(src.get(), 0, 0, 0);
    EXPECT_EQ(dst->m_pPalette, &shared);
    EXPECT_EQ(dst->m_bOwnPalette, 0);
    g_bSharedPalette = 0;
    g_pSharedPalette = nullptr;
    // dst is declared before shared and is destroyed after it, so the pointer must be cleared
    // while shared still exists.
    dst->m_pPalette = nullptr;

    // The transfer replaces the colour table only.
    Dib other = MakeDib(4, 4, 8);
    CPalette* before = other->m_pPalette;
    other->TransferRect(src.get(), 0, 0, RECT{0, 0, -1, -1}, 0);
    EXPECT_EQ(other->m_pPalette, before);
    ASSERT_EQ(other->m_pPalette->GetPaletteEntries(0, 256, e), 256u);
    // Entry 249 of the source's colours has red 249 * 11 mod 256 = 179, so 255 can only be the
    // default.
    EXPECT_EQ(e[249].peRed, 255) << "the default colours are still there";
    const auto table = kel::test::Colors(*other);
    EXPECT_EQ(std::memcmp(table.data(), colors.data(), 1024), 0);
}

// 24 to 8 has no conversion. A null image and one that was never created are tried on both copy
// paths, the latter as source and as destination.
TEST_F(DibCopy, UnconvertedPairsAndMissingImagesChangeNothing) {
    Dib dst = MakeDib(4, 4, 8);
    Dib src = MakeDib(4, 4, 24);
    kel::test::FillPattern(*dst, 1);
    kel::test::FillPattern(*src, 2);
    const auto bits = kel::test::Bits(*dst);
    const auto colors = kel::test::Colors(*dst);
    CPalette* palette = dst->m_pPalette;
    dst->Paste(src.get(), 0, 0, 0);
    dst->Paste(nullptr, 0, 0, 0);
    dst->TransferRect(nullptr, 0, 0, RECT{0, 0, -1, -1}, 0);
    Dib empty(new CDib);
    dst->Paste(empty.get(), 0, 0, 0);
    dst->TransferRect(empty.get(), 0, 0, RECT{0, 0, -1, -1}, 0);
    empty->Paste(dst.get(), 0, 0, 0);
    empty->TransferRect(dst.get(), 0, 0, RECT{0, 0, -1, -1}, 0);
    EXPECT_EQ(kel::test::Bits(*dst), bits);
    EXPECT_EQ(std::memcmp(kel::test::Colors(*dst).data(), colors.data(), 1024), 0);
    EXPECT_EQ(dst->m_pPalette, palette);
    EXPECT_EQ(empty->GetBitCount(), 0);
}

// Fails the header locks one at a time on both copy paths and accepts two outcomes: the
// destination as created, all zero, or the full copy.
TEST_F(DibCopy, HeaderLockFailuresUnlockWhatWasLocked) {
    Dib src = MakeDib(4, 4, 32);
    kel::test::FillPattern(*src, 3);
    // At (1, 3) the source reaches past the bottom: the clipped path, unless a failed
    // lock misreports a size.
    for (const int y : {2, 3}) {
        Dib done = MakeDib(6, 6, 32);
        done->Paste(src.get(), 1, y, 0);
        const auto full = kel::test::Bits(*done);
        const auto blank = std::vector<std::uint8_t>(full.size(), 0);
        // When a path takes no more locks than skip, nothing fails and the copy goes through.
        for (int skip = 0; skip < 6; ++skip) {
            SCOPED_TRACE(testing::Message() << "y " << y << ", lock " << skip << " fails");
            for (const bool transfer : {false, true}) {
                Dib dst = MakeDib(6, 6, 32);
                // Planned after MakeDib, since Create locks the header block too and would use up
                // the count.
                platform::fault::PlanAfter("GlobalLock", skip, 0);
                if (transfer) {
                    dst->TransferRect(src.get(), 1, y, RECT{0, 0, -1, -1}, 0);
                } else {
                    dst->Paste(src.get(), 1, y, 0);
                }
                // A plan that was not reached must be cleared here, because Bits below locks the
                // header block through HeaderBytes.
                platform::fault::Reset();
                kel::test::ExpectNoLocks();
                const auto after = kel::test::Bits(*dst);
                EXPECT_TRUE(after == blank || after == full) << "a copy is whole or not at all";
            }
        }
    }
}

}  // namespace
