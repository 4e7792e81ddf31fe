// Inside DirectDraw, not part of the platform's outward face.
// A DirectDraw surface in memory, under both IDirectDrawSurface and IDirectDrawSurface3.
// It holds a reference on its DirectDraw object, its palette and its clipper; the front
// of a flipping chain holds its back buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "com/com.h"
#include "ddraw/blit.h"
#include "ddraw/ddraw.h"
#include "ddraw/pixel_format.h"
#include "ddraw/surface_memory.h"

namespace platform::ddraw {

class DirectDraw;
class Palette;
class Clipper;

class Surface final : public IDirectDrawSurface,
                      public IDirectDrawSurface3,
                      public com::RefCounted {
  public:
    // `videoBytes` were reserved from the owner's budget and go back with the surface.
    // `displayFormat`: the surface follows the display mode's format (none was asked for).
    Surface(DirectDraw* owner, int width, int height, PixelFormat format, DWORD caps,
            std::size_t videoBytes, bool displayFormat);
    ~Surface() override;

    // The memory a surface of this size and format takes.
    static std::size_t MemoryBytes(int width, int height, const PixelFormat& format);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    KEL_COM_REFCOUNT()

    HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                LPDDBLTFX fx) override;
    HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE3 source, LPRECT sourceRect, DWORD flags,
                LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect,
                    DWORD trans) override;
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE3 source, LPRECT sourceRect,
                    DWORD trans) override;
    HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override;
    HRESULT Flip(LPDIRECTDRAWSURFACE3 target, DWORD flags) override;
    HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* attached) override;
    HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE3* attached) override;
    HRESULT GetCaps(LPDDSCAPS caps) override;
    HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) override;
    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC description) override;
    HRESULT IsLost() override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC description, DWORD flags, HANDLE event) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Restore() override;
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) override;
    HRESULT Unlock(LPVOID surfaceData) override;
    HRESULT GetDDInterface(LPVOID* directDraw) override;

    // Makes `back` this surface's back buffer (taking over the caller's reference).
    void AttachBackBuffer(Surface* back);
    // The surface as a blit sees it; 8-bit views carry the colours of their indexes. A view
    // for reading, and one to write into (bytes shared with another surface are copied).
    View AsView();
    View AsTarget();

  private:
    HRESULT BltImpl(LPRECT destRect, Surface* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx);
    // Whether a plain copy of all of `source` onto all of this surface can share its bytes.
    bool CanShare(const Surface& source, const Rect& to, const Rect& from) const;
    // Whether this blit repeats the last one into this surface with neither side written
    // since: it would bring the same bytes again.
    bool Repeats(const Surface& source, const Rect& to, const Rect& from,
                 const SourceKey& key) const;
    HRESULT BltFastImpl(DWORD x, DWORD y, Surface* source, LPRECT sourceRect, DWORD trans);
    HRESULT FlipImpl(Surface* target);
    // The attached surface with the given capabilities, with a reference added.
    HRESULT FindAttached(const DDSCAPS* caps, Surface** attached);
    bool Lost();
    bool Busy() const { return locked_ || dc_ != nullptr; }
    const Palette* EffectivePalette() const;
    const std::uint32_t* PaletteXrgb() const;
    const RGBQUAD* PaletteColors() const;
    void Describe(DDSURFACEDESC& out) const;
    // Shows the surface when it is what the screen shows: the primary, or the chain front.
    void PresentIfVisible();

    DirectDraw* owner_;
    int width_;
    int height_;
    int pitch_;
    PixelFormat format_;
    DWORD caps_;
    std::size_t videoBytes_;
    bool displayFormat_;
    SurfaceMemory memory_;
    std::uint64_t lossSeen_;
    std::uint64_t generation_;
    bool locked_ = false;
    HDC dc_ = nullptr;
    // The colours an 8-bit surface's device context draws with, taken when it is made:
    // the palette may be changed or freed while the context is out.
    std::array<RGBQUAD, 256> dcColors_{};
    bool srcKeySet_ = false;
    DDCOLORKEY srcKey_{};
    bool destKeySet_ = false;
    DDCOLORKEY destKey_{};
    Palette* palette_ = nullptr;
    Clipper* clipper_ = nullptr;
    Surface* back_ = nullptr;  // owned reference: the front's back buffer
    // The last blit into this surface and the stamps of both sides just after it.
    struct LastCopy {
        const Surface* source = nullptr;
        std::uint64_t sourceStamp = 0;
        std::uint64_t stamp = 0;
        Rect to;
        Rect from;
        SourceKey key;
    };
    LastCopy lastCopy_;
    Surface* front_ = nullptr;  // the chain front of a back buffer, not a reference
};

}  // namespace platform::ddraw
