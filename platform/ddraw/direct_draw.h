// Inside DirectDraw, not part of the platform's outward face.
// The DirectDraw object: cooperative level, display modes, the video-memory budget, and
// the factory of surfaces, palettes and clippers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "com/com.h"
#include "ddraw/ddraw.h"
#include "ddraw/pixel_format.h"

namespace platform::ddraw {

class Surface;

// The same overrides serve both interfaces, so a mode set through one is seen through the other.
// Surfaces are given a pointer to this object and can ask it for the display's size, format and
// memory.
class DirectDraw final : public IDirectDraw, public IDirectDraw2, public com::RefCounted {
  public:
    DirectDraw();
    ~DirectDraw() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    KEL_COM_REFCOUNT()

    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                          IUnknown* outer) override;
    HRESULT CreateSurface(LPDDSURFACEDESC description, LPDIRECTDRAWSURFACE* surface,
                          IUnknown* outer) override;
    HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC description, LPVOID context,
                             LPDDENUMMODESCALLBACK callback) override;
    HRESULT FlipToGDISurface() override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC description) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags) override;
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override;
    HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) override;

    // For the surfaces.
    int DisplayWidth() const;
    int DisplayHeight() const;
    PixelFormat DisplayFormat() const;
    // Grows whenever the display mode is set: surfaces made before are lost.
    std::uint64_t ModeGeneration() const { return modeGeneration_; }
    // True means the bytes are now charged and must go back once through ReturnVideoMemory; false
    // charges nothing.
    bool ReserveVideoMemory(std::size_t bytes);
    void ReturnVideoMemory(std::size_t bytes);
    // Null until a primary is made, and again after PrimaryGone.
    Surface* Primary() const { return primary_; }
    void PrimaryGone(const Surface* surface);
    // Handed out by reference: what one user leaves in the buffer is there for the next.
    std::vector<std::uint32_t>& PresentBuffer() { return presentBuffer_; }

  private:
    // Both makers rely on CreateSurface having checked the pointers and the level, and set out
    // only when they succeed.
    HRESULT CreatePrimary(const DDSURFACEDESC& description, Surface*& out);
    HRESULT CreateOffscreen(const DDSURFACEDESC& description, Surface*& out);

    // At kNone, CreateSurface and SetDisplayMode both refuse.
    enum class Level { kNone, kNormal, kExclusive };
    Level level_ = Level::kNone;
    HWND hwnd_ = nullptr;
    // The width, height and depth below count only while this is true.
    bool modeSet_ = false;
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    int modeBits_ = 0;
    // The GDI screen depth from before the first mode change, meaningful only while modeSet_
    // holds.
    int savedScreenBits_ = 0;
    std::uint64_t modeGeneration_ = 0;
    // Bytes reserved and not yet returned.
    std::size_t videoMemoryUsed_ = 0;
    // Not owned: no reference is taken, so PrimaryGone has to clear it.
    Surface* primary_ = nullptr;
    std::vector<std::uint32_t> presentBuffer_;
};

}  // namespace platform::ddraw
