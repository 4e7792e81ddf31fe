// Logical palettes and their selection into contexts.
#include <algorithm>

#include "fault/fault.h"
#include "win32/error.h"
#include "win32/gdi_state.h"

using platform::win32::gdi::DeviceContext;
using platform::win32::gdi::Object;
using platform::win32::gdi::Palette;

namespace {

constexpr WORD kPaletteVersion = 0x300;
constexpr WORD kMaxPaletteEntries = 1024;

}  // namespace

// Copies the entries, so the caller may free `logPalette` afterwards. The object is built before
// the lock is taken, as no other call can reach it until it is in the registry.
HPALETTE CreatePalette(const LOGPALETTE* logPalette) {
    // Named apart from DirectDraw's palette creation, which has a fault of its own.
    if (platform::fault::Take("GdiCreatePalette")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!logPalette || logPalette->palVersion != kPaletteVersion ||
        logPalette->palNumEntries == 0 || logPalette->palNumEntries > kMaxPaletteEntries) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Palette p;
    p.entries.assign(logPalette->palPalEntry, logPalette->palPalEntry + logPalette->palNumEntries);
    auto object = std::make_unique<Object>(Object{std::move(p), false});
    Object* raw = object.get();
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    state.objects.emplace(raw, std::move(object));
    return reinterpret_cast<HPALETTE>(raw);
}

// Returns how many entries were copied, cut to what the palette holds: with 20 entries, start 18
// and count 10 give 2. The handle is checked even when only the size is wanted.
UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    Object* object = platform::win32::gdi::FindObject(state, handle);
    const auto* palette = object ? std::get_if<Palette>(&object->body) : nullptr;
    if (!palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const auto size = static_cast<UINT>(palette->entries.size());
    // Without a buffer the call tells the palette's size.
    if (!entries) {
        return size;
    }
    // Has to precede the subtraction below, which is unsigned and would wrap to a huge count. A
    // start past the end sets no last error.
    if (start >= size) {
        return 0;
    }
    const UINT n = std::min(count, size - start);
    std::copy_n(palette->entries.begin() + start, n, entries);
    return n;
}

// Works on every kind of context. The context only points at the palette, and DeleteObject resets
// that pointer. DIB sections made earlier keep their colours, since CreateDIBSection resolved them
// to RGB.
HPALETTE SelectPalette(HDC hdc, HPALETTE handle, BOOL /*forceBackground*/) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    DeviceContext* dc = platform::win32::gdi::FindContext(state, hdc);
    Object* object = platform::win32::gdi::FindObject(state, handle);
    if (!dc || !object || !std::holds_alternative<Palette>(object->body)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Never null, because AddContext gives each context the default palette; FindObject accepts
    // that handle too, so it can be selected back.
    Object* previous = dc->palette;
    dc->palette = object;
    return reinterpret_cast<HPALETTE>(previous);
}

// Reports the size of the selected palette on an 8-bit device and 0 on others: the default palette
// gives 20 on an 8-bit display, 0 on a 32-bit one. An unknown context gives -1 as a UINT.
UINT RealizePalette(HDC hdc) {
    auto& state = platform::win32::gdi::Gdi();
    int bits = 0;
    UINT entries = 0;
    {
        std::lock_guard lock(state.mutex);
        DeviceContext* dc = platform::win32::gdi::FindContext(state, hdc);
        if (!dc) {
            SetLastError(ERROR_INVALID_HANDLE);
            return static_cast<UINT>(-1);
        }
        // Zero stands for the display's depth, looked up once the lock is gone. A memory context
        // takes this way too, whatever bitmap it holds.
        bits = dc->kind == DeviceContext::Kind::kTarget ? dc->target.bitsPerPixel : 0;
        // std::get would throw on a bitmap; SelectPalette lets only palettes in.
        entries = static_cast<UINT>(std::get<Palette>(dc->palette->body).entries.size());
    }
    if (bits == 0) {
        bits = platform::win32::ScreenBitsPerPixel();
    }
    // Only a palette device maps entries into its hardware palette.
    return bits == 8 ? entries : 0;
}
