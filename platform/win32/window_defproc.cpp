// The default window procedure: what a window does with a message it does not handle.
#include "win32/message.h"
#include "win32/window_table.h"

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM /*wParam*/, LPARAM lParam) {
    using namespace platform::win32::detail;
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_PAINT: {
            // Validating is what keeps an unhandled paint from coming back for ever.
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            // Windows have no pixels of their own here: a class brush counts as erased.
            const Window* w = Find(hwnd);
            return w != nullptr && w->classBackground != nullptr ? 1 : 0;
        }
        case WM_NCHITTEST: {
            const Window* w = Find(hwnd);
            return w ? HitTest(*w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) : HTNOWHERE;
        }
        case WM_SETCURSOR: {
            const UINT hit = LOWORD(static_cast<DWORD>(lParam));
            if (hit == HTCLIENT) {
                const Window* w = Find(hwnd);
                if (w == nullptr || w->classCursor == nullptr) {
                    return FALSE;
                }
                SetCursor(w->classCursor);
                return TRUE;
            }
            // Over the frame, the ordinary arrow.
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            return TRUE;
        }
        default:
            return 0;
    }
}
