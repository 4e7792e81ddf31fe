// Handing messages to window procedures.
#include "win32/error.h"
#include "win32/message.h"
#include "win32/window_table.h"

LRESULT DispatchMessageA(const MSG* msg) {
    // A thread message, or one for a window that has gone, has nobody to go to.
    if (msg == nullptr || msg->hwnd == nullptr ||
        platform::win32::detail::Find(msg->hwnd) == nullptr) {
        return 0;
    }
    return platform::win32::detail::CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (platform::win32::detail::Find(hwnd) == nullptr) {
        if (hwnd != GetDesktopWindow()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        }
        return 0;
    }
    return platform::win32::detail::CallProc(hwnd, message, wParam, lParam);
}

// No keyboard input reaches this window system, so there are no keys to turn into
// characters.
BOOL TranslateMessage(const MSG* /*msg*/) {
    return FALSE;
}
