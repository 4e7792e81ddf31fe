/*
 * Puts a leak check round each image test and gives the tests an owning holder and helpers for an
 * image's header, colours and pixels. SetUp records the live counts and TearDown compares them, so
 * a test must release what it makes. The readers build on HeaderBytes, which locks the header
 * block, copies it and unlocks it. They therefore need a created image and a working GlobalLock,
 * so clear planned faults before using them.
 */
#include "image_fixture.h"

#include <cstring>

#include "win32/gdi.h"
#include "win32/memory.h"

namespace kel::test {

void ImageTest::SetUp() {
    HeadlessTest::SetUp();
    blocks_ = platform::win32::LiveGlobalBlocks();
    objects_ = platform::win32::LiveGdiObjects();
    contexts_ = platform::win32::LiveDeviceContexts();
    images_ = g_nDibCount;
}

void ImageTest::TearDown() {
    ExpectNoLocks();
    EXPECT_EQ(platform::win32::LiveGlobalBlocks(), blocks_) << "header blocks leaked";
    EXPECT_EQ(platform::win32::LiveGdiObjects(), objects_) << "bitmaps or palettes leaked";
    EXPECT_EQ(platform::win32::LiveDeviceContexts(), contexts_) << "device contexts leaked";
    EXPECT_EQ(g_nDibCount, images_);
    HeadlessTest::TearDown();
}

void DibDeleter::operator()(CDib* dib) const {
    dib->Destroy();
    delete dib;
}

Dib MakeDib(int width, int height, int bitCount, int greenBits) {
    Dib dib(new CDib);
    // A failed Create is reported but the empty image is still returned; tests that go on to its
    // pixels rely on success.
    EXPECT_EQ(dib->Create(width, height, bitCount, greenBits), 1);
    return dib;
}

void ExpectNoLocks() {
    EXPECT_EQ(platform::win32::TotalGlobalLocks(), 0) << "a header block was left locked";
}

std::vector<std::uint8_t> HeaderBytes(const CDib& dib) {
    const SIZE_T size = GlobalSize(dib.m_hInfo);
    const auto* p = static_cast<const std::uint8_t*>(GlobalLock(dib.m_hInfo));
    std::vector<std::uint8_t> bytes(p, p + size);
    GlobalUnlock(dib.m_hInfo);
    return bytes;
}

BITMAPINFOHEADER Header(const CDib& dib) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, HeaderBytes(dib).data(), sizeof h);
    return h;
}

std::vector<RGBQUAD> Colors(const CDib& dib) {
    const auto bytes = HeaderBytes(dib);
    EXPECT_EQ(bytes.size(), 1064u) << "only an 8-bit image has a colour table";
    std::vector<RGBQUAD> colors(256);
    if (bytes.size() >= 1064) {
        std::memcpy(colors.data(), bytes.data() + 40, 1024);
    }
    return colors;
}

// Needs an 8-bit image. It changes the table in the header only, not the palette object.
void SetColors(CDib& dib, const std::vector<RGBQUAD>& colors) {
    auto* p = static_cast<std::uint8_t*>(GlobalLock(dib.m_hInfo));
    std::memcpy(p + 40, colors.data(), 1024);
    GlobalUnlock(dib.m_hInfo);
}

int Stride(const CDib& dib) {
    const BITMAPINFOHEADER h = Header(dib);
    const int rowBytes = h.biWidth * (h.biBitCount / 8);
    // Rounds up to a multiple of 4: 15 becomes 16 and 12 stays 12.
    return (rowBytes + 3) / 4 * 4;
}

// Rows are stored bottom up, so row 0 is the last in memory. In a 7 x 5 image at 24 bits the
// stride is 24, and column 2 of row 0 lies at 4 * 24 + 2 * 3 = 102.
std::uint8_t* PixelAt(CDib& dib, int column, int row) {
    const BITMAPINFOHEADER h = Header(dib);
    return dib.m_pBits + static_cast<std::ptrdiff_t>(h.biHeight - 1 - row) * Stride(dib) +
           column * (h.biBitCount / 8);
}

std::vector<std::uint8_t> Bits(const CDib& dib) {
    const BITMAPINFOHEADER h = Header(dib);
    return std::vector<std::uint8_t>(dib.m_pBits, dib.m_pBits + Stride(dib) * h.biHeight);
}

void FillPattern(CDib& dib, int seed) {
    const BITMAPINFOHEADER h = Header(dib);
    const int bytes = h.biBitCount / 8;
    int n = 0;
    for (int row = 0; row < h.biHeight; ++row) {
        for (int col = 0; col < h.biWidth; ++col, ++n) {
            std::uint8_t* p = PixelAt(dib, col, row);
            for (int k = 0; k < bytes; ++k) {
                // n counts pixels row by row from the top left, so at 8 bits seed 0 gives the
                // indexes 0, 1, 2 and so on, wrapping at 256. Padding is not written.
                p[k] = bytes == 1 ? static_cast<std::uint8_t>(n + seed)
                                  : static_cast<std::uint8_t>(n * 37 + k * 101 + seed * 13 + 1);
            }
        }
    }
}

}  // namespace kel::test
