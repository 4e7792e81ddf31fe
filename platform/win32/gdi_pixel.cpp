// Single pixels of a context's target.
#include "win32/gdi_pixels.h"
#include "win32/gdi_state.h"

namespace {

using platform::win32::gdi::PixelCodec;

// Calls `use(codec, address)` for a pixel of the context's target that can be drawn;
// CLR_INVALID otherwise.
template <typename F>
COLORREF AtPixel(HDC hdc, int x, int y, F use) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    const auto* dc = platform::win32::gdi::FindContext(state, hdc);
    if (!dc) {
        return CLR_INVALID;
    }
    const PixelCodec codec(dc->target);
    if (!codec.Drawable() || !codec.Contains(x, y)) {
        return CLR_INVALID;
    }
    return use(codec, codec.Address(x, y));
}

}  // namespace

COLORREF GetPixel(HDC hdc, int x, int y) {
    return AtPixel(hdc, x, y, [](const PixelCodec& codec, std::uint8_t* address) {
        return codec.Decode(codec.Load(address));
    });
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    return AtPixel(hdc, x, y, [color](const PixelCodec& codec, std::uint8_t* address) {
        const DWORD value = codec.Encode(GetRValue(color), GetGValue(color), GetBValue(color));
        codec.Store(address, value);
        return codec.Decode(value);
    });
}
