#include "ddraw/surface.h"

#include <algorithm>
#include <cstring>

#include "ddraw/clipper.h"
#include "ddraw/direct_draw.h"
#include "ddraw/palette.h"
#include "ddraw/present.h"
#include "fault/fault.h"
#include "host/host.h"
#include "win32/gdi.h"

namespace platform::ddraw {
namespace {

bool DescriptionSizeOk(const DDSURFACEDESC* d) {
    return d != nullptr &&
           (d->dwSize == sizeof(DDSURFACEDESC) || d->dwSize == DDSURFACEDESC_SIZE32);
}

// Rows start on 8-byte boundaries, so a 24-bit row is usually wider than its pixels.
int PitchFor(int width, const PixelFormat& format) {
    // Adding 7 and clearing the low three bits rounds up: three 24-bit pixels take 9 bytes, and
    // the pitch is 16.
    return (width * format.BytesPerPixel() + 7) & ~7;
}

template <typename T>
void Exchange(T*& slot, T* incoming) {
    // The new reference is taken before the old one is dropped, so setting the object already held
    // cannot free it in between.
    if (incoming != nullptr) {
        incoming->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = incoming;
}

// Hands out what the surface holds with a reference added, or `none` when it holds nothing.
template <typename T, typename Out>
HRESULT HandOut(T* held, Out** out, HRESULT none) {
    if (out == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *out = held;
    // The caller's pointer has already been set to null here, so it holds no stale value when the
    // call fails.
    if (held == nullptr) {
        return none;
    }
    held->AddRef();
    return DD_OK;
}

}  // namespace

// The pixel memory is sized from pitch_, which must stay declared before memory_. If that
// allocation throws, the body has not run and no reference on the owner is left behind.
Surface::Surface(DirectDraw* owner, int width, int height, PixelFormat format, DWORD caps,
                 std::size_t videoBytes, bool displayFormat)
    : RefCounted("ddraw"),
      owner_(owner),
      width_(width),
      height_(height),
      pitch_(PitchFor(width, format)),
      format_(format),
      caps_(caps),
      videoBytes_(videoBytes),
      displayFormat_(displayFormat),
      memory_(static_cast<std::size_t>(pitch_) * height),
      lossSeen_(host::Current().DisplayLossCount()),
      generation_(owner->ModeGeneration()) {
    static_cast<IDirectDraw*>(owner_)->AddRef();
}

std::size_t Surface::MemoryBytes(int width, int height, const PixelFormat& format) {
    return static_cast<std::size_t>(PitchFor(width, format)) * static_cast<std::size_t>(height);
}

// The owner is used almost to the end, so its reference goes last: releasing it earlier could
// destroy the object that still has to take back the video memory.
Surface::~Surface() {
    if (dc_ != nullptr) {
        ::ReleaseDC(nullptr, dc_);
    }
    if (back_ != nullptr) {
        // The program may hold its own reference to the back buffer, which then outlives this
        // surface; its link to the front is cut before the release so that it does not dangle.
        back_->front_ = nullptr;
        back_->Release();
    }
    if (front_ != nullptr) {
        front_->back_ = nullptr;
    }
    Exchange<Palette>(palette_, nullptr);
    Exchange<Clipper>(clipper_, nullptr);
    owner_->PrimaryGone(this);
    owner_->ReturnVideoMemory(videoBytes_);
    static_cast<IDirectDraw*>(owner_)->Release();
}

HRESULT Surface::QueryInterface(REFIID riid, void** object) {
    // The two interfaces are separate bases with their own pointers, so the requested one picks
    // the template argument. Other ids go through the IDirectDrawSurface call.
    if (riid == IID_IDirectDrawSurface3) {
        return com::QueryInterfaceAs<IDirectDrawSurface3>(this, riid, object,
                                                          {IID_IDirectDrawSurface3});
    }
    return com::QueryInterfaceAs<IDirectDrawSurface>(this, riid, object, {IID_IDirectDrawSurface});
}

// Only the link from front to back is counted. A counted link in the other direction would make a
// cycle that keeps both surfaces alive.
void Surface::AttachBackBuffer(Surface* back) {
    back_ = back;
    back->front_ = this;
}

// Nothing marks surfaces when the display goes; each compares its own stamps. One that saw loss
// count 2 is lost once the host reports 3, or as soon as the owner's mode generation differs.
bool Surface::Lost() {
    return generation_ != owner_->ModeGeneration() ||
           lossSeen_ < host::Current().DisplayLossCount();
}

HRESULT Surface::IsLost() {
    return Lost() ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::Restore() {
    // A code from fault::Take ends the call before any state is changed.
    if (auto code = fault::Take("Restore")) {
        return *code;
    }
    if (front_ != nullptr) {
        return DDERR_IMPLICITLYCREATED;  // the chain is restored through its front
    }
    if (!Lost()) {
        return DD_OK;
    }
    if (!host::Current().DisplayAvailable()) {
        return DDERR_WRONGMODE;
    }
    // A surface in the display's format cannot come back in another mode; the primary
    // also has the mode's size.
    const bool primary = (caps_ & DDSCAPS_PRIMARYSURFACE) != 0;
    // A surface that took a 16-bit display format is refused in an 8-bit mode, while one created
    // with an explicit format passes unless it is the primary and its size differs.
    if ((displayFormat_ && !(format_ == owner_->DisplayFormat())) ||
        (primary && (width_ != owner_->DisplayWidth() || height_ != owner_->DisplayHeight()))) {
        return DDERR_WRONGMODE;
    }
    // The memory is kept; what it held is gone with the display.
    for (Surface* s = this; s != nullptr; s = s->back_) {
        // Front and back are cleared and stamped together, so the back buffer, which cannot be
        // restored by itself, does not stay lost.
        s->memory_.Clear();
        s->lossSeen_ = host::Current().DisplayLossCount();
        s->generation_ = owner_->ModeGeneration();
    }
    return DD_OK;
}

void Surface::Describe(DDSURFACEDESC& out) const {
    // The caller's dwSize is saved across the clearing, because it says which of the accepted
    // structure sizes the caller uses.
    const DWORD size = out.dwSize;
    std::memset(&out, 0, sizeof out);
    out.dwSize = size;
    out.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    out.dwWidth = static_cast<DWORD>(width_);
    out.dwHeight = static_cast<DWORD>(height_);
    out.lPitch = pitch_;
    format_.Describe(out.ddpfPixelFormat);
    out.ddsCaps.dwCaps = caps_;
    if (back_ != nullptr) {
        out.dwFlags |= DDSD_BACKBUFFERCOUNT;
        out.dwBackBufferCount = 1;
    }
    if (srcKeySet_) {
        out.dwFlags |= DDSD_CKSRCBLT;
        out.ddckCKSrcBlt = srcKey_;
    }
    if (destKeySet_) {
        out.dwFlags |= DDSD_CKDESTBLT;
        out.ddckCKDestBlt = destKey_;
    }
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC description) {
    if (!DescriptionSizeOk(description)) {
        return DDERR_INVALIDPARAMS;
    }
    Describe(*description);
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format) {
    if (format == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    format_.Describe(*format);
    return DD_OK;
}

HRESULT Surface::GetCaps(LPDDSCAPS caps) {
    if (caps == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    caps->dwCaps = caps_;
    return DD_OK;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC description, DWORD flags, HANDLE) {
    if (auto code = fault::Take("Lock")) {
        return *code;
    }
    if (!DescriptionSizeOk(description)) {
        return DDERR_INVALIDPARAMS;
    }
    if (Lost()) {
        return DDERR_SURFACELOST;
    }
    if (Busy()) {
        return DDERR_SURFACEBUSY;
    }
    if (rect != nullptr &&
        (rect->left < 0 || rect->top < 0 || rect->right > width_ || rect->bottom > height_ ||
         rect->left >= rect->right || rect->top >= rect->bottom)) {
        return DDERR_INVALIDRECT;
    }
    // Contents may be given up only where the whole surface is locked.
    const bool whole = rect == nullptr || (rect->left == 0 && rect->top == 0 &&
                                           rect->right == width_ && rect->bottom == height_);
    std::uint8_t* first = memory_.Write(!(whole && (flags & DDLOCK_DISCARDCONTENTS) != 0));
    if (rect != nullptr) {
        first += static_cast<std::ptrdiff_t>(rect->top) * pitch_ +
                 static_cast<std::ptrdiff_t>(rect->left) * format_.BytesPerPixel();
    }
    Describe(*description);
    description->dwFlags |= DDSD_LPSURFACE;
    description->lpSurface = first;
    locked_ = true;
    return DD_OK;
}

// The pointer argument is ignored: Lock refuses a busy surface, so there is just one lock to end.
// What was drawn through the pointer is presented now.
HRESULT Surface::Unlock(LPVOID) {
    if (!locked_) {
        return DDERR_NOTLOCKED;
    }
    locked_ = false;
    PresentIfVisible();
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* dc) {
    if (auto code = fault::Take("GetDC")) {
        return *code;
    }
    if (dc == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (dc_ != nullptr) {
        return DDERR_DCALREADYCREATED;
    }
    if (Lost()) {
        return DDERR_SURFACELOST;
    }
    if (locked_) {
        return DDERR_SURFACEBUSY;
    }
    win32::PixelTarget target;
    target.pixels = memory_.Write();
    target.width = width_;
    target.height = height_;
    target.pitch = pitch_;
    target.bitsPerPixel = format_.Bits();
    target.redMask = format_.RedMask();
    target.greenMask = format_.GreenMask();
    target.blueMask = format_.BlueMask();
    if (format_.kind == PixelKind::kIndexed8) {
        std::copy_n(PaletteColors(), dcColors_.size(), dcColors_.begin());
        target.colors = dcColors_.data();
    }
    dc_ = win32::CreateTargetDC(target);
    if (dc_ == nullptr) {
        return DDERR_CANTCREATEDC;
    }
    *dc = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc) {
    if (dc_ == nullptr) {
        return DDERR_NODC;
    }
    // Only the context this surface handed out is accepted; another one leaves it busy.
    if (dc != dc_) {
        return DDERR_INVALIDPARAMS;
    }
    ::ReleaseDC(nullptr, dc_);
    dc_ = nullptr;
    PresentIfVisible();
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
    const DWORD which = flags & (DDCKEY_SRCBLT | DDCKEY_DESTBLT);
    // Exactly one of the two key flags must be given; both or neither fail. Other bits are
    // ignored.
    if (which != DDCKEY_SRCBLT && which != DDCKEY_DESTBLT) {
        return DDERR_INVALIDPARAMS;
    }
    bool& set = which == DDCKEY_SRCBLT ? srcKeySet_ : destKeySet_;
    DDCOLORKEY& slot = which == DDCKEY_SRCBLT ? srcKey_ : destKey_;
    // A null key removes the key: the old value stays in the slot, but the flag keeps it from
    // being used.
    set = key != nullptr;
    if (key != nullptr) {
        slot = *key;
    }
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (key == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // Flags are compared whole here, so extra bits fail, unlike in SetColorKey. A valid flag whose
    // key is not set falls through to DDERR_NOCOLORKEY.
    if (flags == DDCKEY_SRCBLT && srcKeySet_) {
        *key = srcKey_;
    } else if (flags == DDCKEY_DESTBLT && destKeySet_) {
        *key = destKey_;
    } else if (flags == DDCKEY_SRCBLT || flags == DDCKEY_DESTBLT) {
        return DDERR_NOCOLORKEY;
    } else {
        return DDERR_INVALIDPARAMS;
    }
    return DD_OK;
}

HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE palette) {
    Palette* p = nullptr;
    if (palette != nullptr) {
        // Only this implementation's palettes are accepted, since their colours are read directly.
        // Null detaches the current one.
        p = dynamic_cast<Palette*>(palette);
        if (p == nullptr) {
            return DDERR_INVALIDOBJECT;
        }
    }
    Exchange(palette_, p);
    // On an 8-bit primary new colours change the picture though no pixel has changed, so it is
    // shown again.
    PresentIfVisible();
    return DD_OK;
}

HRESULT Surface::GetPalette(LPDIRECTDRAWPALETTE* palette) {
    return HandOut(palette_, palette, DDERR_NOPALETTEATTACHED);
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER clipper) {
    Clipper* c = nullptr;
    if (clipper != nullptr) {
        c = dynamic_cast<Clipper*>(clipper);
        if (c == nullptr) {
            return DDERR_INVALIDOBJECT;
        }
    }
    Exchange(clipper_, c);
    return DD_OK;
}

HRESULT Surface::GetClipper(LPDIRECTDRAWCLIPPER* clipper) {
    return HandOut(clipper_, clipper, DDERR_NOCLIPPERATTACHED);
}

HRESULT Surface::FindAttached(const DDSCAPS* caps, Surface** attached) {
    if (caps == nullptr || attached == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *attached = nullptr;
    // The back buffer must have all the requested bits; a request with no bits matches it as well.
    if (back_ == nullptr || (back_->caps_ & caps->dwCaps) != caps->dwCaps) {
        return DDERR_NOTFOUND;
    }
    back_->AddRef();
    *attached = back_;
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* attached) {
    Surface* s = nullptr;
    // A null `attached` is passed on as null, so FindAttached reports it and the result check
    // below avoids writing through it. When nothing is found, the caller gets null.
    const HRESULT hr = FindAttached(caps, attached ? &s : nullptr);
    if (hr != DDERR_INVALIDPARAMS) {
        *attached = s;
    }
    return hr;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE3* attached) {
    Surface* s = nullptr;
    const HRESULT hr = FindAttached(caps, attached ? &s : nullptr);
    // The assignment converts to the IDirectDrawSurface3 base, whose address differs from the
    // other interface's.
    if (hr != DDERR_INVALIDPARAMS) {
        *attached = s;
    }
    return hr;
}

HRESULT Surface::GetDDInterface(LPVOID* directDraw) {
    if (directDraw == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    auto* dd = static_cast<IDirectDraw*>(owner_);
    dd->AddRef();
    *directDraw = dd;
    return DD_OK;
}

// A back buffer asks its front and not the primary, even if the front has no palette. Null means
// that the callers use the system palette.
const Palette* Surface::EffectivePalette() const {
    if (palette_ != nullptr) {
        return palette_;
    }
    // An 8-bit surface without a palette of its own shows the screen's colours.
    const Surface* screen = front_ != nullptr ? front_ : owner_->Primary();
    return screen != nullptr ? screen->palette_ : nullptr;
}

const std::uint32_t* Surface::PaletteXrgb() const {
    const Palette* p = EffectivePalette();
    return p != nullptr ? p->Xrgb() : SystemPaletteXrgb().data();
}

const RGBQUAD* Surface::PaletteColors() const {
    const Palette* p = EffectivePalette();
    return p != nullptr ? p->Colors() : SystemPaletteColors().data();
}

View Surface::AsTarget() {
    memory_.Write();
    return AsView();
}

View Surface::AsView() {
    View v;
    // Only a target view is written through.
    v.pixels = const_cast<std::uint8_t*>(memory_.Read());
    v.width = width_;
    v.height = height_;
    v.pitch = pitch_;
    v.format = format_;
    v.palette = format_.kind == PixelKind::kIndexed8 ? PaletteXrgb() : nullptr;
    return v;
}

void Surface::PresentIfVisible() {
    // Drawing on a back buffer shows nothing until a flip. A lost primary is skipped because its
    // size or format may no longer match the mode.
    if ((caps_ & DDSCAPS_PRIMARYSURFACE) == 0 || Lost()) {
        return;
    }
    PresentView(AsView(), owner_->PresentBuffer());
}

}  // namespace platform::ddraw
