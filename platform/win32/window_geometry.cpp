// Window rectangles, styles, z-order band, visibility and coordinate conversion.
#include <algorithm>

#include "host/host.h"
#include "win32/error.h"
#include "win32/message.h"
#include "win32/window_table.h"

using platform::win32::detail::Find;
using platform::win32::detail::Window;

namespace {

bool IsDesktop(HWND hwnd) {
    return hwnd == platform::win32::detail::DesktopHandle();
}

// Tests the window's own flag alone; a hidden parent is not considered.
bool Visible(const Window& w) {
    return (w.style & WS_VISIBLE) != 0;
}

// Makes the window visible or hidden; a window that appears needs painting whole.
void SetVisible(HWND hwnd, bool visible) {
    using namespace platform::win32::detail;
    Window* w = Find(hwnd);
    // A window already in the wanted state is left alone, so showing it twice does not ask for a
    // second full paint.
    if (w == nullptr || Visible(*w) == visible) {
        return;
    }
    if (visible) {
        w->style |= WS_VISIBLE;
        InvalidateAll(*w, true);
        RefreshPointer(hwnd);
    } else {
        w->style &= ~WS_VISIBLE;
        // A hidden window drops its pending paint. Nothing is lost, as showing it again
        // invalidates the whole of it.
        w->hasUpdate = false;
    }
}

}  // namespace

namespace {

// Gives `rect` the desktop's rectangle, or `of(window)` for another window.
template <typename F>
BOOL ReadRect(HWND hwnd, LPRECT rect, F of) {
    // A null rectangle fails without setting an error code, unlike an unknown window.
    if (rect == nullptr) {
        return FALSE;
    }
    if (IsDesktop(hwnd)) {
        *rect = platform::win32::detail::DesktopRect();
        return TRUE;
    }
    const Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = of(*w);
    return TRUE;
}

}  // namespace

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    return ReadRect(hwnd, rect, [](const Window& w) { return w.rect; });
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    return ReadRect(hwnd, rect, [](const Window& w) {
        // Client rectangles start at (0, 0), so right and bottom are the client width and height;
        // ClientToScreen turns such coordinates into screen ones.
        return RECT{0, 0, platform::win32::detail::ClientWidth(w),
                    platform::win32::detail::ClientHeight(w)};
    });
}

// This window system draws no menu bars, so the menu flag changes nothing.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL /*menu*/, DWORD /*exStyle*/) {
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The rectangle comes in as the wanted client area and leaves as the outer window. With a
    // frame of 22 at the top and 3 on the other sides, {0, 0, 640, 480} becomes {-3, -22, 643,
    // 483}.
    const auto f = platform::win32::detail::FrameFor(style);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    using namespace platform::win32::detail;
    Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The limits may change cx and cy, and asking for them may destroy the window, so this comes
    // before any state is read and w is fetched again.
    if (!(flags & SWP_NOSIZE)) {
        ApplySizeLimits(hwnd, cx, cy);
        w = Find(hwnd);
        if (w == nullptr) {
            return FALSE;
        }
    }
    const RECT oldRect = w->rect;
    const int oldClientW = ClientWidth(*w);
    const int oldClientH = ClientHeight(*w);
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        // A move keeps the size: {10, 10, 110, 60} moved to (50, 40) becomes {50, 40, 150, 90}. A
        // new size is applied afterwards, measured from the new corner.
        r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(cx, 0);
        r.bottom = r.top + std::max(cy, 0);
    }
    w->rect = r;
    if (!(flags & SWP_NOZORDER)) {
        // Only these two values change the band; HWND_TOP and the others leave it as it was. The
        // style bit is then rewritten from topmost so that the two agree.
        if (insertAfter == HWND_TOPMOST) {
            w->topmost = true;
        } else if (insertAfter == HWND_NOTOPMOST) {
            w->topmost = false;
        }
        w->exStyle = w->topmost ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~WS_EX_TOPMOST);
    }
    // The changes are worked out before any message goes out, because handlers may alter the
    // window again. A change of outer or client size calls for a repaint, but only a change of
    // client size sends WM_SIZE.
    const bool moved = r.left != oldRect.left || r.top != oldRect.top;
    const bool resized = ClientWidth(*w) != oldClientW || ClientHeight(*w) != oldClientH;
    const bool outerResized = r.right - r.left != oldRect.right - oldRect.left ||
                              r.bottom - r.top != oldRect.bottom - oldRect.top;
    if (!(flags & SWP_NOREDRAW) && Visible(*w) &&
        (resized || outerResized || (flags & SWP_FRAMECHANGED))) {
        InvalidateAll(*w, true);
    }
    // Showing wins when both flags are given. A window that appears here is invalidated whole even
    // with SWP_NOREDRAW, since SetVisible does not see the flags.
    if (flags & SWP_SHOWWINDOW) {
        SetVisible(hwnd, true);
    } else if (flags & SWP_HIDEWINDOW) {
        SetVisible(hwnd, false);
    }
    SyncHost();
    if (moved && Find(hwnd)) {
        // WM_MOVE carries the client area's screen position, not the window's corner. Negative
        // positions survive the WORD casts, as GET_X_LPARAM and GET_Y_LPARAM restore the sign.
        const RECT c = ClientOnScreen(*Find(hwnd));
        CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(c.left), static_cast<WORD>(c.top)));
    }
    if (resized && Find(hwnd)) {
        // The size is read again here, so a WM_MOVE handler that resized the window does not lead
        // to an outdated WM_SIZE.
        const Window* now = Find(hwnd);
        CallProc(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(ClientWidth(*now)),
                            static_cast<WORD>(ClientHeight(*now))));
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // SWP_NOZORDER matters because the null insertAfter equals HWND_TOP; with the flag set it is
    // not looked at.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

