// Cursors and icons. A cursor handle points at the cursor's image, kept for the process;
// the standard arrow has no image of ours (the host draws its own).
#include <map>
#include <memory>
#include <vector>

#include "win32/cursor_resource.h"
#include "win32/error.h"
#include "win32/resource.h"
#include "win32/window.h"
#include "win32/window_table.h"

struct HCURSOR__ {
    bool standard = false;
    platform::host::CursorImage image;
};

// Holds only the resource id; no icon picture is read.
struct HICON__ {
    WORD id = 0;
};

namespace {

constexpr UINT_PTR kFirstSystemCursor = 32512;
constexpr UINT_PTR kLastSystemCursor = 32651;
constexpr UINT_PTR kLastSystemIcon = 32517;

// Owns what the handles point at. Handles are raw addresses, so each loaded cursor and icon has
// its own allocation and stays put when the containers grow. `current` starts at this object's own
// arrow, so the struct must not be copied.
struct Cursors {
    HCURSOR__ arrow{true, {}};
    std::vector<std::unique_ptr<HCURSOR__>> loaded;
    HCURSOR current = &arrow;
    platform::host::Host* told = nullptr;  // the host that has been shown `current`
    HICON__ standardIcon{0};
    std::map<WORD, std::unique_ptr<HICON__>> icons;
};

Cursors& TheCursors() {
    static Cursors cursors;
    return cursors;
}

bool Same(const platform::host::CursorImage& a, const platform::host::CursorImage& b) {
    return a.width == b.width && a.height == b.height && a.hotX == b.hotX && a.hotY == b.hotY &&
           a.andMask == b.andMask && a.xorMask == b.xorMask;
}

// Compares addresses without reading through `h`, so a stale or foreign handle can be tested
// before use. Null passes because it means no cursor.
bool Known(const Cursors& c, HCURSOR h) {
    if (h == nullptr || h == &c.arrow) {
        return true;
    }
    for (const auto& each : c.loaded) {
        if (each.get() == h) {
            return true;
        }
    }
    return false;
}

// No cursor at all: every pixel transparent.
const platform::host::CursorImage& NoCursor() {
    // Each mask takes 4 bytes x 32 rows = 128 bytes. An AND bit of 1 with an XOR bit of 0 leaves
    // the screen pixel unchanged.
    static const platform::host::CursorImage blank{
        32, 32, 0, 0, std::vector<std::uint8_t>(128, 0xFF), std::vector<std::uint8_t>(128, 0)};
    return blank;
}

// `size` is written only when the resource is found, so callers start it at 0. They pass a null
// result on to the parsers, which reject it.
const std::uint8_t* ResourceBytes(HINSTANCE instance, LPCSTR name, LPCSTR type, DWORD& size) {
    HRSRC res = FindResourceA(instance, name, type);
    if (res == nullptr) {
        return nullptr;
    }
    size = SizeofResource(instance, res);
    return static_cast<const std::uint8_t*>(LockResource(LoadResource(instance, res)));
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    using namespace platform::win32::detail;
    Cursors& c = TheCursors();
    if (instance == nullptr) {
        const UINT_PTR id = reinterpret_cast<UINT_PTR>(name);
        // The system's cursors: this window system has the arrow for all of them.
        if (IS_INTRESOURCE(name) && id >= kFirstSystemCursor && id <= kLastSystemCursor) {
            return &c.arrow;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD groupSize = 0;
    const std::uint8_t* group = ResourceBytes(instance, name, RT_GROUP_CURSOR, groupSize);
    // The group only lists images; the chosen id leads to the RT_CURSOR resource that holds the
    // pixels.
    const auto imageId = PickCursorImage(group, groupSize);
    if (!imageId) {
        return nullptr;
    }
    DWORD size = 0;
    const std::uint8_t* data = ResourceBytes(instance, MAKEINTRESOURCE(*imageId), RT_CURSOR, size);
    auto image = ParseCursorImage(data, size);
    if (!image) {
        return nullptr;
    }
    // Equal images share one handle, so loading a cursor again neither grows the list nor looks
    // like a change to SetCursor.
    for (const auto& each : c.loaded) {
        if (Same(each->image, *image)) {
            return each.get();
        }
    }
    c.loaded.push_back(std::make_unique<HCURSOR__>(HCURSOR__{false, std::move(*image)}));
    return c.loaded.back().get();
}

HCURSOR SetCursor(HCURSOR cursor) {
    Cursors& c = TheCursors();
    // An unknown handle changes nothing, and the cursor still in force is returned.
    if (!Known(c, cursor)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return c.current;
    }
    const HCURSOR previous = c.current;
    platform::host::Host* host = platform::host::Installed() ? &platform::host::Current() : nullptr;
    c.current = cursor;
    // The host is told only of a change, or when it has not been told before. A cursor set while
    // no host was installed therefore reaches one at the next call, even if that call names the
    // same cursor.
    if (host != nullptr && (cursor != previous || host != c.told)) {
        c.told = host;
        if (cursor == nullptr) {
            host->SetCursor(&NoCursor());
        } else {
            // For the host, a null image means its own arrow, which is why having no cursor needs
            // the blank image above.
            host->SetCursor(cursor->standard ? nullptr : &cursor->image);
        }
    }
    return previous;
}

HCURSOR GetCursor() {
    return TheCursors().current;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    Cursors& c = TheCursors();
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const WORD id = static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
    if (instance == nullptr) {
        if (id >= kFirstSystemCursor && id <= kLastSystemIcon) {
            return &c.standardIcon;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (FindResourceA(instance, name, RT_GROUP_ICON) == nullptr) {
        return nullptr;
    }
    // A new id gets an empty entry here, filled just below; later loads of that id return the same
    // handle.
    auto& icon = c.icons[id];
    if (!icon) {
        icon = std::make_unique<HICON__>(HICON__{id});
    }
    return icon.get();
}

namespace platform::win32 {
const host::CursorImage* CursorImageOf(HCURSOR cursor) {
    const Cursors& c = TheCursors();
    // Known must run before the image's address is taken. No cursor, the arrow and unknown handles
    // all give null.
    return cursor != nullptr && cursor != &c.arrow && Known(c, cursor) ? &cursor->image : nullptr;
}
}  // namespace platform::win32

namespace platform::win32::detail {
// Loaded cursors and icons are kept, so handles given out earlier stay valid. Clearing `told`
// makes the next SetCursor with a host installed reach it even if the arrow is set again.
void ResetCursors() {
    Cursors& c = TheCursors();
    c.current = &c.arrow;
    c.told = nullptr;
}
}  // namespace platform::win32::detail
