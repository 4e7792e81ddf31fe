// Inside DirectDraw, not part of the platform's outward face.
// DirectDraw palettes: 256 entries, with PC_EXPLICIT entries standing for entries of the
// system palette.
#pragma once

#include <array>
#include <cstdint>

#include "com/com.h"
#include "ddraw/ddraw.h"

namespace platform::ddraw {

// The system palette of an 8-bit display: the twenty static colours at 0-9 and 246-255,
// black elsewhere. As XRGB.
const std::array<std::uint32_t, 256>& SystemPaletteXrgb();
const std::array<RGBQUAD, 256>& SystemPaletteColors();

class Palette final : public IDirectDrawPalette, public com::RefCounted {
  public:
    Palette(DWORD caps, const PALETTEENTRY* entries);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    KEL_COM_REFCOUNT()

    HRESULT GetCaps(LPDWORD caps) override;
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) override;
    HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

    // The colours the entries stand for.
    const std::uint32_t* Xrgb() const { return xrgb_.data(); }
    const RGBQUAD* Colors() const { return colors_.data(); }

  private:
    void Resolve(DWORD first, DWORD count);

    DWORD caps_;
    std::array<PALETTEENTRY, 256> entries_{};
    std::array<std::uint32_t, 256> xrgb_{};
    std::array<RGBQUAD, 256> colors_{};
};

}  // namespace platform::ddraw
