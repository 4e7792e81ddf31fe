// Creating and destroying windows, and calling their procedures.
#include <algorithm>
#include <cstring>

#include "win32/error.h"
#include "win32/message.h"
#include "win32/window_table.h"

namespace platform::win32::detail {
namespace {

constexpr UINT_PTR kHandleStep = 0x10;

// The window's last message and its removal from the table.
void FinishDestroy(HWND hwnd) {
    // The window must still be in the table here, because CallProc looks up its procedure there.
    // Once the entry is erased, every Window pointer to it is dead.
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    auto& t = TheTable();
    t.windows.erase(hwnd);
    SetLiveHandle(hwnd, false);
    ForgetMessagesFor(hwnd);
    SyncHost();
}

// A default x replaces y as well, and a default width replaces height. On an 800 by 600 desktop,
// full defaults give position (100, 75) and size 600 by 450. Negative sizes become zero.
RECT InitialRect(int x, int y, int width, int height) {
    const RECT desk = DesktopRect();
    const int dw = desk.right - desk.left;
    const int dh = desk.bottom - desk.top;
    if (x == CW_USEDEFAULT) {
        x = dw / 8;
        y = dh / 8;
    }
    if (width == CW_USEDEFAULT) {
        width = dw * 3 / 4;
        height = dh * 3 / 4;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    return RECT{x, y, x + width, y + height};
}

// The size limits are asked for first of all, as the window is given its size. False
// when the window went meanwhile.
bool LimitInitialSize(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    int width = w->rect.right - w->rect.left;
    int height = w->rect.bottom - w->rect.top;
    ApplySizeLimits(hwnd, width, height);
    // Asking for the limits can run code that destroys the window, so the earlier pointer may be
    // stale and the handle is looked up afresh.
    w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    w->rect.right = w->rect.left + width;
    w->rect.bottom = w->rect.top + height;
    return true;
}

}  // namespace

// The procedure is copied out before the call because its handler may destroy the window and free
// w. A window that is gone answers 0, which CreateWindowExA takes as a refused WM_NCCREATE.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const Window* w = Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    WNDPROC proc = w->proc;
    return proc ? proc(hwnd, message, wParam, lParam)
                : DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace platform::win32::detail

using platform::win32::detail::CallProc;
using platform::win32::detail::Find;
using platform::win32::detail::TheTable;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    using namespace platform::win32::detail;
    const WNDCLASSA* wc = FindClass(className);
    if (wc == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A window on the desktop counts as top-level and has a null parent; ResetWindows relies on
    // that to pick the windows it destroys directly.
    if (parent == DesktopHandle()) {
        parent = nullptr;
    }
    if (parent != nullptr && Find(parent) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto& t = TheTable();
    auto w = std::make_unique<Window>();
    const HWND hwnd = reinterpret_cast<HWND>(t.nextHandle);
    t.nextHandle += kHandleStep;
    w->handle = hwnd;
    w->order = t.nextOrder++;
    w->proc = wc->lpfnWndProc;
    w->classCursor = wc->hCursor;
    w->classBackground = wc->hbrBackground;
    // Visibility comes after WM_CREATE, as the window is shown then.
    w->style = style & ~WS_VISIBLE;
    w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
    w->exStyle = exStyle;
    w->rect = InitialRect(x, y, width, height);
    w->parent = parent;
    w->title = windowName ? windowName : "";
    // The table owns the window from here on and w is empty, so later steps go by the handle. It
    // is entered before the hook runs so that the hook can find it and replace its procedure ahead
    // of the first message.
    t.windows.emplace(hwnd, std::move(w));
    SetLiveHandle(hwnd, true);
    if (t.createHook) {
        t.createHook(hwnd);
    }
    if (!LimitInitialSize(hwnd)) {
        return nullptr;
    }

    // These are the caller's own values, not the resolved ones: CW_USEDEFAULT is passed on
    // unchanged, and style still carries WS_VISIBLE although the window is hidden.
    CREATESTRUCTA cs{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // A refusal here removes the window with WM_NCDESTROY alone, as it never saw WM_CREATE. A
    // failed WM_CREATE below goes through DestroyWindow and so gets WM_DESTROY too.
    if (CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
        if (Find(hwnd)) {
            FinishDestroy(hwnd);
        }
        return nullptr;
    }
    if (Find(hwnd) == nullptr ||
        CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (Find(hwnd)) {
            DestroyWindow(hwnd);
        }
        return nullptr;
    }
    // WM_CREATE may have succeeded and still destroyed the window, in which case there is no
    // handle to return.
    if (Find(hwnd) == nullptr) {
        return nullptr;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
    }
    SyncHost();
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    using namespace platform::win32::detail;
    Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A WM_DESTROY handler may call DestroyWindow on its own window again; the flag ends that
    // second call at once instead of recursing.
    if (w->destroying) {
        return TRUE;
    }
    w->destroying = true;
    w->style &= ~WS_VISIBLE;
    CallProc(hwnd, WM_DESTROY, 0, 0);
    // Children go after the parent's WM_DESTROY and before its WM_NCDESTROY, and the recursion
    // takes their own children along. Each handle is looked up again because an earlier handler
    // may already have destroyed it.
    for (HWND child : WindowsInOrder()) {
        const Window* c = Find(child);
        if (c != nullptr && c->parent == hwnd) {
            DestroyWindow(child);
        }
    }
    FinishDestroy(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return hwnd == platform::win32::detail::DesktopHandle() || Find(hwnd) != nullptr;
}

HWND GetDesktopWindow() {
    return platform::win32::detail::DesktopHandle();
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    const auto* w = Find(hwnd);
    if (w == nullptr || buffer == nullptr || size <= 0) {
        return 0;
    }
    // One byte is kept for the terminator: the title "Window" with a size of 4 gives "Win" and
    // returns 3.
    const std::size_t n = std::min(w->title.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, w->title.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam)
                : DefWindowProcA(hwnd, message, wParam, lParam);
}

namespace platform::win32 {

void SetWindowCreateHook(WindowCreateHook hook) {
    TheTable().createHook = hook;
}

// With a null proc the window falls back to DefWindowProcA, since CallProc checks for that.
WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc) {
    detail::Window* w = Find(hwnd);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    WNDPROC old = w->proc;
    w->proc = proc;
    return old;
}

// Windows go first because their procedures still run while they are destroyed and may touch the
// cursor or the desktop. The create hook is not cleared.
void ResetWindows() {
    using namespace detail;
    auto order = WindowsInOrder();
    std::reverse(order.begin(), order.end());
    for (HWND hwnd : order) {
        const Window* w = Find(hwnd);
        if (w != nullptr && w->parent == nullptr) {
            DestroyWindow(hwnd);
        }
    }
    ResetClasses();
    ResetCursors();
    ResetPointer();
    ResetDesktopInvalidations();
    ResetHostReport();
}

}  // namespace platform::win32
