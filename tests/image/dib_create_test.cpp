// CDib's creation, header block, release and the module-wide data.
#include <cstring>

#include "fault/fault.h"
#include "image_fixture.h"
#include "win32/gdi.h"
#include "win32/memory.h"

namespace {

using kel::test::Dib;
using kel::test::Header;
using kel::test::HeaderBytes;
using kel::test::MakeDib;

class DibCreate : public kel::test::ImageTest {};

// A 16-bit header block carries three masks after its 40 bytes, red at 40, green at 44 and blue at
// 48. A 40-byte block has none, so call this only for 16-bit images.
DWORD MaskAt(const std::vector<std::uint8_t>& header, int i) {
    DWORD m;
    std::memcpy(&m, header.data() + 40 + 4 * i, 4);
    return m;
}

// The block size follows the depth: 40 bytes plus 256 colours of 4 bytes is 1064, 40 plus three
// masks is 52, and 24 and 32 bits have the bare 40.
TEST_F(DibCreate, HeaderBlockFollowsTheBitCount) {
    struct Case {
        int bitCount;
        int greenBits;
        int bits;        // biBitCount
        size_t size;     // header block
        int greenAfter;  // m_nGreenBits
        DWORD masks[3];
    };
    // The bit count asked for is not always the one given: 0 becomes 8, 1 becomes 24, and 16 with
    // no green bits becomes 32. At 16 bits only 6 selects the 5-6-5 masks; green bits 1 gets the
    // 5-5-5 masks although the field keeps the 1.
    const Case cases[] = {
        {0, 0, 8, 1064, 0, {}},
        {8, 6, 8, 1064, 0, {}},
        {1, 0, 24, 40, 0, {}},
        {24, 0, 24, 40, 0, {}},
        {32, 0, 32, 40, 0, {}},
        {16, 0, 32, 40, 0, {}},
        {16, 6, 16, 52, 6, {0xF800, 0x07E0, 0x001F}},
        {16, 5, 16, 52, 5, {0x7C00, 0x03E0, 0x001F}},
        {16, 1, 16, 52, 1, {0x7C00, 0x03E0, 0x001F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bit count " << c.bitCount << ", green " << c.greenBits);
        Dib dib = MakeDib(7, 3, c.bitCount, c.greenBits);
        ASSERT_NE(dib->m_hInfo, nullptr);
        EXPECT_EQ(GlobalSize(dib->m_hInfo), c.size);
        EXPECT_EQ(dib->GetBitCount(), c.bits);
        EXPECT_EQ(dib->GetWidth(), 7);
        EXPECT_EQ(dib->GetHeight(), 3);
        EXPECT_EQ(dib->m_nGreenBits, c.greenAfter);
        const auto bytes = HeaderBytes(*dib);
        const BITMAPINFOHEADER h = Header(*dib);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 7);
        EXPECT_EQ(h.biHeight, 3);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bits);
        EXPECT_EQ(h.biCompression, c.bits == 16 ? BI_BITFIELDS : BI_RGB);
        EXPECT_EQ(h.biSizeImage, 0u);
        EXPECT_EQ(h.biXPelsPerMeter, 3410);
        EXPECT_EQ(h.biYPelsPerMeter, 3410);
        EXPECT_EQ(h.biClrUsed, 0u);
        EXPECT_EQ(h.biClrImportant, 0u);
        if (c.bits == 16) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(MaskAt(bytes, i), c.masks[i]) << "mask " << i;
            }
        }
        EXPECT_NE(dib->m_hBitmap, nullptr);
        EXPECT_EQ(dib->m_pPalette != nullptr, c.bits == 8) << "a palette only at 8 bits";
        kel::test::ExpectNoLocks();
    }
}

