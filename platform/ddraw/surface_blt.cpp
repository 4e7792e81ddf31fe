// Blt, BltFast and Flip.
#include <algorithm>
#include <utility>

#include "ddraw/surface.h"
#include "fault/fault.h"

namespace platform::ddraw {
namespace {

Rect FromRECT(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Equal edges are not inverted, so empty rectangles pass this test.
bool Inverted(const RECT& r) {
    return r.right < r.left || r.bottom < r.top;
}

bool Inside(const Rect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// A rectangle wholly outside comes out inverted: left 700 and right 800 on a width of 640 give
// left 700 and right 640.
Rect Intersect(const Rect& r, int width, int height) {
    return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width),
            std::min(r.bottom, height)};
}

// A source of another surface; another kind of object cannot be read.
Surface* Impl(IDirectDrawSurface* s) {
    // A foreign object gives null just as a null argument does, so Blt and Flip compare with the
    // original pointer to tell the two apart.
    return s == nullptr ? nullptr : dynamic_cast<Surface*>(s);
}
Surface* Impl(IDirectDrawSurface3* s) {
    return s == nullptr ? nullptr : dynamic_cast<Surface*>(s);
}

// Key values are raw pixel values of the source, so they go with the source's format, not the
// destination's.
SourceKey KeyFrom(const DDCOLORKEY& k, const PixelFormat& sourceFormat) {
    return SourceKey::Within(sourceFormat, k.dwColorSpaceLowValue, k.dwColorSpaceHighValue);
}

}  // namespace

HRESULT Surface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                     LPDDBLTFX fx) {
    if (source != nullptr && Impl(source) == nullptr) {
        return DDERR_INVALIDOBJECT;
    }
    return BltImpl(destRect, Impl(source), sourceRect, flags, fx);
}

HRESULT Surface::Blt(LPRECT destRect, LPDIRECTDRAWSURFACE3 source, LPRECT sourceRect, DWORD flags,
                     LPDDBLTFX fx) {
    if (source != nullptr && Impl(source) == nullptr) {
        return DDERR_INVALIDOBJECT;
    }
    return BltImpl(destRect, Impl(source), sourceRect, flags, fx);
}

HRESULT Surface::BltImpl(LPRECT destRect, Surface* source, LPRECT sourceRect, DWORD flags,
                         LPDDBLTFX fx) {
    if (auto code = fault::Take("Blt")) {
        return *code;
    }
    constexpr DWORD kSupported =
        DDBLT_WAIT | DDBLT_ASYNC | DDBLT_COLORFILL | DDBLT_KEYSRC | DDBLT_KEYSRCOVERRIDE;
    if ((flags & ~kSupported) != 0) {
        return DDERR_UNSUPPORTED;
    }
    if ((flags & (DDBLT_COLORFILL | DDBLT_KEYSRCOVERRIDE)) != 0 && fx == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (destRect != nullptr && Inverted(*destRect)) {
        return DDERR_INVALIDRECT;
    }
    if (Lost()) {
        return DDERR_SURFACELOST;
    }
    if (Busy()) {
        return DDERR_SURFACEBUSY;
    }
    const Rect to = destRect != nullptr ? FromRECT(*destRect) : Rect{0, 0, width_, height_};
    const Rect clip = Intersect(to, width_, height_);

    if (flags & DDBLT_COLORFILL) {
        Fill(AsTarget(), clip, fx->dwFillColor & format_.ValueMask());
        PresentIfVisible();
        return DD_OK;
    }
    if (source == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (source->Lost()) {
        return DDERR_SURFACELOST;
    }
    if (source != this && source->Busy()) {
        return DDERR_SURFACEBUSY;
    }
    const Rect from =
        sourceRect != nullptr ? FromRECT(*sourceRect) : Rect{0, 0, source->width_, source->height_};
    if ((sourceRect != nullptr && Inverted(*sourceRect)) ||
        !Inside(from, source->width_, source->height_)) {
        return DDERR_INVALIDRECT;
    }
    SourceKey key;
    if (flags & DDBLT_KEYSRCOVERRIDE) {
        key = KeyFrom(fx->ddckSrcColorkey, source->format_);
    } else if (flags & DDBLT_KEYSRC) {
        if (!source->srcKeySet_) {
            return DDERR_NOCOLORKEY;
        }
        key = KeyFrom(source->srcKey_, source->format_);
    }
    if (Repeats(*source, to, from, key)) {
        return DD_OK;  // nothing would change, on the surface or on the screen
    }
    if (!key.enabled && CanShare(*source, to, from)) {
        memory_.Share(source->memory_);
    } else {
        const View target = AsTarget();
        Transfer(target, to, clip, source->AsView(), from, key);
    }
    lastCopy_ = {source, source->memory_.Stamp(), memory_.Stamp(), to, from, key};
    PresentIfVisible();
    return DD_OK;
}

bool Surface::Repeats(const Surface& source, const Rect& to, const Rect& from,
                      const SourceKey& key) const {
    const LastCopy& last = lastCopy_;
    // Indexes go through palettes, which may have changed; a copy onto itself is no repeat.
    return &source != this && last.source == &source && format_.kind != PixelKind::kIndexed8 &&
           source.format_.kind != PixelKind::kIndexed8 &&
           last.sourceStamp == source.memory_.Stamp() && last.stamp == memory_.Stamp() &&
           last.to == to && last.from == from && last.key == key;
}

bool Surface::CanShare(const Surface& source, const Rect& to, const Rect& from) const {
    const Rect whole{0, 0, width_, height_};
    // Indexes are not shared: the two surfaces' palettes may differ.
    return &source != this && source.width_ == width_ && source.height_ == height_ &&
           source.pitch_ == pitch_ && source.format_ == format_ &&
           format_.kind != PixelKind::kIndexed8 && to == whole && from == whole;
}

HRESULT Surface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect,
                         DWORD trans) {
    // Here a foreign object ends as DDERR_INVALIDPARAMS, like null, whereas Blt answers
    // DDERR_INVALIDOBJECT.
    return BltFastImpl(x, y, Impl(source), sourceRect, trans);
}

HRESULT Surface::BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE3 source, LPRECT sourceRect,
                         DWORD trans) {
    return BltFastImpl(x, y, Impl(source), sourceRect, trans);
}

