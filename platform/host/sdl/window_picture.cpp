#include "host/sdl/window_picture.h"

#include <libyuv/scale_argb.h>

#include <cstddef>

namespace platform::host::sdl {
namespace {

bool IsXrgb(const SDL_PixelFormat* format) {
    return format->format == SDL_PIXELFORMAT_RGB888 || format->format == SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

bool WholeRatio(int width, int height, const Viewport& place) {
    return width > 0 && height > 0 && place.width % width == 0 && place.height % height == 0 &&
           place.width / width == place.height / height;
}

bool DrawPicture(const std::uint32_t* xrgb, int width, int height, int pitch, SDL_Surface* surface,
                 const Viewport& place, std::vector<std::uint32_t>& scratch) {
    if (place.width <= 0 || place.height <= 0) {
        return true;
    }
    const auto filter =
        WholeRatio(width, height, place) ? libyuv::kFilterNone : libyuv::kFilterBilinear;
    const auto* src = reinterpret_cast<const std::uint8_t*>(xrgb);
    const int srcStride = pitch * 4;
    if (IsXrgb(surface->format)) {
        auto* dst = static_cast<std::uint8_t*>(surface->pixels) +
                    static_cast<std::ptrdiff_t>(place.y) * surface->pitch +
                    static_cast<std::ptrdiff_t>(place.x) * 4;
        return libyuv::ARGBScale(src, srcStride, width, height, dst, surface->pitch, place.width,
                                 place.height, filter) == 0;
    }
    scratch.resize(static_cast<std::size_t>(place.width) * static_cast<std::size_t>(place.height));
    if (libyuv::ARGBScale(src, srcStride, width, height,
                          reinterpret_cast<std::uint8_t*>(scratch.data()), place.width * 4,
                          place.width, place.height, filter) != 0) {
        return false;
    }
    auto* dst = static_cast<std::uint8_t*>(surface->pixels) +
                static_cast<std::ptrdiff_t>(place.y) * surface->pitch +
                static_cast<std::ptrdiff_t>(place.x) * surface->format->BytesPerPixel;
    return SDL_ConvertPixels(place.width, place.height, SDL_PIXELFORMAT_RGB888, scratch.data(),
                             place.width * 4, surface->format->format, dst, surface->pitch) == 0;
}

void PaintBars(SDL_Surface* surface, const Viewport& place) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const int w = surface->w;
    const int h = surface->h;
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
