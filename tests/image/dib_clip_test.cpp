// Clipping of the rectangle transfer and of the paste, against a brute-force model: every
// source pixel inside the rectangle goes to its place, if that place is in the destination.
#include <climits>
#include <cstdint>
#include <cstring>

#include "image_fixture.h"

namespace {

using kel::test::Dib;
using kel::test::MakeDib;
using kel::test::PixelAt;

class DibClip : public kel::test::ImageTest {};

constexpr int kDW = 8;
constexpr int kDH = 6;
constexpr int kSW = 5;
constexpr int kSH = 4;

DWORD Pixel(CDib& dib, int col, int row) {
    DWORD v;
    std::memcpy(&v, PixelAt(dib, col, row), 4);
    return v;
}

// A source whose every pixel is distinct: (col + 1) | (row + 1) << 8.
Dib NumberedSource(int width, int height) {
    Dib src = MakeDib(width, height, 32);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const DWORD v = static_cast<DWORD>((col + 1) | ((row + 1) << 8));
            std::memcpy(PixelAt(*src, col, row), &v, 4);
        }
    }
    return src;
}

// The destination expected after a transfer: quick tests on the whole source first, then
// source pixel (sx, sy) of the rectangle to (x + sx - left, y + sy - top).
std::vector<DWORD> ModelTransfer(std::int64_t x, std::int64_t y, RECT r) {
    std::vector<DWORD> out(kDW * kDH, 0);
    if (x >= kDW || x + kSW < 0 || y >= kDH || y + kSH < 0) {
        return out;
    }
    const std::int64_t right = r.right == -1 ? kSW : r.right;
    const std::int64_t bottom = r.bottom == -1 ? kSH : r.bottom;
    for (std::int64_t sy = 0; sy < kSH; ++sy) {
        for (std::int64_t sx = 0; sx < kSW; ++sx) {
            if (sx < r.left || sx >= right || sy < r.top || sy >= bottom) {
                continue;
            }
            const std::int64_t dx = x + sx - r.left;
            const std::int64_t dy = y + sy - r.top;
            if (dx >= 0 && dy >= 0 && dx < kDW && dy < kDH) {
                out[dy * kDW + dx] = static_cast<DWORD>((sx + 1) | ((sy + 1) << 8));
            }
        }
    }
    return out;
}

std::vector<DWORD> Picture(CDib& dib) {
    std::vector<DWORD> out;
    for (int row = 0; row < kDH; ++row) {
        for (int col = 0; col < kDW; ++col) {
            out.push_back(Pixel(dib, col, row));
        }
    }
    return out;
}

TEST_F(DibClip, TransferMatchesTheModel) {
    struct Case {
        int x;
        int y;
        RECT rect;
    };
    const Case cases[] = {
        {0, 0, {0, 0, -1, -1}},
        {2, 1, {1, 1, 4, 3}},
        {-2, -1, {0, 0, -1, -1}},
        {-5, 0, {0, 0, -1, -1}},  // right edge just reaches column 0: nothing
        {-6, 0, {0, 0, -1, -1}},
        {kDW, 0, {0, 0, -1, -1}},
        {0, kDH, {0, 0, -1, -1}},
        {kDW - 1, kDH - 1, {0, 0, -1, -1}},
        {6, 4, {0, 0, -1, -1}},  // past the right and bottom edges
        {1, 1, {-3, -2, -1, -1}},
        {-2, -2, {-3, -2, 3, 2}},
        {-1, 0, {-10, 0, -1, -1}},  // rectangle starts before the source
        {3, 3, {0, 0, 100, 100}},
        {0, 0, {2, 0, 2, -1}},  // empty
        {0, 0, {4, 3, 1, 1}},   // inverted
        {0, 0, {-1, -1, -1, -1}},
        {0, 0, {6, 0, -1, -1}},  // starts past the source
        {0, 0, {0, 0, -2, -2}},
        {INT_MAX, INT_MAX, {0, 0, -1, -1}},
        {INT_MIN, INT_MIN, {0, 0, -1, -1}},
        {INT_MIN, 0, {INT_MIN, 0, -1, -1}},
        {-1, -1, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        {2, 2, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
        {2, 2, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}},
        {INT_MAX - 2, 0, {INT_MIN, 0, INT_MAX, -1}},
        {-3, -3, {INT_MAX, 0, INT_MIN, -1}},
    };
    Dib src = NumberedSource(kSW, kSH);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "at (" << c.x << ", " << c.y << ") rect (" << c.rect.left << ", "
                     << c.rect.top << ", " << c.rect.right << ", " << c.rect.bottom << ")");
        Dib dst = MakeDib(kDW, kDH, 32);
        dst->TransferRect(src.get(), c.x, c.y, c.rect, 0);
        kel::test::ExpectNoLocks();
        EXPECT_EQ(Picture(*dst), ModelTransfer(c.x, c.y, c.rect));
    }
}

