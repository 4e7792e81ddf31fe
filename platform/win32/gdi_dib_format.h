// Inside GDI: reading a BITMAPINFO, shared by CreateDIBSection and StretchDIBits.
#pragma once

#include <array>
#include <cstddef>

#include "win32/types.h"

namespace platform::win32::gdi {

struct DibFormat {
    int width = 0;
    int height = 0;  // rows, positive
    bool topDown = false;
    int bitsPerPixel = 0;
    int stride = 0;
    std::size_t imageBytes = 0;  // stride x height
    // Direct-colour layouts: 16 and 32 bits by their masks, 24 bits fixed blue-green-red.
    DWORD redMask = 0;
    DWORD greenMask = 0;
    DWORD blueMask = 0;
    // Indexed layouts: the colour table after the header (RGBQUADs for DIB_RGB_COLORS,
    // 16-bit palette indexes for DIB_PAL_COLORS) and how many entries it has.
    const BYTE* colorTable = nullptr;
    int colorCount = 0;
};

// False for what cannot be drawn or held: a header shorter than 40 bytes, a width of 0 or
// less, a height of 0, an unknown depth, compression other than BI_RGB (or BI_BITFIELDS at
// 16 and 32 bits), masks that are empty or not contiguous, or more than 2^31 - 1 bytes of
// pixels.
bool ParseDib(const BITMAPINFO* info, DibFormat& format);

struct Palette;

// The colour table as RGB colours, 256 entries, black past the table's end. With
// DIB_PAL_COLORS the entries index `palette` (those past its end read as black). False for
// any other usage.
bool ReadColorTable(const DibFormat& format, UINT usage, const Palette& palette,
                    std::array<RGBQUAD, 256>& colors);

// A contiguous mask's lowest bit and width.
struct MaskField {
    int shift = 0;
    int bits = 0;
};
MaskField FieldOf(DWORD mask);

}  // namespace platform::win32::gdi