// Rows are padded to a multiple of 4 bytes: width 5 at 24 bits is 15 bytes and takes 16, width 1
// at 8 bits takes 4, and width 4 at 24 bits is 12 and needs no padding.
TEST_F(DibCreate, RowsAreStridedAndCleared) {
    struct Case {
        int width;
        int bitCount;
        int greenBits;
        int stride;
    };
    const Case cases[] = {{10, 0, 0, 12}, {5, 24, 0, 16}, {3, 16, 6, 8}, {1, 16, 5, 4},
                          {3, 32, 0, 12}, {1, 8, 0, 4},   {4, 24, 0, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, width " << c.width);
        Dib dib = MakeDib(c.width, 10, c.bitCount, c.greenBits);
        EXPECT_EQ(kel::test::Stride(*dib), c.stride);
        // Leave garbage, create again: the new bits are cleared, all stride x height of them.
        std::memset(dib->m_pBits, 0xAB, static_cast<size_t>(c.stride) * 10);
        ASSERT_EQ(dib->Create(c.width, 10, c.bitCount, c.greenBits), 1);
        const auto bits = kel::test::Bits(*dib);
        ASSERT_EQ(bits.size(), static_cast<size_t>(c.stride) * 10);
        EXPECT_EQ(std::count(bits.begin(), bits.end(), 0), static_cast<long>(bits.size()));
    }
}

// Twenty-two entries, 0 to 11 and 246 to 255, are listed; the other 234 are expected to be black
// with a reserved byte of 0.
TEST_F(DibCreate, DefaultColorTable) {
    struct Entry {
        int index;
        BYTE red, green, blue;
    };
    const Entry expected[] = {
        {0, 0, 0, 0},         {1, 128, 0, 0},       {2, 0, 128, 0},       {3, 128, 128, 0},
        {4, 0, 0, 128},       {5, 128, 0, 128},     {6, 0, 128, 128},     {7, 192, 192, 192},
        {8, 192, 220, 192},   {9, 166, 202, 240},   {10, 0, 28, 202},     {11, 138, 43, 0},
        {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128}, {249, 255, 0, 0},
        {250, 0, 255, 0},     {251, 255, 255, 0},   {252, 0, 0, 255},     {253, 255, 0, 255},
        {254, 0, 255, 255},   {255, 255, 255, 255},
    };
    Dib dib = MakeDib(10, 10, 0, 0);
    const auto colors = kel::test::Colors(*dib);
    std::vector<RGBQUAD> want(256, RGBQUAD{0, 0, 0, 0});
    for (const Entry& e : expected) {
        // The list is written red first while RGBQUAD holds blue first, so the order turns round
        // here.
        want[e.index] = RGBQUAD{e.blue, e.green, e.red, 0};
    }
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(std::memcmp(&colors[i], &want[i], 4), 0) << "entry " << i;
    }
    // The palette object holds the same colours, red-green-blue.
    ASSERT_NE(dib->m_pPalette, nullptr);
    EXPECT_EQ(dib->m_bOwnPalette, 1);
    PALETTEENTRY e[256];
    ASSERT_EQ(dib->m_pPalette->GetPaletteEntries(0, 256, e), 256u);
    EXPECT_EQ(e[9].peRed, 166);
    EXPECT_EQ(e[9].peBlue, 240);
    EXPECT_EQ(e[10].peBlue, 202);
}

// The first 16-bit creation with green bits fixes the layout for the life of the object:
// m_nGreenBits stays 6 when 5 is asked for later, through Free and through other depths.
TEST_F(DibCreate, SixteenBitLayoutIsKeptAcrossRecreation) {
    Dib dib = MakeDib(800, 600, 16, 6);
    ASSERT_EQ(dib->Create(800, 600, 16, 5), 1);
    EXPECT_EQ(dib->m_nGreenBits, 6);
    EXPECT_EQ(MaskAt(HeaderBytes(*dib), 0), 0xF800u);
    EXPECT_EQ(MaskAt(HeaderBytes(*dib), 1), 0x07E0u);
    // Through a freed state and another depth as well.
    dib->Free();
    ASSERT_EQ(dib->Create(4, 4, 24, 0), 1);
    ASSERT_EQ(dib->Create(4, 4, 16, 5), 1);
    EXPECT_EQ(MaskAt(HeaderBytes(*dib), 1), 0x07E0u);
    // Green bits 0 makes 32 bits whatever layout the image has.
    ASSERT_EQ(dib->Create(4, 4, 16, 0), 1);
    EXPECT_EQ(dib->GetBitCount(), 32);
    EXPECT_EQ(dib->m_nGreenBits, 6);

    Dib plain = MakeDib(640, 480, 16, 0);
    EXPECT_EQ(plain->GetBitCount(), 32);
    EXPECT_EQ(plain->m_nGreenBits, 0);
}

