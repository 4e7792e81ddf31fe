// Update regions and painting: invalidation, validation, BeginPaint/EndPaint, UpdateWindow.
// An update region is kept as its bounding rectangle, which is all the painting code of
// this system needs.
#include <algorithm>

#include "win32/error.h"
#include "win32/gdi.h"
#include "win32/message.h"
#include "win32/window_table.h"

namespace platform::win32::detail {
namespace {

// Tracks which part of a window's client area still needs painting and drives the erase and paint
// messages. Invalidation grows a rectangle in the Window record, FindWindowToPaint or UpdateWindow
// picks up a window that has one pending, and BeginPaint hands the rectangle to the painter and
// clears it. Invalidations aimed at the desktop go into a separate static list instead, which
// DesktopInvalidations returns as a copy.
std::vector<DesktopInvalidation>& DesktopRecord() {
    static std::vector<DesktopInvalidation> record;
    return record;
}

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return Empty(r) ? RECT{0, 0, 0, 0} : r;
}

// The result also covers ground in neither rectangle. Both must be non-empty, as an all-zero one
// would stretch the result to the origin.
RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT ClientArea(const Window& w) {
    return RECT{0, 0, ClientWidth(w), ClientHeight(w)};
}

void Invalidate(Window& w, const RECT* rect, bool erase) {
    const RECT area = rect ? Intersect(*rect, ClientArea(w)) : ClientArea(w);
    if (Empty(area)) {
        return;
    }
    // A validated window keeps its old rectangle, as only the flag is cleared, so the union is
    // taken only while hasUpdate is set.
    w.update = w.hasUpdate ? Union(w.update, area) : area;
    w.hasUpdate = true;
    // An erase request sticks until it is served; a later invalidation without erase does not
    // cancel it.
    w.eraseUpdate = w.eraseUpdate || erase;
}

// The background is erased once per invalidation that asked for it.
bool EraseBackground(HWND hwnd, HDC dc) {
    Window* w = Find(hwnd);
    if (w == nullptr || !w->eraseUpdate) {
        return true;
    }
    // Cleared before the call, so that a nested request from the procedure does not send the
    // message again.
    w->eraseUpdate = false;
    return CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
}

}  // namespace

void InvalidateAll(Window& w, bool erase) {
    Invalidate(w, nullptr, erase);
}

// Goes by creation order, so an older window that keeps being invalidated is always offered before
// a newer one.
HWND FindWindowToPaint(HWND filter) {
    for (HWND hwnd : WindowsInOrder()) {
        const Window* w = Find(hwnd);
        if ((filter == nullptr || filter == hwnd) && w->hasUpdate && !w->destroying &&
            (w->style & WS_VISIBLE)) {
            return hwnd;
        }
    }
    return nullptr;
}

void ResetDesktopInvalidations() {
    DesktopRecord().clear();
}

}  // namespace platform::win32::detail

using platform::win32::detail::Find;
using platform::win32::detail::Window;

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
    using namespace platform::win32::detail;
    if (hwnd == nullptr || hwnd == DesktopHandle()) {
        // The desktop is repainted by the window system, not by this program: keep a record.
        DesktopRecord().push_back({rect ? *rect : DesktopRect(), erase != FALSE});
        if (hwnd == nullptr) {
            for (HWND each : WindowsInOrder()) {
                // The caller's rectangle is not applied here: with a null handle each window is
                // marked whole.
                Invalidate(*Find(each), nullptr, erase != FALSE);
            }
        }
        return TRUE;
    }
    Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Invalidate(*w, rect, erase != FALSE);
    return TRUE;
}

// Leaves the update pending; asking for erase uses up only the erase flag.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    const Window* w = Find(hwnd);
    if (w == nullptr) {
        if (rect) {
            *rect = RECT{0, 0, 0, 0};
        }
        return FALSE;
    }
    if (rect) {
        *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    }
    if (!w->hasUpdate) {
        return FALSE;
    }
    if (erase) {
        HDC dc = GetDC(hwnd);
        platform::win32::detail::EraseBackground(hwnd, dc);
        ReleaseDC(hwnd, dc);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    Window* w = Find(hwnd);
    if (w == nullptr || paint == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    paint->rcPaint = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
    HDC dc = GetDC(hwnd);
    paint->hdc = dc;
    // The procedure may destroy the window during this call, so the handle is looked up again
    // before the flags are cleared.
    paint->fErase = platform::win32::detail::EraseBackground(hwnd, dc) ? FALSE : TRUE;
    // The update region is validated here: painting is done once BeginPaint is called.
    if (Window* now = Find(hwnd)) {
        now->hasUpdate = false;
        now->eraseUpdate = false;
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint == nullptr) {
        return FALSE;
    }
    if (paint->hdc != nullptr) {
        ReleaseDC(hwnd, paint->hdc);
    }
    return TRUE;
}

// Calls the procedure directly, past the message queue. A hidden window keeps its update and still
// gets TRUE.
BOOL UpdateWindow(HWND hwnd) {
    const Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->hasUpdate && (w->style & WS_VISIBLE)) {
        platform::win32::detail::CallProc(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

namespace platform::win32 {
std::vector<DesktopInvalidation> DesktopInvalidations() {
    return detail::DesktopRecord();
}
}  // namespace platform::win32