TEST_F(DibClip, TransferLandmarks) {
    // Rectangle (-3, 0, -1, -1) at x = 10: source column 0 lands on column 13.
    Dib wide = MakeDib(20, 4, 32);
    Dib src = NumberedSource(kSW, kSH);
    wide->TransferRect(src.get(), 10, 0, RECT{-3, 0, -1, -1}, 0);
    EXPECT_EQ(Pixel(*wide, 13, 0), 0x101u);
    EXPECT_EQ(Pixel(*wide, 12, 0), 0u);

    // Position (-5, -5): source pixel (5, 5) lands on (0, 0); SW - 5 columns at most.
    Dib big = NumberedSource(9, 8);
    Dib dst = MakeDib(kDW, kDH, 32);
    dst->TransferRect(big.get(), -5, -5, RECT{0, 0, -1, -1}, 0);
    EXPECT_EQ(Pixel(*dst, 0, 0), 0x606u);
    EXPECT_EQ(Pixel(*dst, 3, 2), 0x809u);
    EXPECT_EQ(Pixel(*dst, 4, 0), 0u);
    EXPECT_EQ(Pixel(*dst, 0, 3), 0u);
}

TEST_F(DibClip, PastePlacesTheVisiblePart) {
    struct Case {
        int x;
        int y;
    };
    const Case cases[] = {
        {0, 0},
        {3, 2},
        {kDW - kSW, 0},
        {-1, 0},
        {0, -1},
        {-4, -3},
        {6, 4},
        {7, 5},
        {kDW, 0},
        {0, kDH},
        {-kSW, 0},
        {-kSW - 1, 0},
        {0, -kSH},
        {-kSW + 1, -kSH + 1},
        {INT_MAX, 0},
        {INT_MIN, 0},
        {0, INT_MIN},
        {INT_MIN, INT_MIN},
        {INT_MAX, INT_MAX},
    };
    Dib src = NumberedSource(kSW, kSH);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ")");
        Dib dst = MakeDib(kDW, kDH, 32);
        dst->Paste(src.get(), c.x, c.y, 0);
        kel::test::ExpectNoLocks();
        EXPECT_EQ(Picture(*dst), ModelTransfer(c.x, c.y, RECT{0, 0, -1, -1}));
    }

    // A source larger than the destination, at (0, 0): its top-left part.
    Dib big = NumberedSource(12, 9);
    Dib dst = MakeDib(kDW, kDH, 32);
    dst->Paste(big.get(), 0, 0, 0);
    EXPECT_EQ(Pixel(*dst, 0, 0), 0x101u);
    EXPECT_EQ(Pixel(*dst, kDW - 1, kDH - 1), static_cast<DWORD>(kDW | (kDH << 8)));
}

TEST_F(DibClip, ImageCopiedOntoItself) {
    for (const int bits : {8, 24, 32}) {
        SCOPED_TRACE(bits);
        Dib dib = MakeDib(6, 5, bits);
        kel::test::FillPattern(*dib, 4);
        const auto before = kel::test::Bits(*dib);
        dib->Paste(dib.get(), 0, 0, 0);
        EXPECT_EQ(kel::test::Bits(*dib), before);
        // Overlapping: one row and one column down and right.
        dib->Paste(dib.get(), 1, 1, 0);
        dib->TransferRect(dib.get(), -1, -1, RECT{0, 0, -1, -1}, 0);
        kel::test::ExpectNoLocks();
    }
}

}  // namespace
