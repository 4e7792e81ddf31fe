// The mouse cursor over the program's windows, made from a monochrome AND/XOR image.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace platform::host::sdl {

// SDL's form of a monochrome cursor: the width a multiple of 8, a pixel opaque where
// `mask` is 1 (black where `data` is 1, white where 0) and transparent where both are 0.
struct SdlCursorBits {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> mask;
};

// AND 0 is opaque (XOR picks white over black); AND 1 with XOR 1 inverts the screen,
// which SDL draws black. The padding of a row to 8 pixels is transparent. Masks shorter
// than the image give an empty result (width 0).
SdlCursorBits ToSdlCursorBits(const CursorImage& image);

// The cursor now set, freed when replaced.
class CursorSlot {
  public:
    CursorSlot() = default;
    ~CursorSlot();
    CursorSlot(const CursorSlot&) = delete;
    CursorSlot& operator=(const CursorSlot&) = delete;

    // Null, or an image SDL cannot take: the system's arrow.
    void Set(const CursorImage* image);

  private:
    SDL_Cursor* cursor_ = nullptr;
};

}  // namespace platform::host::sdl