HRESULT Surface::BltFastImpl(DWORD x, DWORD y, Surface* source, LPRECT sourceRect, DWORD trans) {
    if (source == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if ((trans & DDBLTFAST_DESTCOLORKEY) != 0) {
        return DDERR_UNSUPPORTED;
    }
    if (Lost() || source->Lost()) {
        return DDERR_SURFACELOST;
    }
    if (Busy() || (source != this && source->Busy())) {
        return DDERR_SURFACEBUSY;
    }
    const Rect from =
        sourceRect != nullptr ? FromRECT(*sourceRect) : Rect{0, 0, source->width_, source->height_};
    if (x > static_cast<DWORD>(width_) || y > static_cast<DWORD>(height_) ||
        (sourceRect != nullptr && Inverted(*sourceRect)) ||
        !Inside(from, source->width_, source->height_)) {
        return DDERR_INVALIDRECT;
    }
    const Rect to{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + from.Width(),
                  static_cast<int>(y) + from.Height()};
    // BltFast does not clip.
    if (!Inside(to, width_, height_)) {
        return DDERR_INVALIDRECT;
    }
    SourceKey key;
    if (trans & DDBLTFAST_SRCCOLORKEY) {
        if (!source->srcKeySet_) {
            return DDERR_NOCOLORKEY;
        }
        key = KeyFrom(source->srcKey_, source->format_);
    }
    const View target = AsTarget();
    Transfer(target, to, to, source->AsView(), from, key);
    PresentIfVisible();
    return DD_OK;
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE target, DWORD) {
    if (target != nullptr && Impl(target) == nullptr) {
        return DDERR_INVALIDOBJECT;
    }
    return FlipImpl(Impl(target));
}

HRESULT Surface::Flip(LPDIRECTDRAWSURFACE3 target, DWORD) {
    if (target != nullptr && Impl(target) == nullptr) {
        return DDERR_INVALIDOBJECT;
    }
    return FlipImpl(Impl(target));
}

HRESULT Surface::FlipImpl(Surface* target) {
    if (back_ == nullptr) {
        return DDERR_NOTFLIPPABLE;
    }
    // The chain has one back buffer, so a target can only name that one; null means the same.
    if (target != nullptr && target != back_) {
        return DDERR_INVALIDPARAMS;
    }
    if (Lost()) {
        return DDERR_SURFACELOST;
    }
    // Both surfaces must be free, because a lock's pointer or a device context would otherwise
    // stay on memory that has changed sides.
    if (Busy() || back_->Busy()) {
        return DDERR_SURFACEBUSY;
    }
    // Only the memory blocks change places, with no pixels copied. The surface objects keep their
    // roles, keys and palettes, and the back buffer now holds the previous front picture.
    swap(memory_, back_->memory_);
    PresentIfVisible();
    return DD_OK;
}

}  // namespace platform::ddraw
