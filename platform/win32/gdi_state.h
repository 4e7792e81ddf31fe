// Inside GDI: the objects behind the handles. A handle is the address of its object; a
// call checks it against the registry before using it, so stale or foreign handles fail
// instead of touching freed memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "win32/gdi.h"

namespace platform::win32::gdi {

struct DeviceContext;

struct Bitmap {
    int width = 0;
    int height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    int bitsPerPixel = 0;
    int stride = 0;
    DWORD redMask = 0;
    DWORD greenMask = 0;
    DWORD blueMask = 0;
    std::array<RGBQUAD, 256> colors{};
    std::unique_ptr<std::uint8_t[]> bits;
    DeviceContext* selectedInto = nullptr;

    // What a memory context draws into while this bitmap is selected.
    PixelTarget Target() const;
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
};

struct Object {
    std::variant<Bitmap, Palette> body;
    bool stock = false;
};

struct DeviceContext {
    enum class Kind { kScreen, kMemory, kTarget };
    Kind kind = Kind::kScreen;
    HWND window = nullptr;
    PixelTarget target;  // empty (no pixels) while nothing can be drawn
    Object* bitmap = nullptr;
    Object* palette = nullptr;
};

struct State {
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<Object>> objects;
    std::unordered_map<const void*, std::unique_ptr<DeviceContext>> contexts;
};

State& Gdi();

// Lookups, with the state's mutex held by the caller. Stock objects are found too.
Object* FindObject(State& state, const void* handle);
DeviceContext* FindContext(State& state, const void* handle);

// The bitmap a fresh memory context holds, and the palette every context starts with
// (the twenty static colours). Neither is ever deleted.
Object& StockBitmap();
Object& DefaultPalette();

// The colours an 8-bit target uses when it names none: the static colours, black elsewhere.
const std::array<RGBQUAD, 256>& DefaultTargetColors();

HDC AddContext(State& state, std::unique_ptr<DeviceContext> dc);
// Detaches the selected bitmap and palette and forgets the context.
void RemoveContext(State& state, DeviceContext* dc);

}  // namespace platform::win32::gdi
