// Device contexts, DIB sections, objects and palettes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "afx/afxwin.h"
#include "fault/fault.h"
#include "support/headless_test.h"
#include "win32/gdi.h"

namespace {

using platform::win32::LiveDeviceContexts;
using platform::win32::LiveGdiObjects;

// Compares the live object and context counts after each test with those before it, so a handle
// left behind fails the test. Handles must be freed in the test body or by destructors that run
// before TearDown.
class GdiTest : public kel::test::HeadlessTest {
  protected:
    void SetUp() override {
        // The base set-up runs first, so the counts include whatever it leaves alive.
        HeadlessTest::SetUp();
        objects_ = LiveGdiObjects();
        contexts_ = LiveDeviceContexts();
    }
    void TearDown() override {
        EXPECT_EQ(LiveGdiObjects(), objects_) << "GDI objects leaked";
        EXPECT_EQ(LiveDeviceContexts(), contexts_) << "device contexts leaked";
        // Screen depth and size outlive a single context, so a test's changes are undone here;
        // other tests expect 32 bits at their start.
        platform::win32::SetScreenBitsPerPixel(32);
        platform::win32::SetScreenSize(0, 0);
        HeadlessTest::TearDown();
    }

  private:
    int objects_ = 0;
    int contexts_ = 0;
};

// A BITMAPINFO with room for masks or a 256-entry colour table.
struct Info {
    // `extra` must directly follow the header, because get() presents the whole struct as one
    // BITMAPINFO. With BI_BITFIELDS its first three entries are the red, green and blue masks.
    BITMAPINFOHEADER header{};
    DWORD extra[256]{};
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// Everything not set here stays zero, so the colour table is black until a test fills it. A
// positive height makes the image bottom-up, a negative one top-down.
Info MakeInfo(int width, int height, int bits, DWORD compression = BI_RGB) {
    Info info;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = compression;
    return info;
}

TEST_F(GdiTest, ScreenContextReportsTheDisplay) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(LiveDeviceContexts(), 1);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);  // the headless desktop
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 768);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);

    // The context was obtained before this change and still reports the new values, so
    // GetDeviceCaps must read the screen's present state, not a copy from GetDC.
    platform::win32::SetScreenBitsPerPixel(8);
    platform::win32::SetScreenSize(640, 480);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 480);
    EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);

    // A screen context has no pixels of its own.
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(1, 2, 3)), CLR_INVALID);

    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0) << "released twice";
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0) << "a released context is gone";
}

TEST_F(GdiTest, MemoryContextEndsOnlyWithDeleteDC) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    ASSERT_NE(mem, nullptr);
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 32);
    // ReleaseDC refuses a context from CreateCompatibleDC and leaves it alive, which is why the
    // first DeleteDC still succeeds.
    EXPECT_EQ(ReleaseDC(nullptr, mem), 0);
    EXPECT_EQ(DeleteDC(mem), TRUE);
    EXPECT_EQ(DeleteDC(mem), FALSE);
    EXPECT_EQ(CreateCompatibleDC(mem), nullptr) << "compatible with a deleted context";
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiTest, DibSectionStrideAndZeroedBits) {
    struct Case {
        int width;
        int bits;
        int stride;
    };
    // Rows are padded to a multiple of 4 bytes: 33 pixels at 1 bit need 5 bytes and take 8; 5
    // pixels at 24 bits need 15 and take 16.
    const Case cases[] = {{9, 1, 4},  {33, 1, 8},  {3, 4, 4},  {9, 4, 8},  {5, 8, 8},
                          {3, 16, 8}, {5, 24, 16}, {1, 24, 4}, {3, 32, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
        Info info = MakeInfo(c.width, 3, c.bits);
        // At 8 bits SetPixel stores the index of the nearest entry. White at index 1 gives a
        // non-zero byte, which the check on the top row needs.
        info.extra[1] = 0x00FFFFFF;  // white at index 1, black elsewhere
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP bmp = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bmp, nullptr);
        ASSERT_NE(bits, nullptr);
        EXPECT_EQ(LiveGdiObjects(), 1);
        // Every byte of stride x height is there (the sanitizers check the bound) and zero.
        std::vector<unsigned char> zero(static_cast<size_t>(c.stride) * 3, 0);
        EXPECT_EQ(std::memcmp(bits, zero.data(), zero.size()), 0);
        // Drawing into the last pixel of the top row shows where rows end.
        HDC mem = CreateCompatibleDC(nullptr);
        SelectObject(mem, bmp);
        // Below 8 bits, pixels share a byte and have no address of their own.
        if (c.bits >= 8) {
            SetPixel(mem, c.width - 1, 0, RGB(255, 255, 255));
            // The top of three bottom-up rows is the last in memory. For width 5 at 24 bits it
            // starts at byte 32 and its last pixel at 32 + 12 = 44.
            const auto* top = static_cast<unsigned char*>(bits) + 2 * c.stride;  // bottom-up
            EXPECT_NE(top[(c.width - 1) * c.bits / 8], 0);
        }
        // The context goes first, since DeleteObject refuses a bitmap that is still selected.
        DeleteDC(mem);
        EXPECT_EQ(DeleteObject(bmp), TRUE);
        EXPECT_EQ(DeleteObject(bmp), FALSE) << "deleted twice";
    }
}

