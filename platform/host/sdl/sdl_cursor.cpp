/*
 * Turns a monochrome AND/XOR image into an SDL cursor and keeps the one on show. Set converts the
 * image to SDL's two bit planes, builds a cursor from them and swaps it for the last one; a zero
 * width from the conversion means nothing to build.
 */
#include "host/sdl/sdl_cursor.h"

#include <algorithm>

namespace platform::host::sdl {
namespace {

bool Bit(const std::vector<std::uint8_t>& bits, std::size_t i, int x) {
    return (bits[i] & (0x80 >> (x % 8))) != 0;
}

}  // namespace

SdlCursorBits ToSdlCursorBits(const CursorImage& image) {
    SdlCursorBits out;
    if (image.width <= 0 || image.height <= 0) {
        return out;
    }
    // Rows are packed to whole bytes, leftmost pixel in the top bit: width 12 takes 2 bytes and
    // comes out 16 wide.
    const std::size_t rowBytes = (static_cast<std::size_t>(image.width) + 7) / 8;
    const std::size_t size = rowBytes * static_cast<std::size_t>(image.height);
    if (image.andMask.size() < size || image.xorMask.size() < size) {
        return out;
    }
    out.width = static_cast<int>(rowBytes * 8);
    out.height = image.height;
    out.data.assign(size, 0);
    out.mask.assign(out.data.size(), 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * rowBytes + x / 8;
            const bool andBit = Bit(image.andMask, i, x);
            const bool xorBit = Bit(image.xorMask, i, x);
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            // AND 0, XOR 0 gives data 1, mask 1 (black); AND 0, XOR 1 gives 0, 1 (white).
            if (andBit == xorBit) {
                out.data[i] |= bit;
            }
            if (!andBit) {
                out.mask[i] |= bit;
            }
        }
    }
    return out;
}

// Must run before SDL_Quit, as it still calls SDL.
CursorSlot::~CursorSlot() {
    if (cursor_ != nullptr) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(cursor_);
    }
}

void CursorSlot::Set(const CursorImage* image) {
    SDL_Cursor* made = nullptr;
    if (image != nullptr) {
        const SdlCursorBits bits = ToSdlCursorBits(*image);
        if (bits.width > 0) {
            // SDL refuses a hot spot outside the picture, hence the clamping.
            made = SDL_CreateCursor(bits.data.data(), bits.mask.data(), bits.width, bits.height,
                                    std::clamp(image->hotX, 0, bits.width - 1),
                                    std::clamp(image->hotY, 0, bits.height - 1));
        }
    }
    // Switch first, free after: the cursor being freed is then no longer the one in use.
    SDL_SetCursor(made != nullptr ? made : SDL_GetDefaultCursor());
    if (cursor_ != nullptr) {
        SDL_FreeCursor(cursor_);
    }
    cursor_ = made;
}

}  // namespace platform::host::sdl