// A refused Create is not a no-op: it still releases the bitmap, header block and palette the
// image had. A caller that needs the old picture has to keep it elsewhere.
TEST_F(DibCreate, RefusedArgumentsLeaveTheImageEmpty) {
    struct Case {
        int width;
        int height;
        int bitCount;
        int greenBits;
    };
    // The last rows are about byte counts that do not fit in a signed 32-bit value. 0x40000000 x 2
    // at 8 bits is 0x80000000, one past the largest; 65536 x 4 x 32768 is 2 to the 33rd, which
    // wraps to 0 in 32 bits.
    const Case cases[] = {
        {4, 4, 2, 0},           {4, 4, 4, 0},          {4, 4, 15, 0},
        {4, 4, -8, 0},          {4, 4, 64, 0},         {0, 4, 8, 0},
        {4, 0, 8, 0},           {-4, 4, 24, 0},        {4, -4, 32, 0},
        {0x7FFFFFFF, 1, 32, 0}, {0x40000000, 2, 8, 0}, {65536, 32768, 32, 0},
        {0x7FFFFFFF, 2, 16, 6},
    };
    Dib dib = MakeDib(4, 4, 8);
    // Taken while dib holds a bitmap and a palette, hence the - 2 after each refusal.
    const int objects = platform::win32::LiveGdiObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bitCount);
        ASSERT_EQ(dib->Create(4, 4, 8, 0), 1);
        EXPECT_EQ(dib->Create(c.width, c.height, c.bitCount, c.greenBits), 0);
        EXPECT_EQ(dib->m_hInfo, nullptr);
        EXPECT_EQ(dib->m_hBitmap, nullptr);
        EXPECT_EQ(dib->m_pPalette, nullptr);
        EXPECT_EQ(dib->GetBitCount(), 0);
        EXPECT_EQ(dib->GetWidth(), 0);
        EXPECT_EQ(dib->GetHeight(), 0);
        EXPECT_EQ(platform::win32::LiveGdiObjects(), objects - 2) << "bitmap and palette gone";
    }
    // The last case asks for 16 bits with 6 green bits, so the layout must be stored only once the
    // size is accepted.
    EXPECT_EQ(dib->m_nGreenBits, 0) << "a refused call chooses no layout";
}

// Each platform call fails once while the image already holds a picture; the outcome has to match
// a refused argument, and the next Create must succeed.
TEST_F(DibCreate, PlatformFailuresLeaveTheImageEmpty) {
    for (const char* op : {"CreateDIBSection", "GlobalAlloc", "GlobalLock"}) {
        SCOPED_TRACE(op);
        Dib dib = MakeDib(8, 8, 0);
        const int blocks = platform::win32::LiveGlobalBlocks();
        platform::fault::Plan(op, 0);
        EXPECT_EQ(dib->Create(8, 8, 0, 0), 0);
        EXPECT_EQ(dib->m_hInfo, nullptr);
        EXPECT_EQ(dib->m_hBitmap, nullptr);
        EXPECT_EQ(dib->m_pPalette, nullptr) << "no palette is made";
        EXPECT_EQ(dib->GetBitCount(), 0);
        // blocks includes the old header block, which Create gives up; one less means that no
        // half-made block stays.
        EXPECT_EQ(platform::win32::LiveGlobalBlocks(), blocks - 1) << "the new block is freed";
        EXPECT_EQ(dib->Create(8, 8, 0, 0), 1) << "works again";
    }
}

// The image keeps a CPalette without a GDI handle and owns it, so code using the palette has to
// allow for a null m_hObject.
TEST_F(DibCreate, RefusedGdiPaletteDoesNotFailCreation) {
    platform::fault::Plan("GdiCreatePalette", 0);
    Dib dib = MakeDib(8, 8, 8);
    ASSERT_NE(dib->m_pPalette, nullptr);
    EXPECT_EQ(dib->m_pPalette->m_hObject, nullptr);
    EXPECT_EQ(dib->m_bOwnPalette, 1);
}

