// Logical palettes from a header's colour table.
#include <cstring>

#include "fault/fault.h"
#include "image_fixture.h"
#include "win32/gdi.h"

namespace {

class DibPalette : public kel::test::ImageTest {};

// A header of the given bit count followed by 256 colour entries: blue i, green 2i, red 3i.
std::vector<std::uint8_t> HeaderBlock(int bits, DWORD clrUsed = 0) {
    // All 256 entries are written whatever the bit count, so a wrong count gives extra entries
    // instead of a read past the end.
    std::vector<std::uint8_t> block(40 + 1024, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 1;
    h.biHeight = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biClrUsed = clrUsed;
    std::memcpy(block.data(), &h, 40);
    for (int i = 0; i < 256; ++i) {
        // The casts wrap: entry 100 is blue 100, green 200 and red 300 - 256 = 44. The reserved
        // 0x77 would show up in peFlags if it were copied along.
        const RGBQUAD c{static_cast<BYTE>(i), static_cast<BYTE>(2 * i), static_cast<BYTE>(3 * i),
                        0x77};
        std::memcpy(block.data() + 40 + 4 * i, &c, 4);
    }
    return block;
}

// The pointer looks into the vector, so the block must outlive its use.
const BITMAPINFOHEADER* AsHeader(const std::vector<std::uint8_t>& block) {
    return reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
}

TEST_F(DibPalette, EntriesFlagsAndOrder) {
    struct Case {
        int bits;
        DWORD clrUsed;
        int entries;
    };
    // The count follows the bit depth alone; a biClrUsed of 16 does not shorten the 256 entries.
    const Case cases[] = {{8, 0, 256}, {8, 16, 256}, {4, 0, 16}, {1, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, biClrUsed " << c.clrUsed);
        const auto block = HeaderBlock(c.bits, c.clrUsed);
        EXPECT_EQ(DibColorCount(AsHeader(block)), c.entries);
        CPalette* palette = CreateDibPalette(AsHeader(block));
        ASSERT_NE(palette, nullptr);
        ASSERT_EQ(palette->GetEntryCount(), c.entries);
        std::vector<PALETTEENTRY> e(static_cast<size_t>(c.entries));
        palette->GetPaletteEntries(0, static_cast<UINT>(c.entries), e.data());
        for (int i = 0; i < c.entries; ++i) {
            EXPECT_EQ(e[i].peRed, static_cast<BYTE>(3 * i)) << i;
            EXPECT_EQ(e[i].peGreen, static_cast<BYTE>(2 * i)) << i;
            EXPECT_EQ(e[i].peBlue, static_cast<BYTE>(i)) << i;
            // The test is on the absolute index, not the distance from the end: with 16 entries,
            // 10 to 15 carry PC_NOCOLLAPSE, and with 2 none does.
            const bool static_place = i < 10 || i > 245;
            EXPECT_EQ(e[i].peFlags, static_place ? 0 : PC_NOCOLLAPSE) << i;
        }
        // The caller owns what CreateDibPalette returns.
        delete palette;
    }
}

TEST_F(DibPalette, NoTableNoPalette) {
    for (const int bits : {0, 2, 16, 24, 32}) {
        const auto block = HeaderBlock(bits);
        EXPECT_EQ(DibColorCount(AsHeader(block)), 0) << bits;
        EXPECT_EQ(CreateDibPalette(AsHeader(block)), nullptr) << bits;
    }
}

// The two failures look different to a caller: no memory gives null, a refused GDI call gives an
// object to be deleted as usual.
TEST_F(DibPalette, PlatformRefusals) {
    const auto block = HeaderBlock(8);
    platform::fault::Plan("LocalAlloc", 0);
    EXPECT_EQ(CreateDibPalette(AsHeader(block)), nullptr);
    // A refused GDI palette still gives an object, holding nothing.
    platform::fault::Plan("GdiCreatePalette", 0);
    CPalette* palette = CreateDibPalette(AsHeader(block));
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->m_hObject, nullptr);
    delete palette;
}

}  // namespace
