// Making surfaces, palettes, clippers, and the DirectDraw object itself.
#include <cstdint>
#include <new>

#include "ddraw/clipper.h"
#include "ddraw/direct_draw.h"
#include "ddraw/palette.h"
#include "ddraw/surface.h"
#include "fault/fault.h"
#include "host/host.h"

namespace platform::ddraw {
namespace {

// The same limit SetDisplayMode puts on a mode. It also means a side can be cast to int without
// loss.
constexpr int kMaxSide = 16384;
// Surfaces placed in video memory report both of these bits, whichever the caller asked for.
constexpr DWORD kVideoCaps = DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;

// direct_draw.cpp has its own copy of this test in its unnamed namespace; a change to the accepted
// sizes belongs in both.
bool DescriptionSizeOk(const DDSURFACEDESC* d) {
    return d != nullptr &&
           (d->dwSize == sizeof(DDSURFACEDESC) || d->dwSize == DDSURFACEDESC_SIZE32);
}

}  // namespace

// Sorts a request into a primary or an offscreen surface once the checks common to both have
// passed. The out pointer is cleared right after the argument check, so a later refusal leaves the
// caller with null.
HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC description, LPDIRECTDRAWSURFACE* surface,
                                  IUnknown* outer) {
    // A code taken here ends the call before the arguments are checked, which is why surface is
    // tested for null separately.
    if (auto code = fault::Take("CreateSurface")) {
        if (surface != nullptr) {
            *surface = nullptr;
        }
        return *code;
    }
    if (surface == nullptr || !DescriptionSizeOk(description)) {
        return DDERR_INVALIDPARAMS;
    }
    *surface = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // Neither kind of surface can be made until SetCooperativeLevel has succeeded once.
    if (level_ == Level::kNone) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    Surface* made = nullptr;
    // ddsCaps counts only when DDSD_CAPS is set. Without the flag caps is 0, and the request is
    // taken as an offscreen one.
    const DWORD caps = (description->dwFlags & DDSD_CAPS) ? description->ddsCaps.dwCaps : 0;
    const HRESULT hr = (caps & DDSCAPS_PRIMARYSURFACE) ? CreatePrimary(*description, made)
                                                       : CreateOffscreen(*description, made);
    if (SUCCEEDED(hr)) {
        *surface = static_cast<IDirectDrawSurface*>(made);
    }
    return hr;
}