TEST_F(GdiTest, DibSectionRefusals) {
    struct Case {
        const char* what;
        Info info;
    };
    Info shortHeader = MakeInfo(4, 4, 8);
    shortHeader.header.biSize = 12;
    Info maskHoles = MakeInfo(4, 4, 16, BI_BITFIELDS);
    // The set bits of 0xF0F0 are not adjacent. The other two masks are unbroken and none overlap,
    // so the gap alone must cause the refusal.
    maskHoles.extra[0] = 0xF0F0;
    maskHoles.extra[1] = 0x0F00;
    maskHoles.extra[2] = 0x000F;
    // The size cases need arithmetic wider than 32 bits: 0x20000000 pixels at 4 bytes give a
    // stride of 2^31, and two such rows 2^32. Likewise 65536 rows of 65536 bytes make 2^32, which
    // would wrap to 0 and look like a small image.
    const Case cases[] = {
        {"width 0", MakeInfo(0, 4, 8)},
        {"negative width", MakeInfo(-4, 4, 8)},
        {"height 0", MakeInfo(4, 0, 8)},
        {"2 bits", MakeInfo(4, 4, 2)},
        {"bit fields at 8 bits", MakeInfo(4, 4, 8, BI_BITFIELDS)},
        {"run-length", MakeInfo(4, 4, 8, BI_RLE8)},
        {"masks with holes", maskHoles},
        {"short header", shortHeader},
        {"stride x height past 2^31", MakeInfo(0x20000000, 2, 32)},
        {"stride overflowing 32 bits", MakeInfo(0x7FFFFFFF, 1, 32)},
        {"top-down past 2^31", MakeInfo(65536, -65536, 8)},
    };
    for (const Case& c : cases) {
        // Starts non-null, so the null check proves that the refused call cleared it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, c.info.get(), DIB_RGB_COLORS, &bits, nullptr, 0),
                  nullptr)
            << c.what;
        EXPECT_EQ(bits, nullptr) << c.what;
    }
    Info ok = MakeInfo(4, 4, 8);
    EXPECT_EQ(CreateDIBSection(nullptr, ok.get(), 7, nullptr, nullptr, 0), nullptr)
        << "unknown colour usage";
    // The arguments are valid from here on, so the failure comes from the plan alone. One call
    // uses it up and the next succeeds.
    platform::fault::Plan("CreateDIBSection", 0);
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, ok.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    HBITMAP bmp = CreateDIBSection(nullptr, ok.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    EXPECT_NE(bmp, nullptr) << "one failure was planned";
    DeleteObject(bmp);
}

TEST_F(GdiTest, SelectedBitmapStaysUntilDeselected) {
    Info info = MakeInfo(2, 2, 32);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HDC other = CreateCompatibleDC(screen);
    EXPECT_EQ(SelectObject(screen, bmp), nullptr) << "bitmaps go into memory contexts only";
    // SelectObject returns the object it displaces. It is kept because selecting it again is what
    // releases `bmp` below.
    HGDIOBJ stock = SelectObject(mem, bmp);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(SelectObject(other, bmp), nullptr) << "one context at a time";
    EXPECT_EQ(DeleteObject(bmp), FALSE) << "still selected";
    EXPECT_EQ(SetPixel(mem, 1, 0, RGB(10, 20, 30)), RGB(10, 20, 30));
    // Pixel (1, 0) of a bottom-up 2 x 2 image is in the second stored row, at 1 * 2 + 1 = 3. The
    // DIB keeps red in the higher byte, whereas a COLORREF keeps it in the lowest.
    EXPECT_EQ(static_cast<DWORD*>(bits)[3], 0x000A141Eu) << "top row is last in memory";
    EXPECT_EQ(SelectObject(mem, stock), bmp);
    EXPECT_EQ(GetPixel(mem, 0, 0), CLR_INVALID) << "the stock bitmap has no pixels";
    EXPECT_EQ(DeleteObject(bmp), TRUE);
    // Deleting a context frees the bitmap it held for deletion.
    bmp = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(other, bmp);
    DeleteDC(other);
    EXPECT_EQ(DeleteObject(bmp), TRUE);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

// Builds the palette inside `storage`, which must outlive the returned pointer and not be resized
// meanwhile. Entry i is red i, green 2i, blue 255 - i, with flags 4 when i is odd; entry 10 is 10,
// 20, 245. Green wraps past 127, so entry 200 has 144.
LOGPALETTE* MakeLogPalette(std::vector<unsigned char>& storage, int count) {
    storage.assign(8 + 4 * static_cast<size_t>(count), 0);
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(count);
    PALETTEENTRY* e = lp->palPalEntry;
    for (int i = 0; i < count; ++i) {
        e[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(2 * i),
                            static_cast<BYTE>(255 - i), static_cast<BYTE>(i % 2 ? 4 : 0)};
    }
    return lp;
}

TEST_F(GdiTest, PaletteEntriesAndFailures) {
    std::vector<unsigned char> storage;
    LOGPALETTE* lp = MakeLogPalette(storage, 16);
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    // Without an output array the call returns the number of entries.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 16u);
    PALETTEENTRY out[16]{};
    // Only entries 10 to 15 exist from the start asked for, hence six. out[1] is entry 11, which
    // is odd and so carries flags 4.
    EXPECT_EQ(GetPaletteEntries(pal, 10, 16, out), 6u) << "cut at the palette's end";
    EXPECT_EQ(out[0].peRed, 10);
    EXPECT_EQ(out[0].peGreen, 20);
    EXPECT_EQ(out[0].peBlue, 245);
    EXPECT_EQ(out[1].peFlags, 4);
    EXPECT_EQ(GetPaletteEntries(pal, 16, 1, out), 0u);
    EXPECT_EQ(DeleteObject(pal), TRUE);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 0u) << "deleted";

    // Each bad field is put right before the next is tried, so every refusal has a single cause.
    lp->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(lp), nullptr);
    lp->palVersion = 0x300;
    lp->palNumEntries = 0;
    EXPECT_EQ(CreatePalette(lp), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    lp->palNumEntries = 16;
    platform::fault::Plan("GdiCreatePalette", 0);
    platform::fault::Plan("CreatePalette", 0);  // DirectDraw's fault is not GDI's
    EXPECT_EQ(CreatePalette(lp), nullptr);
    pal = CreatePalette(lp);
    EXPECT_NE(pal, nullptr);
    DeleteObject(pal);
}

