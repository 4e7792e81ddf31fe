/*
 * Relates movie frames to screen pixels in both directions. ReadFrame samples a screenshot at the
 * centres of movie pixels to recover a frame's number, while CompareWithFrame draws the frame of a
 * given number, scales it as the player would and counts the screen pixels that differ. Both rely
 * on the MovieLook matching the movie and the screen layout in use.
 */
#include "support/movie_screen.h"

#include <cstdio>
#include <vector>

#include "host/sdl/window_picture.h"
#include "movie/frame_code.h"

namespace kel::e2e {
namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// The screen pixel at the centre of a movie pixel.
int ScreenAt(int movie, int movieSize, int origin, int size) {
    // Doubling both sides expresses the half pixel in integers: for a 320-wide movie in a viewport
    // 960 wide at x 160, pixel 0 gives 160 + 960 / 640 = 161, the middle of its three columns 160
    // to 162.
    return origin + static_cast<int>((2L * movie + 1) * size / (2L * movieSize));
}

std::uint32_t Packed(const std::uint8_t* rgb) {
    return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 |
           rgb[2];
}

// Frame `frame` as the viewport shows it, 0xRRGGBB row by row.
std::vector<std::uint32_t> ExpectedPicture(const MovieLook& look, int frame) {
    const int mw = look.movieWidth;
    const int mh = look.movieHeight;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(mw) * mh * 3);
    movie::DrawFrame(rgb.data(), mw * 3, mw, mh, frame);
    // The movie stretched to the program's picture, each picture pixel its movie pixel...
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(kPictureWidth) * kPictureHeight);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            // Division rounds down, so with a 320 x 240 movie the picture columns 0 and 1 take
            // movie column 0, 2 and 3 take column 1, and rows pair up likewise.
            const int mx = x * mw / kPictureWidth;
            const int my = y * mh / kPictureHeight;
            picture[static_cast<std::size_t>(y) * kPictureWidth + x] =
                Packed(&rgb[(static_cast<std::size_t>(my) * mw + mx) * 3]);
        }
    }
    // ...then scaled once into the viewport as the player's host does it: sharp at a
    // whole-number ratio, bilinear otherwise.
    const Rect& v = look.viewport;
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(v.width) * v.height);
    platform::host::sdl::PictureScaler scaler;
    platform::host::sdl::ScalePicture(picture.data(), kPictureWidth, kPictureHeight, kPictureWidth,
                                      reinterpret_cast<std::uint8_t*>(shown.data()), v.width * 4,
                                      v.width, v.height, scaler);
    for (std::uint32_t& c : shown) {
        // Drops the top byte, which is no part of the colour and would spoil the exact comparison
        // with 0xRRGGBB values.
        c &= 0xFFFFFF;
    }
    return shown;
}

}  // namespace

std::optional<int> ReadFrame(const Shot& shot, const MovieLook& look) {
    if (shot.pixels.empty()) {
        return std::nullopt;
    }
    const Rect& v = look.viewport;
    // The reader asks in movie coordinates and the lambda turns them into screen ones, so the shot
    // may be just a strip as long as it covers the code rows.
    return movie::ReadFrameNumber(look.movieWidth, look.movieHeight, [&](int x, int y) {
        const std::uint32_t c = shot.At(ScreenAt(x, look.movieWidth, v.x, v.width),
                                        ScreenAt(y, look.movieHeight, v.y, v.height));
        return movie::Rgb{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                          static_cast<std::uint8_t>(c)};
    });
}

Difference CompareWithFrame(const Shot& shot, const MovieLook& look, int frame,
                            std::uint32_t outside) {
    Difference d;
    if (shot.pixels.empty()) {
        // Minus one keeps a failed screenshot apart from a perfect match, which is 0.
        d.pixels = -1;
        d.first = "no screenshot";
        return d;
    }
    const Rect& v = look.viewport;
    const std::vector<std::uint32_t> shown = ExpectedPicture(look, frame);
    for (int y = 0; y < shot.height; ++y) {
        // The far edges are exclusive: a viewport at x 160 and 960 wide covers columns 160 to
        // 1119, and column 1120 must already have the outside colour.
        const bool rowInside = y >= v.y && y < v.y + v.height;
        for (int x = 0; x < shot.width; ++x) {
            const bool inside = rowInside && x >= v.x && x < v.x + v.width;
            const std::uint32_t want =
                inside ? shown[static_cast<std::size_t>(y - v.y) * v.width + (x - v.x)] : outside;
            const std::uint32_t got = shot.At(x, y);
            if (got != want) {
                // Still zero only at the first mismatch, so the text names the topmost differing
                // row and its leftmost such pixel.
                if (d.pixels == 0) {
                    char text[96];
                    std::snprintf(text, sizeof text, "(%d, %d) is %06X, not %06X", x, y, got, want);
                    d.first = text;
                }
                ++d.pixels;
            }
        }
    }
    return d;
}

}  // namespace kel::e2e
