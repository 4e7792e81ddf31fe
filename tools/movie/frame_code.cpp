/*
 * Draws numbered test frames and reads the number back from a picture. Both sides share one
 * layout: the block side comes from the width alone, so a reader needs only the picture's size.
 * Blocks are averaged over their middle and sorted into black and white, and the two rows must be
 * exact complements before a number is returned.
 */
#include "movie/frame_code.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kel::movie {
namespace {

// Bit 0 is the leftmost block and the highest bit: a value of 1 sets only bit 15.
bool BitSet(int value, int bit) {
    return ((value >> (kCodeBits - 1 - bit)) & 1) != 0;
}

// Mean luma of the middle half of a block: lossy codecs smear the block edges.
int BlockLuma(int x0, int y0, int side, const std::function<Rgb(int, int)>& pixel) {
    const int from = side / 4;
    // At least one pixel, so the division below is never by zero. A side of 20 averages pixels 5
    // to 14 each way.
    const int to = std::max(from + 1, side - side / 4);
    long sum = 0;
    long count = 0;
    for (int y = y0 + from; y < y0 + to; ++y) {
        for (int x = x0 + from; x < x0 + to; ++x) {
            const Rgb c = pixel(x, y);
            sum += (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
            ++count;
        }
    }
    return static_cast<int>(sum / count);
}

}  // namespace

int CodeBlockSize(int width) {
    // Width 320 gives 20 and 640 stops at 32; the lower bound of 1 keeps DrawFrame from dividing
    // by zero in very narrow pictures.
    return std::clamp(width / kCodeBits, 1, 32);
}

Rgb BackgroundColour(int n) {
    // Mid-tones only, so that no background is mistaken for a black or white block.
    return {static_cast<std::uint8_t>(64 + (n * 53) % 128),
            static_cast<std::uint8_t>(64 + (n * 97 + 40) % 128),
            static_cast<std::uint8_t>(64 + (n * 29 + 80) % 128)};
}

void DrawFrame(std::uint8_t* rgb, int stride, int width, int height, int n) {
    const Rgb bg = BackgroundColour(n);
    const int side = CodeBlockSize(width);
    const int complement = ~n & kMaxFrameNumber;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = rgb + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            Rgb c = bg;
            const int bit = x / side;
            // Columns right of the 16th block stay background: from x = 512 at a width of 640.
            if (bit < kCodeBits && y < 2 * side) {
                const bool white = BitSet(y < side ? n : complement, bit);
                const std::uint8_t v = white ? 255 : 0;
                c = {v, v, v};
            }
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
    }
}

void DrawDetailedFrame(std::uint8_t* rgb, int stride, int width, int height, int n) {
    DrawFrame(rgb, stride, width, height, n);
    const int top = 3 * CodeBlockSize(width);  // a block's height of background below the code
    const double cx = width / 2.0;
    const double cy = (top + height) / 2.0;
    auto level = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    for (int y = top; y < height; ++y) {
        std::uint8_t* row = rgb + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx;
            const double dy = y - cy;
            std::uint8_t* p = row + 3 * x;
            if (x % 29 == 0 || y % 23 == 0) {
                p[0] = p[1] = p[2] = (x + y) % 2 == 0 ? 255 : 16;
                continue;
            }
            // Red and green move with n; blue is a fixed ramp, darker towards the bottom.
            p[0] = level(128 + 110 * std::sin(x * 0.07 + n * 0.3) * std::cos(y * 0.05));
            p[1] = level(128 + 120 * std::cos((dx * dx + dy * dy) * 0.0009 + n * 0.1));
            p[2] = level(255.0 * x / width * (1 - 0.5 * y / height));
        }
    }
}

std::optional<int> ReadFrameNumber(int width, int height,
                                   const std::function<Rgb(int, int)>& pixel) {
    const int side = CodeBlockSize(width);
    if (width < kCodeBits * side || height < 2 * side) {
        return std::nullopt;
    }
    int rows[2] = {0, 0};
    for (int r = 0; r < 2; ++r) {
        for (int bit = 0; bit < kCodeBits; ++bit) {
            const int luma = BlockLuma(bit * side, r * side, side, pixel);
            // Codecs blur black and white, so up to 64 still counts as black and from 192 as
            // white.
            if (luma > 64 && luma < 192) {
                return std::nullopt;  // neither black nor white
            }
            rows[r] = (rows[r] << 1) | (luma >= 192 ? 1 : 0);
        }
    }
    // A blank picture fails here: all black reads 0 and 0, whose XOR is 0 and not 0xFFFF.
    if ((rows[0] ^ rows[1]) != kMaxFrameNumber) {
        return std::nullopt;
    }
    return rows[0];
}

}  // namespace kel::movie