// Uses a bare CDib instead of the Dib holder to drive Free, Destroy and delete by hand. Destroy
// has to come before delete: it releases the resources and lowers g_nDibCount, which Free does not
// touch.
TEST_F(DibCreate, CountGreenTableAndRelease) {
    const int before = g_nDibCount;
    // Garbage first, so the values checked below must have been written by the constructor.
    std::fill(std::begin(g_aGreenTable), std::end(g_aGreenTable), WORD{0xBEEF});
    auto* dib = new CDib;
    EXPECT_EQ(g_nDibCount, before + 1);
    for (int i = 0; i < 64; ++i) {
        // i * 32 puts a six-bit green value above the five blue bits: entry 63 is 2016, or 0x07E0,
        // the 5-6-5 green mask.
        ASSERT_EQ(g_aGreenTable[i], i * 32) << i;
    }
    EXPECT_EQ(dib->m_bOwnPalette, 1);
    EXPECT_EQ(dib->m_nGreenBits, 0);
    EXPECT_EQ(dib->GetBitCount(), 0);
    EXPECT_EQ(dib->GetWidth(), 0);

    const int objects = platform::win32::LiveGdiObjects();
    const int blocks = platform::win32::LiveGlobalBlocks();
    ASSERT_EQ(dib->Create(8, 8, 0, 0), 1);
    EXPECT_EQ(platform::win32::LiveGdiObjects(), objects + 2);
    dib->Free();
    EXPECT_EQ(g_nDibCount, before + 1) << "a freed image is still counted";
    EXPECT_EQ(dib->GetBitCount(), 0);
    EXPECT_EQ(platform::win32::LiveGdiObjects(), objects);
    EXPECT_EQ(platform::win32::LiveGlobalBlocks(), blocks);
    ASSERT_EQ(dib->Create(8, 8, 24, 0), 1);
    dib->Destroy();
    delete dib;
    EXPECT_EQ(g_nDibCount, before);
    EXPECT_EQ(platform::win32::LiveGdiObjects(), objects);
    EXPECT_EQ(platform::win32::LiveGlobalBlocks(), blocks);

    // Never created: Destroy only takes it out of the count.
    dib = new CDib;
    dib->Destroy();
    delete dib;
    EXPECT_EQ(g_nDibCount, before);
}

// The platform's palette, installed as the shared screen palette by a donor image.
class SharedPalette : public kel::test::ImageTest {
  protected:
    // These globals outlive the test, so they are reset here even when an ASSERT ends the body
    // early. The base call must stay, since it does the leak checks.
    void TearDown() override {
        g_bSharedPalette = 0;
        g_pSharedPalette = nullptr;
        std::memset(g_aSharedColors, 0, sizeof g_aSharedColors);
        ImageTest::TearDown();
    }
};

// The donor is a 24-bit image with no palette of its own; its flags make it responsible for the
// shared one. Releasing it deletes the palette and clears both globals, while an 8-bit sharer only
// borrows the pointer.
TEST_F(SharedPalette, EightBitImagesShareItAndTheOwnerDeletesIt) {
    Dib donor = MakeDib(4, 4, 24);
    for (int i = 0; i < 256; ++i) {
        g_aSharedColors[i] = RGBQUAD{static_cast<BYTE>(i), 7, static_cast<BYTE>(255 - i), 0};
    }
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biBitCount = 8;
    // CreateDibPalette takes the colours from the bytes right behind the header, so header and
    // table are packed into one block.
    std::vector<std::uint8_t> block(40 + 1024);
    std::memcpy(block.data(), &header, 40);
    std::memcpy(block.data() + 40, g_aSharedColors, 1024);
    g_pSharedPalette = CreateDibPalette(reinterpret_cast<const BITMAPINFOHEADER*>(block.data()));
    g_bSharedPalette = 1;
    donor->m_bOwnPalette = 0;
    donor->m_bSharedPaletteOwner = 1;

    // The globals must be set before this call, because Create decides between the shared and the
    // default palette.
    Dib a = MakeDib(4, 4, 8);
    EXPECT_EQ(a->m_pPalette, g_pSharedPalette);
    EXPECT_EQ(a->m_bOwnPalette, 0);
    const auto colors = kel::test::Colors(*a);
    EXPECT_EQ(std::memcmp(colors.data(), g_aSharedColors, 1024), 0);
    // A sharer's release leaves the palette alone.
    a->Free();
    EXPECT_EQ(a->m_pPalette, g_pSharedPalette) << "a palette it does not own stays";
    a.reset();
    EXPECT_NE(g_pSharedPalette, nullptr);

    const int objects = platform::win32::LiveGdiObjects();
    donor.reset();
    EXPECT_EQ(g_pSharedPalette, nullptr);
    EXPECT_EQ(g_bSharedPalette, 0);
    // Its bitmap and the shared GDI palette.
    EXPECT_EQ(platform::win32::LiveGdiObjects(), objects - 2);
}

}  // namespace
