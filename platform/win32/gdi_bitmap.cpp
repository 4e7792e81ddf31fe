// DIB sections, selecting objects into contexts, and deleting objects.
#include <new>

#include "fault/fault.h"
#include "win32/error.h"
#include "win32/gdi_dib_format.h"
#include "win32/gdi_state.h"

using platform::win32::gdi::Bitmap;
using platform::win32::gdi::DeviceContext;
using platform::win32::gdi::Object;
using platform::win32::gdi::Palette;

// Parses the header, resolves the colour table to RGB and allocates zeroed pixels, then hands the
// finished bitmap to the registry. What is needed from `info` is copied, so the caller may free it
// afterwards. A null or unknown `hdc` is no error: the default palette then serves DIB_PAL_COLORS.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD /*offset*/) {
    // Cleared before the first check, so each failure leaves the caller a null pointer.
    if (bits) {
        *bits = nullptr;
    }
    if (platform::fault::Take("CreateDIBSection")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    platform::win32::gdi::DibFormat format;
    // There are no file mappings to place the bits in.
    if (section || !platform::win32::gdi::ParseDib(info, format)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    const Palette* palette = &std::get<Palette>(platform::win32::gdi::DefaultPalette().body);
    if (DeviceContext* dc = platform::win32::gdi::FindContext(state, hdc)) {
        palette = &std::get<Palette>(dc->palette->body);
    }

    Bitmap b;
    b.width = format.width;
    b.height = format.height;
    b.topDown = format.topDown;
    b.bitsPerPixel = format.bitsPerPixel;
    b.stride = format.stride;
    b.redMask = format.redMask;
    b.greenMask = format.greenMask;
    b.blueMask = format.blueMask;
    if (format.bitsPerPixel <= 8 &&
        !platform::win32::gdi::ReadColorTable(format, usage, *palette, b.colors)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    b.bits.reset(new (std::nothrow) std::uint8_t[format.imageBytes]());
    if (!b.bits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto object = std::make_unique<Object>(Object{std::move(b), false});
    // The object's address becomes its handle and its key, and is taken before the move below
    // empties `object`.
    Object* raw = object.get();
    if (bits) {
        *bits = std::get<Bitmap>(raw->body).bits.get();
    }
    state.objects.emplace(raw, std::move(object));
    return reinterpret_cast<HBITMAP>(raw);
}

// Swaps the bitmap and returns the one it replaces, which the caller can select again to restore
// the context. Refusals return null and leave the last error alone.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ handle) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    DeviceContext* dc = platform::win32::gdi::FindContext(state, hdc);
    Object* object = platform::win32::gdi::FindObject(state, handle);
    // Bitmaps go into memory contexts only; palettes are chosen with SelectPalette.
    if (!dc || !object || dc->kind != DeviceContext::Kind::kMemory) {
        return nullptr;
    }
    auto* bitmap = std::get_if<Bitmap>(&object->body);
    // A bitmap sits in one memory context at a time; selecting it again into the same one is
    // allowed.
    if (!bitmap || (bitmap->selectedInto && bitmap->selectedInto != dc)) {
        return nullptr;
    }
    Object* previous = dc->bitmap;
    // Must come before the new link is set: when the same bitmap is reselected, `previous` is
    // `object`, and clearing last would leave a selected bitmap open to deletion.
    if (auto* old = std::get_if<Bitmap>(&previous->body)) {
        old->selectedInto = nullptr;
    }
    dc->bitmap = object;
    // The stock bitmap is shared by many contexts, so it never records one.
    if (!object->stock) {
        bitmap->selectedInto = dc;
    }
    dc->target = bitmap->Target();
    return previous;
}

BOOL DeleteObject(HGDIOBJ handle) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    Object* object = platform::win32::gdi::FindObject(state, handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->stock) {
        return TRUE;
    }
    if (auto* bitmap = std::get_if<Bitmap>(&object->body)) {
        // A context still draws into it.
        if (bitmap->selectedInto) {
            return FALSE;
        }
    } else {
        // Contexts that hold the palette fall back to the default one.
        for (auto& [key, dc] : state.contexts) {
            if (dc->palette == object) {
                dc->palette = &platform::win32::gdi::DefaultPalette();
            }
        }
    }
    // Comes last, as this frees the object: a context left pointing at a palette would still be
    // read by RealizePalette.
    state.objects.erase(object);
    return TRUE;
}