LONG GetWindowLongA(HWND hwnd, int index) {
    // The desktop has no entry in the table, so it gets a fixed style, and 0 for other indexes
    // with no error set.
    if (IsDesktop(hwnd)) {
        return index == GWL_STYLE ? static_cast<LONG>(WS_POPUP | WS_VISIBLE) : 0;
    }
    const Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->exStyle);
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
}

// The frame follows the style at once: the client area is always derived from it.
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    using namespace platform::win32::detail;
    Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG old = 0;
    switch (index) {
        case GWL_STYLE:
            old = static_cast<LONG>(w->style);
            // The style is stored as given, without a repaint or WM_SIZE. SetWindowPos with
            // SWP_FRAMECHANGED asks for the repaint of a visible window.
            w->style = static_cast<DWORD>(value);
            break;
        case GWL_EXSTYLE:
            // The topmost band is changed only by SetWindowPos.
            old = static_cast<LONG>(w->exStyle);
            // The caller's topmost bit is dropped and the real band put in its place, so the style
            // cannot disagree with what SetWindowPos set.
            w->exStyle =
                (static_cast<DWORD>(value) & ~WS_EX_TOPMOST) | (w->topmost ? WS_EX_TOPMOST : 0);
            break;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
    }
    // An old value of 0 looks the same as failure, so the error is cleared to let callers tell the
    // two apart with GetLastError.
    SetLastError(ERROR_SUCCESS);
    SyncHost();
    return old;
}

BOOL ShowWindow(HWND hwnd, int command) {
    using namespace platform::win32::detail;
    const Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const BOOL wasVisible = Visible(*w) ? TRUE : FALSE;
    // Every command but SW_HIDE just makes the window visible; the minimise, maximise and restore
    // commands leave its rectangle unchanged.
    SetVisible(hwnd, command != SW_HIDE);
    SyncHost();
    // The result is the earlier visibility, not success: showing a hidden window returns FALSE.
    return wasVisible;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    if (point == nullptr) {
        return FALSE;
    }
    // Desktop coordinates are taken as screen coordinates already, so the point stays as it is.
    if (IsDesktop(hwnd)) {
        return TRUE;
    }
    const Window* w = Find(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    const RECT c = platform::win32::detail::ClientOnScreen(*w);
    // With the client area at (103, 122) on the screen, the client point (5, 5) becomes (108,
    // 127).
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

int GetSystemMetrics(int index) {
    const RECT desk = platform::win32::detail::DesktopRect();
    switch (index) {
        case SM_CXSCREEN:
            return desk.right - desk.left;
        case SM_CYSCREEN:
            return desk.bottom - desk.top;
        // An unsupported index gives 0 and sets no error.
        default:
            return 0;
    }
}
