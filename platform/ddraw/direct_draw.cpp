/*
 * Holds the state of one DirectDraw object: cooperative level, display mode, video-memory count
 * and primary surface. SetDisplayMode acts only after SetCooperativeLevel has granted the
 * exclusive level. While a mode is set the display queries answer from the stored mode; otherwise
 * they ask the host for its desktop. Setting or restoring a mode also moves the generation number
 * on and tells the GDI side the new screen depth. The destructor restores the mode, so a caller
 * that forgets to do it still gets the desktop back.
 */
#include "ddraw/direct_draw.h"

#include <algorithm>
#include <cstring>

#include "host/host.h"
#include "win32/gdi.h"

namespace platform::ddraw {
namespace {

// The desktop's own depth while no mode of ours is set.
constexpr int kDesktopBits = 32;

// Two sizes pass: the structure's size in this build and the fixed DDSURFACEDESC_SIZE32. Null
// fails, so a caller for whom null is allowed must test for it first.
bool DescriptionSizeOk(const DDSURFACEDESC* d) {
    return d != nullptr &&
           (d->dwSize == sizeof(DDSURFACEDESC) || d->dwSize == DDSURFACEDESC_SIZE32);
}

void DescribeMode(DDSURFACEDESC& out, int width, int height, const PixelFormat& format) {
    // The memset would wipe dwSize, so it is kept and put back: the caller finds the size it
    // passed in.
    const DWORD size = out.dwSize;
    std::memset(&out, 0, sizeof out);
    out.dwSize = size;
    out.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    out.dwWidth = static_cast<DWORD>(width);
    out.dwHeight = static_cast<DWORD>(height);
    // Rows are described as packed, with no padding: 640 pixels at 2 bytes give a pitch of 1280.
    out.lPitch = width * format.BytesPerPixel();
    out.dwRefreshRate = 60;
    format.Describe(out.ddpfPixelFormat);
}

}  // namespace

DirectDraw::DirectDraw() : RefCounted("ddraw") {}

DirectDraw::~DirectDraw() {
    // The user's display comes back with the object that changed it.
    RestoreDisplayMode();
}

// The two interfaces are separate base classes, so each id must lead to its own base. Any id other
// than IDirectDraw2 is judged against IDirectDraw.
HRESULT DirectDraw::QueryInterface(REFIID riid, void** object) {
    if (riid == IID_IDirectDraw2) {
        return com::QueryInterfaceAs<IDirectDraw2>(this, riid, object, {IID_IDirectDraw2});
    }
    return com::QueryInterfaceAs<IDirectDraw>(this, riid, object, {IID_IDirectDraw});
}

int DirectDraw::DisplayWidth() const {
    return modeSet_ ? modeWidth_ : host::Current().DesktopWidth();
}

int DirectDraw::DisplayHeight() const {
    return modeSet_ ? modeHeight_ : host::Current().DesktopHeight();
}

// The host's high-colour layout matters only at 16 bits, where it decides between 565 and 555.
PixelFormat DirectDraw::DisplayFormat() const {
    return PixelFormat::ForDepth(modeSet_ ? modeBits_ : kDesktopBits,
                                 host::Current().Capabilities().highColorLayout);
}

bool DirectDraw::ReserveVideoMemory(std::size_t bytes) {
    const std::size_t total = host::Current().Capabilities().videoMemoryBytes;
    // Testing bytes against the total first keeps total - bytes from wrapping. With a total of 4
    // MB and 3 MB used, a request for 2 MB fails because 3 > 2.
    if (bytes > total || videoMemoryUsed_ > total - bytes) {
        return false;
    }
    videoMemoryUsed_ += bytes;
    return true;
}

// Must be given exactly what a successful ReserveVideoMemory took: the count is unsigned and goes
// down unchecked.
void DirectDraw::ReturnVideoMemory(std::size_t bytes) {
    videoMemoryUsed_ -= bytes;
}

void DirectDraw::PrimaryGone(const Surface* surface) {
    // A surface other than the current primary leaves the pointer alone. Clearing it is what lets
    // CreatePrimary succeed again.
    if (primary_ == surface) {
        primary_ = nullptr;
    }
}

// Accepts full-screen and exclusive together with a window, or normal without either of them. One
// of the pair alone is refused, even beside normal. A refused call leaves the level and window as
// they were.
HRESULT DirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags) {
    const DWORD exclusive = DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE;
    if ((flags & exclusive) == exclusive) {
        if (hwnd == nullptr || (flags & DDSCL_NORMAL) != 0) {
            return DDERR_INVALIDPARAMS;
        }
        level_ = Level::kExclusive;
    } else if ((flags & exclusive) != 0 || (flags & DDSCL_NORMAL) == 0) {
        return DDERR_INVALIDPARAMS;
    } else {
        level_ = Level::kNormal;
    }
    hwnd_ = hwnd;
    return DD_OK;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD, LPDDSURFACEDESC description, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) {
    // A null description is valid here and means no filter.
    if (callback == nullptr || (description != nullptr && !DescriptionSizeOk(description))) {
        return DDERR_INVALIDPARAMS;
    }
    const host::DisplayCapabilities& display = host::Current().Capabilities();
    for (const auto& mode : display.modes) {
        if (description != nullptr) {
            const DWORD f = description->dwFlags;
            // A field filters only if its flag is set: with DDSD_WIDTH alone and a width of 640,
            // modes of every height at 640 pass.
            if (((f & DDSD_WIDTH) && description->dwWidth != static_cast<DWORD>(mode.width)) ||
                ((f & DDSD_HEIGHT) && description->dwHeight != static_cast<DWORD>(mode.height)) ||
                ((f & DDSD_PIXELFORMAT) && description->ddpfPixelFormat.dwRGBBitCount !=
                                               static_cast<DWORD>(mode.bitsPerPixel))) {
                continue;
            }
        }
        // Each mode gets a fresh description, so whatever a callback writes into it does not reach
        // the next one.
        DDSURFACEDESC found{};
        found.dwSize = sizeof found;
        DescribeMode(found, mode.width, mode.height,
                     PixelFormat::ForDepth(mode.bitsPerPixel, display.highColorLayout));
        if (callback(&found, context) == DDENUMRET_CANCEL) {
            break;
        }
    }
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC description) {
    if (!DescriptionSizeOk(description)) {
        return DDERR_INVALIDPARAMS;
    }
    DescribeMode(*description, DisplayWidth(), DisplayHeight(), DisplayFormat());
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
    return SetDisplayMode(width, height, bitsPerPixel, 0, 0);
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD, DWORD) {
    if (level_ != Level::kExclusive) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    // The limits are checked while the values are still unsigned, so the casts to int below lose
    // nothing.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
        return DDERR_INVALIDMODE;
    }
    const host::DisplayMode mode{static_cast<int>(width), static_cast<int>(height),
                                 static_cast<int>(bitsPerPixel)};
    // The host is asked before any field changes, so a refusal leaves the earlier mode and its
    // generation standing.
    if (!host::Current().EnterExclusiveMode(mode)) {
        return DDERR_UNSUPPORTEDMODE;
    }
    // Only the first change saves the depth. Going from a 32-bit desktop to 8 and then to 16 must
    // still restore 32, not 8.
    if (!modeSet_) {
        savedScreenBits_ = win32::ScreenBitsPerPixel();
    }
    modeSet_ = true;
    modeWidth_ = mode.width;
    modeHeight_ = mode.height;
    modeBits_ = mode.bitsPerPixel;
    ++modeGeneration_;
    win32::SetScreenBitsPerPixel(mode.bitsPerPixel);
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    // With no mode set this does nothing, so the destructor may call it after an explicit restore.
    if (modeSet_) {
        modeSet_ = false;
        ++modeGeneration_;
        // A host uninstalled first has taken its display with it.
        if (host::Installed()) {
            host::Current().LeaveExclusiveMode();
        }
        // Stands outside the host test: the GDI depth goes back even when the host is already
        // gone.
        win32::SetScreenBitsPerPixel(savedScreenBits_);
    }
    return DD_OK;
}

HRESULT DirectDraw::FlipToGDISurface() {
    return DD_OK;
}

// Returns at once, without looking at the flags or the event.
HRESULT DirectDraw::WaitForVerticalBlank(DWORD, HANDLE) {
    return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(LPDDSCAPS, LPDWORD total, LPDWORD free) {
    const std::size_t all = host::Current().Capabilities().videoMemoryBytes;
    // If the host's total is below the amount in use, the answer is 0 and not a wrapped
    // difference.
    const std::size_t left = all > videoMemoryUsed_ ? all - videoMemoryUsed_ : 0;
    // Either pointer may be null. Sizes are capped to fit a DWORD: 8 GB would otherwise be cut
    // down to 0.
    if (total != nullptr) {
        *total = static_cast<DWORD>(std::min<std::size_t>(all, 0xFFFFFFFFu));
    }
    if (free != nullptr) {
        *free = static_cast<DWORD>(std::min<std::size_t>(left, 0xFFFFFFFFu));
    }
    return DD_OK;
}

}  // namespace platform::ddraw