TEST_F(GdiTest, SelectAndRealizePalette) {
    std::vector<unsigned char> storage;
    HPALETTE pal = CreatePalette(MakeLogPalette(storage, 256));
    HDC dc = GetDC(nullptr);
    HPALETTE stock = SelectPalette(dc, pal, FALSE);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(GetPaletteEntries(stock, 0, 0, nullptr), 20u) << "the static colours";
    EXPECT_EQ(RealizePalette(dc), 0u) << "not a palette device at 32 bits";
    platform::win32::SetScreenBitsPerPixel(8);
    // The result is the number of entries realized, so it tells which palette is selected: 256 for
    // `pal`, 20 for the stock one.
    EXPECT_EQ(RealizePalette(dc), 256u);
    EXPECT_EQ(SelectPalette(dc, stock, FALSE), pal);
    // Selected again so that the deletion meets a palette in use. Unlike a selected bitmap, it can
    // be deleted.
    SelectPalette(dc, pal, FALSE);
    // Deleting a selected palette puts the context back on the default one.
    EXPECT_EQ(DeleteObject(pal), TRUE);
    EXPECT_EQ(RealizePalette(dc), 20u);
    EXPECT_EQ(DeleteObject(stock), TRUE) << "stock objects survive deletion";
    EXPECT_EQ(GetPaletteEntries(stock, 0, 0, nullptr), 20u);
    ReleaseDC(nullptr, dc);
}

TEST_F(GdiTest, FrameworkPaletteAndContext) {
    std::vector<unsigned char> storage;
    LOGPALETTE* lp = MakeLogPalette(storage, 4);
    {
        // The scope ends before the count is checked, so the destructor's work shows in it.
        CPalette palette;
        platform::fault::Plan("GdiCreatePalette", 0);
        EXPECT_EQ(palette.CreatePalette(lp), FALSE);
        EXPECT_EQ(palette.m_hObject, nullptr);
        EXPECT_EQ(palette.GetEntryCount(), 0);
        EXPECT_EQ(palette.CreatePalette(lp), TRUE);
        EXPECT_EQ(palette.GetEntryCount(), 4);
        PALETTEENTRY e[4]{};
        // Reading starts at entry 1, so e[2] is entry 3, with green 2 * 3 = 6.
        EXPECT_EQ(palette.GetPaletteEntries(1, 3, e), 3u);
        EXPECT_EQ(e[2].peGreen, 6);
        // A second creation ends the first GDI palette.
        EXPECT_EQ(palette.CreatePalette(lp), TRUE);
        EXPECT_EQ(LiveGdiObjects(), 1);
    }
    EXPECT_EQ(LiveGdiObjects(), 0) << "the destructor deletes the palette";

    {
        CDC dc;
        // With no context attached there is nothing to delete, and the call says so.
        EXPECT_EQ(dc.DeleteDC(), FALSE);
        ASSERT_EQ(dc.CreateCompatibleDC(nullptr), TRUE);
        EXPECT_EQ(dc.GetDeviceCaps(BITSPIXEL), 32);
        EXPECT_EQ(dc.GetDeviceCaps(PLANES), 1);
        EXPECT_EQ(LiveDeviceContexts(), 1);
    }
    EXPECT_EQ(LiveDeviceContexts(), 0) << "the destructor deletes its own context";
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    EXPECT_EQ(dc.DeleteDC(), TRUE);
    // The handle is cleared, so the destructor finds no context to delete a second time.
    EXPECT_EQ(dc.m_hDC, nullptr);
}

}  // namespace
