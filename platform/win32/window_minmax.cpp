// The size limits a window's procedure gives through WM_GETMINMAXINFO, asked for wherever
// a window's size is set.
#include <algorithm>

#include "win32/window_table.h"

namespace platform::win32::detail {
namespace {

// Larger than any screen: a window is not held to the desktop's size.
constexpr LONG kLargestTrackSize = 32767;

bool HasSizeLimits(DWORD style) {
    return (style & WS_THICKFRAME) != 0 || (style & (WS_POPUP | WS_CHILD)) == 0;
}

}  // namespace

void ApplySizeLimits(HWND hwnd, int& width, int& height) {
    const Window* w = Find(hwnd);
    if (w == nullptr || !HasSizeLimits(w->style)) {
        return;
    }
    const FrameInsets f = FrameFor(w->style);
    const RECT desk = DesktopRect();
    const LONG frameWidth = f.left + f.right;
    const LONG frameHeight = f.top + f.bottom;
    MINMAXINFO info{};
    info.ptMaxSize = {desk.right - desk.left + frameWidth, desk.bottom - desk.top + frameHeight};
    info.ptMaxPosition = {-f.left, -f.top};
    info.ptMinTrackSize = {frameWidth, frameHeight};
    info.ptMaxTrackSize = {kLargestTrackSize, kLargestTrackSize};
    CallProc(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const LONG maxWidth = std::max(info.ptMaxTrackSize.x, info.ptMinTrackSize.x);
    const LONG maxHeight = std::max(info.ptMaxTrackSize.y, info.ptMinTrackSize.y);
    width = static_cast<int>(std::clamp<LONG>(width, info.ptMinTrackSize.x, maxWidth));
    height = static_cast<int>(std::clamp<LONG>(height, info.ptMinTrackSize.y, maxHeight));
}

}  // namespace platform::win32::detail
