/*
 * Keeps the one State that the GDI calls share, with the stock bitmap and default palette held
 * outside its maps. A call locks the state's mutex, turns its handle into a pointer with
 * FindObject or FindContext, and keeps the lock while it uses the result. Contexts enter through
 * AddContext and leave through RemoveContext, which also frees their bitmap for other use.
 */
#include "win32/gdi_state.h"

namespace platform::win32::gdi {

namespace {

// The twenty static colours: ten at the bottom of an 8-bit palette, ten at the top.
constexpr PALETTEENTRY kStaticColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

}  // namespace

// Gives a view, not a copy: pixels and colours point into this bitmap, so it must live as long as
// a context holds the result. The stock bitmap has depth 0 and gives an empty target.
PixelTarget Bitmap::Target() const {
    PixelTarget t;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        return t;  // 1- and 4-bit sections can be read from but not drawn into
    }
    t.width = width;
    t.height = height;
    t.bitsPerPixel = bitsPerPixel;
    t.redMask = redMask;
    t.greenMask = greenMask;
    t.blueMask = blueMask;
    t.colors = colors.data();
    if (topDown) {
        t.pixels = bits.get();
        t.pitch = stride;
    } else {
        // Bottom-up rows start at the last one in memory and step back: with height 4 and stride
        // 12, y = 0 is at byte 36 and y = 3 at byte 0.
        t.pixels = bits.get() + static_cast<std::ptrdiff_t>(height - 1) * stride;
        t.pitch = -stride;
    }
    return t;
}

State& Gdi() {
    static State state;
    return state;
}

Object& StockBitmap() {
    static Object bitmap{Bitmap{}, true};
    return bitmap;
}

Object& DefaultPalette() {
    static Object palette = [] {
        Palette p;
        p.entries.assign(std::begin(kStaticColors), std::end(kStaticColors));
        return Object{std::move(p), true};
    }();
    return palette;
}

const std::array<RGBQUAD, 256>& DefaultTargetColors() {
    static const std::array<RGBQUAD, 256> colors = [] {
        std::array<RGBQUAD, 256> c{};
        for (int i = 0; i < 20; ++i) {
            const PALETTEENTRY& e = kStaticColors[i];
            // The upper ten go to the end of the table: i = 10 lands at 246, i = 19 at 255.
            c[i < 10 ? i : 236 + i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
        return c;
    }();
    return colors;
}

// Compares the handle by address and never reads through it. Stock objects are tested apart
// because the map does not hold them.
Object* FindObject(State& state, const void* handle) {
    if (handle == &StockBitmap()) {
        return &StockBitmap();
    }
    if (handle == &DefaultPalette()) {
        return &DefaultPalette();
    }
    auto it = state.objects.find(handle);
    return it == state.objects.end() ? nullptr : it->second.get();
}

DeviceContext* FindContext(State& state, const void* handle) {
    auto it = state.contexts.find(handle);
    return it == state.contexts.end() ? nullptr : it->second.get();
}

// Takes ownership and sets the default palette, so callers need not choose one.
HDC AddContext(State& state, std::unique_ptr<DeviceContext> dc) {
    dc->palette = &DefaultPalette();
    DeviceContext* raw = dc.get();
    state.contexts.emplace(raw, std::move(dc));
    return reinterpret_cast<HDC>(raw);
}

void RemoveContext(State& state, DeviceContext* dc) {
    if (dc->bitmap) {
        if (auto* b = std::get_if<Bitmap>(&dc->bitmap->body)) {
            // Without this the bitmap would keep pointing at a freed context, and DeleteObject
            // would refuse it from then on.
            b->selectedInto = nullptr;
        }
    }
    // Frees the context, so the caller's `dc` is dead after this.
    state.contexts.erase(dc);
}

}  // namespace platform::win32::gdi
