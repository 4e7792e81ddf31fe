// Single pixels of a context's target.
#include "win32/gdi_pixels.h"
#include "win32/gdi_state.h"

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    const auto* dc = platform::win32::gdi::FindContext(state, hdc);
    if (!dc) {
        return CLR_INVALID;
    }
    const platform::win32::gdi::PixelCodec codec(dc->target);
    if (!codec.Drawable() || !codec.Contains(x, y)) {
        return CLR_INVALID;
    }
    return codec.Decode(codec.Load(codec.Address(x, y)));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    const auto* dc = platform::win32::gdi::FindContext(state, hdc);
    if (!dc) {
        return CLR_INVALID;
    }
    const platform::win32::gdi::PixelCodec codec(dc->target);
    if (!codec.Drawable() || !codec.Contains(x, y)) {
        return CLR_INVALID;
    }
    const DWORD value = codec.Encode(GetRValue(color), GetGValue(color), GetBValue(color));
    codec.Store(codec.Address(x, y), value);
    return codec.Decode(value);
}
