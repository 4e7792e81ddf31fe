// The host's bilinear enlargement: each path against a plain floating-point bilinear filter
// of the same sampling, the SIMD paths byte for byte against the portable one, and the sizes
// it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/sdl/picture_scale.h"

namespace kel::test {
namespace {

using platform::host::sdl::PictureScaler;
using Path = PictureScaler::Path;

struct Sizes {
    int srcWidth;
    int srcHeight;
    int dstWidth;
    int dstHeight;
};

std::vector<std::uint8_t> Noise(const Sizes& s, int stride, unsigned seed) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * s.srcHeight);
    std::mt19937 random(seed);
    for (std::uint8_t& b : pixels) {
        b = static_cast<std::uint8_t>(random());
    }
    return pixels;
}

// Source position of output pixel d, clamped to the picture: centred sampling.
double SourceAt(int d, int from, int to) {
    const double p = (d + 0.5) * from / to - 0.5;
    return std::clamp(p, 0.0, static_cast<double>(from - 1));
}

// Bilinear in floating point, rounded once.
std::vector<std::uint8_t> Reference(const std::vector<std::uint8_t>& src, int stride,
                                    const Sizes& s) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(s.dstWidth) * s.dstHeight * 4);
    for (int y = 0; y < s.dstHeight; ++y) {
        const double sy = SourceAt(y, s.srcHeight, s.dstHeight);
        const int y0 = static_cast<int>(sy);
        const int y1 = std::min(y0 + 1, s.srcHeight - 1);
        const double fy = sy - y0;
        for (int x = 0; x < s.dstWidth; ++x) {
            const double sx = SourceAt(x, s.srcWidth, s.dstWidth);
            const int x0 = static_cast<int>(sx);
            const int x1 = std::min(x0 + 1, s.srcWidth - 1);
            const double fx = sx - x0;
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) {
                    return static_cast<double>(
                        src[static_cast<std::size_t>(py) * stride + px * 4 + c]);
                };
                const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
                const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
                out[(static_cast<std::size_t>(y) * s.dstWidth + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    }
    return out;
}

// The portable path first: the others are compared with it.
const Path kPaths[] = {Path::kPortable, Path::kSsse3, Path::kAvx2, Path::kAvx512};

std::string Name(Path p) {
    switch (p) {
        case Path::kAvx512:
            return "avx512";
        case Path::kAvx2:
            return "avx2";
        case Path::kSsse3:
            return "ssse3";
        case Path::kPortable:
            return "portable";
    }
    return "?";
}

// The desktops' letterboxes, odd sizes whose last group of four is short, short rows that
// enlarge by 8 / 5 as 1024 x 768 does (tables that repeat), the smallest
// picture taken, and the least enlargement taken. One scaler per path goes through all of
// them, so that tables left from other sizes would show.
const Sizes kSizes[] = {
    {640, 480, 1024, 768}, {640, 480, 1440, 1080}, {640, 480, 2880, 2160}, {7, 5, 13, 9},
    {10, 3, 17, 7},        {4, 1, 6, 1},           {640, 480, 960, 720},   {640, 480, 1024, 768},
    {20, 4, 32, 7},        {40, 2, 64, 3},
};

TEST(PictureScale, EveryPathMatchesTheBilinearFilterAndThePortablePathExactly) {
    PictureScaler scalers[std::size(kPaths)];
    for (const Sizes& s : kSizes) {
        const std::string sizes = std::to_string(s.srcWidth) + "x" + std::to_string(s.srcHeight) +
                                  " -> " + std::to_string(s.dstWidth) + "x" +
                                  std::to_string(s.dstHeight);
        const int stride = s.srcWidth * 4 + 12;  // rows wider than their pixels
        const std::vector<std::uint8_t> src = Noise(s, stride, 7);
        const std::vector<std::uint8_t> want = Reference(src, stride, s);
        const int dstStride = s.dstWidth * 4 + 8;
        std::vector<std::uint8_t> portable;
        for (std::size_t p = 0; p < std::size(kPaths); ++p) {
            if (!PictureScaler::Available(kPaths[p])) {
                continue;
            }
            SCOPED_TRACE(Name(kPaths[p]) + " " + sizes);
            // Bytes beyond each row's pixels must stay as they were.
            std::vector<std::uint8_t> got(static_cast<std::size_t>(dstStride) * s.dstHeight, 0xA5);
            ASSERT_TRUE(scalers[p].Scale(src.data(), stride, s.srcWidth, s.srcHeight, got.data(),
                                         dstStride, s.dstWidth, s.dstHeight, kPaths[p]));
            if (kPaths[p] == Path::kPortable) {
                portable = got;
            }
            EXPECT_EQ(got, portable) << "bytes unlike the portable path's";
            int worst = 0;
            for (int y = 0; y < s.dstHeight; ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * dstStride;
                for (int i = 0; i < s.dstWidth * 4; ++i) {
                    const std::size_t k = static_cast<std::size_t>(y) * s.dstWidth * 4 + i;
                    worst = std::max(worst, std::abs(got[row + i] - want[k]));
                }
                for (int i = s.dstWidth * 4; i < dstStride; ++i) {
                    ASSERT_EQ(got[row + i], 0xA5) << "row " << y << " written past its end";
                }
            }
            // 8-bit weights and a rounding after each pass: within two levels.
            EXPECT_LE(worst, 2);
        }
    }
}

// A picture the caller enlarged by whole rows (a movie blitted at twice its height) has runs
// of equal rows, which are filtered once: the picture must come out as any other. Runs of
// two and of three, a row like the one two before it but not the one before, and a last
// row like the first.
TEST(PictureScale, RowsThatRepeatComeOutAsAnyOther) {
    const Sizes s{640, 480, 1024, 768};
    const int stride = s.srcWidth * 4;
    std::vector<std::uint8_t> src = Noise(s, stride, 11);
    const auto copyRow = [&](int from, int to) {
        std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(from) * stride, stride,
                    src.begin() + static_cast<std::ptrdiff_t>(to) * stride);
    };
    for (int y = 1; y < 300; y += 2) {
        copyRow(y - 1, y);
    }
    for (int y = 300; y + 2 < 420; y += 3) {
        copyRow(y, y + 1);
        copyRow(y, y + 2);
    }
    for (int y = 422; y < 470; y += 2) {
        copyRow(y - 2, y);
    }
    copyRow(0, s.srcHeight - 1);
    const std::vector<std::uint8_t> want = Reference(src, stride, s);
    for (Path path : kPaths) {
        if (!PictureScaler::Available(path)) {
            continue;
        }
        SCOPED_TRACE(Name(path));
        PictureScaler scaler;
        std::vector<std::uint8_t> got(want.size());
        ASSERT_TRUE(scaler.Scale(src.data(), stride, s.srcWidth, s.srcHeight, got.data(),
                                 s.dstWidth * 4, s.dstWidth, s.dstHeight, path));
        int worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            worst = std::max(worst, std::abs(got[i] - want[i]));
        }
        EXPECT_LE(worst, 2);
    }
}

