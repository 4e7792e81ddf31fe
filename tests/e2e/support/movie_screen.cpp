#include "support/movie_screen.h"

#include <cstdio>
#include <vector>

#include "movie/frame_code.h"

namespace kel::e2e {
namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

// The screen pixel at the centre of a movie pixel.
int ScreenAt(int movie, int movieSize, int origin, int size) {
    return origin + static_cast<int>((2L * movie + 1) * size / (2L * movieSize));
}

// The movie pixel a screen pixel shows: through the picture pixel under its centre.
int MovieAt(int screen, int origin, int size, int picture, int movieSize) {
    const long p = (2L * (screen - origin) + 1) * picture / (2L * size);
    return static_cast<int>(p * movieSize / picture);
}

std::uint32_t Packed(const std::uint8_t* rgb) {
    return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 |
           rgb[2];
}

}  // namespace

std::optional<int> ReadFrame(const Shot& shot, const MovieLook& look) {
    if (shot.pixels.empty()) {
        return std::nullopt;
    }
    const Rect& v = look.viewport;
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
        d.pixels = -1;
        d.first = "no screenshot";
        return d;
    }
    const int mw = look.movieWidth;
    const int mh = look.movieHeight;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(mw) * mh * 3);
    movie::DrawFrame(rgb.data(), mw * 3, mw, mh, frame);
    std::vector<int> columns(static_cast<std::size_t>(shot.width), -1);
    for (int x = look.viewport.x; x < look.viewport.x + look.viewport.width; ++x) {
        columns[static_cast<std::size_t>(x)] =
            MovieAt(x, look.viewport.x, look.viewport.width, kPictureWidth, mw);
    }
    const Rect& v = look.viewport;
    for (int y = 0; y < shot.height; ++y) {
        const bool rowInside = y >= v.y && y < v.y + v.height;
        const int my = rowInside ? MovieAt(y, v.y, v.height, kPictureHeight, mh) : -1;
        for (int x = 0; x < shot.width; ++x) {
            const int mx = columns[static_cast<std::size_t>(x)];
            const std::uint32_t want =
                rowInside && mx >= 0 ? Packed(&rgb[(static_cast<std::size_t>(my) * mw + mx) * 3])
                                     : outside;
            const std::uint32_t got = shot.At(x, y);
            if (got != want) {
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
