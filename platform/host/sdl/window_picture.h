// The picture drawn into the window's own pixels: the primary scaled once into its place,
// sharp (nearest pixel) at a whole-number ratio and filtered (bilinear) otherwise.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/common/letterbox.h"
#include "host/sdl/picture_scale.h"

namespace platform::host::sdl {

// True when the picture is shown at a whole-number multiple of its size.
bool WholeRatio(int width, int height, const Viewport& place);

// Scales width x height XRGB pixels (pitch in pixels) to outWidth x outHeight 32-bit pixels
// at `out` (stride in bytes): nearest pixel at a whole-number ratio, otherwise bilinear by
// `scaler` where it takes the sizes and by libyuv where it does not. False when it failed.
bool ScalePicture(const std::uint32_t* xrgb, int width, int height, int pitch, std::uint8_t* out,
                  int outStride, int outWidth, int outHeight, PictureScaler& scaler);

// Scales the picture into `place` of `surface`, which the caller has locked where SDL needs
// it. A surface that is not 32-bit XRGB gets the scaled picture through `scratch`, converted
// on the way. False when the pixels could not go.
bool DrawPicture(const std::uint32_t* xrgb, int width, int height, int pitch, SDL_Surface* surface,
                 const Viewport& place, PictureScaler& scaler, std::vector<std::uint32_t>& scratch);

// Paints the whole of `surface` black. A new window's pixels are mapped only as they are
// first written, page by page; a large surface is painted in bands on several threads, so
// that those first writes (about 25 ms for 33 MB at 3840 x 2160 on one thread) overlap.
void PaintBlack(SDL_Surface* surface);

// Paints `surface` black outside `place`.
void PaintBars(SDL_Surface* surface, const Viewport& place);

}  // namespace platform::host::sdl
