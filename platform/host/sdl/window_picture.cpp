#include "host/sdl/window_picture.h"

#include <libyuv/scale_argb.h>

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::host::sdl {
namespace {

// Below this many bytes one thread paints the surface sooner than several start.
constexpr std::size_t kBandedBytes = 8u << 20;
constexpr unsigned kMaxPainters = 8;

// Both formats keep red, green and blue in the same bits of a 32-bit pixel; only the use of the
// top byte differs.
bool IsXrgb(const SDL_PixelFormat* format) {
    return format->format == SDL_PIXELFORMAT_RGB888 || format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

// Both sides must grow by the same factor: 640 x 480 into 1280 x 960 gives 2 and 2, but into 1280
// x 480 gives 2 and 1, so false. The size tests come first to keep zero out of the divisions.
bool WholeRatio(int width, int height, const Viewport& place) {
    return width > 0 && height > 0 && place.width % width == 0 && place.height % height == 0 &&
           place.width / width == place.height / height;
}

bool ScalePicture(const std::uint32_t* xrgb, int width, int height, int pitch, std::uint8_t* out,
                  int outStride, int outWidth, int outHeight, PictureScaler& scaler) {
    const auto* src = reinterpret_cast<const std::uint8_t*>(xrgb);
    const int srcStride = pitch * 4;
    if (WholeRatio(width, height, Viewport{0, 0, outWidth, outHeight})) {
        return libyuv::ARGBScale(src, srcStride, width, height, out, outStride, outWidth, outHeight,
                                 libyuv::kFilterNone) == 0;
    }
    if (scaler.Scale(src, srcStride, width, height, out, outStride, outWidth, outHeight)) {
        return true;
    }
    return libyuv::ARGBScale(src, srcStride, width, height, out, outStride, outWidth, outHeight,
                             libyuv::kFilterBilinear) == 0;
}

bool DrawPicture(const std::uint32_t* xrgb, int width, int height, int pitch, SDL_Surface* surface,
                 const Viewport& place, PictureScaler& scaler,
                 std::vector<std::uint32_t>& scratch) {
    if (place.width <= 0 || place.height <= 0) {
        return true;
    }
    if (IsXrgb(surface->format)) {
        auto* dst = static_cast<std::uint8_t*>(surface->pixels) +
                    static_cast<std::ptrdiff_t>(place.y) * surface->pitch +
                    static_cast<std::ptrdiff_t>(place.x) * 4;
        return ScalePicture(xrgb, width, height, pitch, dst, surface->pitch, place.width,
                            place.height, scaler);
    }
    // Rows are packed here without padding, so the stride below is place.width * 4, not the
    // surface's pitch.
    scratch.resize(static_cast<std::size_t>(place.width) * static_cast<std::size_t>(place.height));
    if (!ScalePicture(xrgb, width, height, pitch, reinterpret_cast<std::uint8_t*>(scratch.data()),
                      place.width * 4, place.width, place.height, scaler)) {
        return false;
    }
    auto* dst = static_cast<std::uint8_t*>(surface->pixels) +
                static_cast<std::ptrdiff_t>(place.y) * surface->pitch +
                static_cast<std::ptrdiff_t>(place.x) * surface->format->BytesPerPixel;
    return SDL_ConvertPixels(place.width, place.height, SDL_PIXELFORMAT_RGB888, scratch.data(),
                             place.width * 4, surface->format->format, dst, surface->pitch) == 0;
}

void PaintBlack(SDL_Surface* surface) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const std::size_t bytes = static_cast<std::size_t>(surface->pitch) * surface->h;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int painters =
        bytes < kBandedBytes ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxPainters));
    const int band = (surface->h + painters - 1) / painters;
    auto paint = [surface, black, band](int i) {
        SDL_Rect rows{0, i * band, surface->w, std::min(band, surface->h - i * band)};
        if (rows.h > 0) {
            SDL_FillRect(surface, &rows, black);
        }
    };
    std::vector<std::thread> others;
    try {
        for (int i = 1; i < painters; ++i) {
            others.emplace_back(paint, i);
        }
    } catch (const std::system_error&) {
        // No thread to be had: the bands not taken are painted here.
    }
    paint(0);
    for (int i = static_cast<int>(others.size()) + 1; i < painters; ++i) {
        paint(i);
    }
    for (std::thread& t : others) {
        t.join();
    }
}

void PaintBars(SDL_Surface* surface, const Viewport& place) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const int w = surface->w;
    const int h = surface->h;
    // Top and bottom span the full width, left and right only the picture's rows, so no bars
    // overlap. For a 1440 x 1080 picture at x = 240 on 1920 x 1080, the first two have no height
    // and are skipped, and the sides are 240 wide.
    const SDL_Rect bars[] = {
        {0, 0, w, place.y},
        {0, place.y + place.height, w, h - place.y - place.height},
        {0, place.y, place.x, place.height},
        {place.x + place.width, place.y, w - place.x - place.width, place.height},
    };
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            SDL_FillRect(surface, &bar, black);
        }
    }
}

}  // namespace platform::host::sdl
