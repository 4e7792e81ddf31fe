// Inside GDI: colours into and out of a target's pixel format.
#pragma once

#include <cstdint>

#include "win32/gdi.h"
#include "win32/gdi_dib_format.h"

namespace platform::win32::gdi {

// A field of `bits` bits widened to 8 bits, its top bits repeated into the low ones so
// that full scale stays full scale.
BYTE Expand(DWORD field, int bits);

// The colour-table index nearest to the colour (squared distance; the lowest index wins a tie).
BYTE NearestIndex(const RGBQUAD* colors, BYTE r, BYTE g, BYTE b);

// One target's pixel format. 8 bits: the nearest index of the target's colours; 16 bits:
// each channel cut to its mask's width; 24 and 32 bits: blue, green, red (and a zero byte).
class PixelCodec {
  public:
    explicit PixelCodec(const PixelTarget& target);

    bool Drawable() const { return bytes_ != 0; }
    int Bytes() const { return bytes_; }
    std::uint8_t* Address(int x, int y) const {
        return pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_ +
               static_cast<std::ptrdiff_t>(x) * bytes_;
    }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    DWORD Encode(BYTE r, BYTE g, BYTE b) const;
    COLORREF Decode(DWORD value) const;
    DWORD Load(const std::uint8_t* p) const;
    void Store(std::uint8_t* p, DWORD value) const;

  private:
    std::uint8_t* pixels_ = nullptr;
    std::ptrdiff_t pitch_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bytes_ = 0;
    MaskField red_;
    MaskField green_;
    MaskField blue_;
    const RGBQUAD* colors_ = nullptr;
};

}  // namespace platform::win32::gdi