TEST(PictureScale, EdgesAndFlatAreasKeepTheirPixels) {
    std::vector<std::uint8_t> src(640u * 480u * 4u);
    for (std::size_t i = 0; i < src.size(); i += 4) {
        src[i] = 0x12;
        src[i + 1] = 0x34;
        src[i + 2] = 0x56;
        src[i + 3] = 0;
    }
    // Distinct corners: the outermost output pixels read exactly them.
    const std::uint8_t corner[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const std::size_t corners[4] = {0, 639, 640u * 479u, 640u * 480u - 1};
    for (int k = 0; k < 4; ++k) {
        std::copy_n(corner[k], 3, &src[corners[k] * 4]);
    }
    for (const Path path : kPaths) {
        if (!PictureScaler::Available(path)) {
            continue;
        }
        SCOPED_TRACE(Name(path));
        PictureScaler scaler;
        std::vector<std::uint8_t> out(1024u * 768u * 4u);
        ASSERT_TRUE(
            scaler.Scale(src.data(), 640 * 4, 640, 480, out.data(), 1024 * 4, 1024, 768, path));
        const std::size_t outCorners[4] = {0, 1023, 1024u * 767u, 1024u * 768u - 1};
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(std::equal(corner[k], corner[k] + 3, &out[outCorners[k] * 4]))
                << "corner " << k;
        }
        // Far from the corners the flat colour comes out unchanged.
        for (int y = 100; y < 668; y += 37) {
            for (int x = 100; x < 924; ++x) {
                const std::uint8_t* p = &out[(static_cast<std::size_t>(y) * 1024 + x) * 4];
                ASSERT_EQ(p[0], 0x12);
                ASSERT_EQ(p[1], 0x34);
                ASSERT_EQ(p[2], 0x56);
            }
        }
    }
}

TEST(PictureScale, RefusesWhatItCannotTakeAndWritesNothing) {
    const Sizes refused[] = {
        {640, 480, 853, 640},   // less than 4 / 3 wider
        {640, 480, 640, 480},   // the same size
        {640, 480, 320, 240},   // smaller
        {3, 4, 12, 16},         // fewer than 4 source pixels a row
        {640, 480, 1024, 479},  // fewer rows
    };
    for (const Sizes& s : refused) {
        EXPECT_FALSE(PictureScaler::Handles(s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight));
        const std::vector<std::uint8_t> src(static_cast<std::size_t>(s.srcWidth) * s.srcHeight * 4,
                                            9);
        std::vector<std::uint8_t> dst(static_cast<std::size_t>(s.dstWidth) * s.dstHeight * 4, 1);
        PictureScaler scaler;
        EXPECT_FALSE(scaler.Scale(src.data(), s.srcWidth * 4, s.srcWidth, s.srcHeight, dst.data(),
                                  s.dstWidth * 4, s.dstWidth, s.dstHeight));
        EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](std::uint8_t b) { return b == 1; }));
    }
}

}  // namespace
}  // namespace kel::test