// Makes the front surface and, for a flipping chain, one back buffer of the same size and format.
// The caller gets here only with DDSD_CAPS set, so dwCaps can be read directly.
HRESULT DirectDraw::CreatePrimary(const DDSURFACEDESC& description, Surface*& out) {
    const DWORD caps = description.ddsCaps.dwCaps;
    if (primary_ != nullptr) {
        return DDERR_PRIMARYSURFACEALREADYEXISTS;
    }
    // A primary takes its size and format from the display, so a description that names them is
    // refused.
    if ((description.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if ((caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_BACKBUFFER)) != 0) {
        return DDERR_INVALIDCAPS;
    }
    const bool chain = (caps & DDSCAPS_FLIP) != 0;
    // A chain must be complex, have exactly one back buffer and be made at the exclusive level. A
    // missing or zero count is an invalid parameter, while 2 or more is unsupported.
    if (chain) {
        if ((caps & DDSCAPS_COMPLEX) == 0) {
            return DDERR_INVALIDCAPS;
        }
        if ((description.dwFlags & DDSD_BACKBUFFERCOUNT) == 0 ||
            description.dwBackBufferCount == 0) {
            return DDERR_INVALIDPARAMS;
        }
        if (description.dwBackBufferCount > 1) {
            return DDERR_UNSUPPORTED;
        }
        if (level_ != Level::kExclusive) {
            return DDERR_NOEXCLUSIVEMODE;
        }
    }
    const int width = DisplayWidth();
    const int height = DisplayHeight();
    const PixelFormat format = DisplayFormat();
    // A full-screen chain lives in video memory; the window-mode primary is the desktop's
    // own memory and costs nothing more.
    const std::size_t bytes =
        level_ == Level::kExclusive ? Surface::MemoryBytes(width, height, format) : 0;
    // At the normal level bytes is 0, so the request adds nothing to the count.
    if (!ReserveVideoMemory(bytes)) {
        return DDERR_OUTOFVIDEOMEMORY;
    }
    // Built from what is really made, not copied from the caller: the flip bits appear only on a
    // chain.
    const DWORD frontCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | kVideoCaps |
                            (chain ? DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_FRONTBUFFER : 0);
    Surface* front = nullptr;
    try {
        front = new Surface(this, width, height, format, frontCaps, bytes, true);
    } catch (const std::bad_alloc&) {
        // No surface exists to answer for the reservation, so it is given back by hand.
        ReturnVideoMemory(bytes);
        return DDERR_OUTOFMEMORY;
    }
    if (chain) {
        // The back buffer is charged on its own, so a chain costs twice the bytes of a lone
        // primary.
        if (!ReserveVideoMemory(bytes)) {
            front->Release();
            return DDERR_OUTOFVIDEOMEMORY;
        }
        try {
            front->AttachBackBuffer(new Surface(
                this, width, height, format,
                DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | kVideoCaps, bytes, true));
        } catch (const std::bad_alloc&) {
            // Returns only the back buffer's share; the front surface was told its own byte count
            // when it was made.
            ReturnVideoMemory(bytes);
            front->Release();
            return DDERR_OUTOFMEMORY;
        }
    }
    // Set last, when nothing more can fail, so a half-made chain is never recorded as the primary.
    primary_ = front;
    out = front;
    return DD_OK;
}

// Makes a plain surface of the caller's size, in the caller's pixel format or, if none is given,
// the display's.
HRESULT DirectDraw::CreateOffscreen(const DDSURFACEDESC& description, Surface*& out) {
    const DWORD caps = (description.dwFlags & DDSD_CAPS) ? description.ddsCaps.dwCaps : 0;
    constexpr DWORD kRefused = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP |
                               DDSCAPS_OVERLAY | DDSCAPS_ZBUFFER | DDSCAPS_3DDEVICE |
                               DDSCAPS_MIPMAP | DDSCAPS_ALPHA | DDSCAPS_TEXTURE;
    // Asking for system and video memory at once is a contradiction. Asking for neither is allowed
    // and means video memory.
    if ((caps & kRefused) != 0 || (caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) ==
                                      (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) {
        return DDERR_INVALIDCAPS;
    }
    if ((description.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
        description.dwWidth == 0 || description.dwHeight == 0) {
        return DDERR_INVALIDPARAMS;
    }
    // Checked before the casts to int, with a separate error for each side.
    if (description.dwWidth > kMaxSide) {
        return DDERR_TOOBIGWIDTH;
    }
    if (description.dwHeight > kMaxSide) {
        return DDERR_TOOBIGHEIGHT;
    }
    const int width = static_cast<int>(description.dwWidth);
    const int height = static_cast<int>(description.dwHeight);
    PixelFormat format = DisplayFormat();
    const bool ownFormat = (description.dwFlags & DDSD_PIXELFORMAT) != 0;
    // format starts as the display's and is replaced only if the caller gave one. After a failed
    // parse its value is not used.
    if (ownFormat && !ParsePixelFormat(description.ddpfPixelFormat,
                                       host::Current().Capabilities().highColorLayout, format)) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    // System memory is not charged. When video memory runs short the call fails; it does not fall
    // back to system memory.
    const bool system = (caps & DDSCAPS_SYSTEMMEMORY) != 0;
    const std::size_t bytes = system ? 0 : Surface::MemoryBytes(width, height, format);
    if (!ReserveVideoMemory(bytes)) {
        return DDERR_OUTOFVIDEOMEMORY;
    }
    // Only the own-DC and write-only bits are carried over from the caller. The memory bits state
    // where the surface was put, so one made without a preference reports video memory.
    const DWORD madeCaps = DDSCAPS_OFFSCREENPLAIN | (caps & (DDSCAPS_OWNDC | DDSCAPS_WRITEONLY)) |
                           (system ? DDSCAPS_SYSTEMMEMORY : kVideoCaps);
    try {
        // The last argument is true when the format was taken from the display and not from the
        // caller.
        out = new Surface(this, width, height, format, madeCaps, bytes, !ownFormat);
    } catch (const std::bad_alloc&) {
        ReturnVideoMemory(bytes);
        return DDERR_OUTOFMEMORY;
    }
    if (description.dwFlags & DDSD_CKSRCBLT) {
        // The description is const and SetColorKey is handed a plain pointer, so it gets a local
        // copy.
        DDCOLORKEY key = description.ddckCKSrcBlt;
        out->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                  IUnknown* outer) {
    if (auto code = fault::Take("CreatePalette")) {
        if (palette != nullptr) {
            *palette = nullptr;
        }
        return *code;
    }
    // entries must point to a full 256 entries, since the Palette constructor copies that many.
    if (palette == nullptr || entries == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *palette = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    if ((flags & DDPCAPS_8BIT) == 0) {
        return DDERR_UNSUPPORTED;  // only 256-entry palettes
    }
    *palette = new Palette(flags, entries);
    return DD_OK;
}

// Needs no cooperative level and ignores the flags.
HRESULT DirectDraw::CreateClipper(DWORD, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) {
    if (clipper == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *clipper = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    *clipper = new Clipper();
    return DD_OK;
}

}  // namespace platform::ddraw

// The out pointer is cleared before anything else, so every failure leaves a non-null one holding
// null. The host may be absent: the display check is then skipped and the object is still made.
HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer) {
    if (directDraw != nullptr) {
        *directDraw = nullptr;
    }
    if (auto code = platform::fault::Take("DirectDrawCreate")) {
        return *code;
    }
    if (directDraw == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    // Small values stand for the default driver with hardware or emulation only.
    if (reinterpret_cast<std::uintptr_t>(guid) > 2 && !(*guid == GUID_NULL)) {
        // Only 0, 1, 2 or a pointer to GUID_NULL gets past. The small values are never read
        // through, as the comparison with 2 comes first.
        return DDERR_INVALIDDIRECTDRAWGUID;
    }
    // A machine that offers no display mode has no display to draw on.
    if (platform::host::Installed() && platform::host::Current().Capabilities().modes.empty()) {
        return DDERR_NODIRECTDRAWHW;
    }
    *directDraw = static_cast<IDirectDraw*>(new platform::ddraw::DirectDraw());
    return DD_OK;
}
