// Device contexts: the screen's and windows' (which draw nothing here), memory contexts
// that draw into a selected DIB section, and contexts over a caller's pixel memory.
#include <atomic>

#include "host/host.h"
#include "win32/error.h"
#include "win32/gdi_state.h"

namespace platform::win32 {

namespace {

// Atomic because GetDeviceCaps and RealizePalette read the display's depth without the state's
// mutex.
std::atomic<int> g_screenBits{32};
// Zero means no size was set, and the host's desktop is asked instead.
std::atomic<int> g_screenWidth{0};
std::atomic<int> g_screenHeight{0};

int ScreenWidth() {
    if (int w = g_screenWidth.load()) {
        return w;
    }
    return host::Installed() ? host::Current().DesktopWidth() : 0;
}

int ScreenHeight() {
    if (int h = g_screenHeight.load()) {
        return h;
    }
    return host::Installed() ? host::Current().DesktopHeight() : 0;
}

int RasterCaps(int bits) {
    return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
           (bits == 8 ? RC_PALETTE : 0);
}

}  // namespace

void SetScreenBitsPerPixel(int bits) {
    g_screenBits.store(bits);
}

int ScreenBitsPerPixel() {
    return g_screenBits.load();
}

// Takes the pair or nothing: (640, 0) stores zero for both, which hands the size back to the host.
void SetScreenSize(int width, int height) {
    g_screenWidth.store(width > 0 && height > 0 ? width : 0);
    g_screenHeight.store(width > 0 && height > 0 ? height : 0);
}

// Copies the description, not the pixels, so the caller's memory must outlive the context. No
// bitmap is attached, and SelectObject turns this kind away.
HDC CreateTargetDC(const PixelTarget& target) {
    auto& state = gdi::Gdi();
    std::lock_guard lock(state.mutex);
    auto dc = std::make_unique<gdi::DeviceContext>();
    dc->kind = gdi::DeviceContext::Kind::kTarget;
    dc->target = target;
    return gdi::AddContext(state, std::move(dc));
}

// Stock objects live outside the map and are not counted.
int LiveGdiObjects() {
    auto& state = gdi::Gdi();
    std::lock_guard lock(state.mutex);
    return static_cast<int>(state.objects.size());
}

int LiveDeviceContexts() {
    auto& state = gdi::Gdi();
    std::lock_guard lock(state.mutex);
    return static_cast<int>(state.contexts.size());
}

}  // namespace platform::win32

using platform::win32::gdi::DeviceContext;

// Makes a new context on each call, to be ended with ReleaseDC or DeleteDC. Its target stays
// empty, so GetPixel and SetPixel give CLR_INVALID; `hwnd` is stored unchecked.
HDC GetDC(HWND hwnd) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    auto dc = std::make_unique<DeviceContext>();
    dc->kind = DeviceContext::Kind::kScreen;
    dc->window = hwnd;
    return platform::win32::gdi::AddContext(state, std::move(dc));
}

// Ends screen and target contexts alike; a refusal returns 0 without setting the last error.
int ReleaseDC(HWND /*hwnd*/, HDC hdc) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    DeviceContext* dc = platform::win32::gdi::FindContext(state, hdc);
    // Memory contexts end with DeleteDC only.
    if (!dc || dc->kind == DeviceContext::Kind::kMemory) {
        return 0;
    }
    platform::win32::gdi::RemoveContext(state, dc);
    return 1;
}

// `hdc` must be null or live, but nothing is taken from it. The new context cannot be drawn into
// until SelectObject gives it a DIB section of 8 bits or more.
HDC CreateCompatibleDC(HDC hdc) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    if (hdc && !platform::win32::gdi::FindContext(state, hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto dc = std::make_unique<DeviceContext>();
    dc->kind = DeviceContext::Kind::kMemory;
    // SelectObject dereferences the current bitmap, so a memory context must never be without one.
    dc->bitmap = &platform::win32::gdi::StockBitmap();
    return platform::win32::gdi::AddContext(state, std::move(dc));
}

// Accepts a context of any kind. A bitmap still selected is released, not deleted, and can then go
// into another context.
BOOL DeleteDC(HDC hdc) {
    auto& state = platform::win32::gdi::Gdi();
    std::lock_guard lock(state.mutex);
    DeviceContext* dc = platform::win32::gdi::FindContext(state, hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    platform::win32::gdi::RemoveContext(state, dc);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    auto& state = platform::win32::gdi::Gdi();
    int bits = 0;
    int width = 0;
    int height = 0;
    {
        // The lock ends with this block, so the host is asked for its desktop size without it
        // held.
        std::lock_guard lock(state.mutex);
        DeviceContext* dc = platform::win32::gdi::FindContext(state, hdc);
        if (!dc) {
            return 0;
        }
        // For the other kinds `bits` stays 0, which sends them to the display's values below, even
        // a memory context with an 8-bit bitmap selected.
        if (dc->kind == DeviceContext::Kind::kTarget) {
            bits = dc->target.bitsPerPixel;
            width = dc->target.width;
            height = dc->target.height;
        }
    }
    // Screen, window and memory contexts describe the display.
    if (bits == 0) {
        bits = platform::win32::ScreenBitsPerPixel();
        width = platform::win32::ScreenWidth();
        height = platform::win32::ScreenHeight();
    }
    switch (index) {
        case HORZRES:
            return width;
        case VERTRES:
            return height;
        case BITSPIXEL:
            return bits;
        case PLANES:
            return 1;
        case NUMCOLORS:
            // 20 matches the static colours of the default palette; every other depth reports -1.
            return bits == 8 ? 20 : -1;
        case SIZEPALETTE:
            return bits == 8 ? 256 : 0;
        case RASTERCAPS:
            return platform::win32::RasterCaps(bits);
        default:
            return 0;
    }
}
