/*
 * Converts colours to and from the pixel format of one target. The PixelCodec constructor picks
 * either a colour table or three channel fields; writing then goes through Encode and Store,
 * reading through Load and Decode. Callers must check Drawable and Contains before using Address,
 * as no later step checks again. The codec owns neither pixels nor colours, so both must outlive
 * it.
 */
#include "win32/gdi_pixels.h"

#include <cstring>

#include "win32/gdi_state.h"

namespace platform::win32::gdi {

namespace {

// Keeps the top bits of the channel: 255 in a 5-bit field at shift 10 is 31 << 10 = 0x7C00. A
// field of 0 bits yields 0.
DWORD Narrow(BYTE c, const MaskField& f) {
    const DWORD v = f.bits >= 8 ? static_cast<DWORD>(c) << (f.bits - 8) : c >> (8 - f.bits);
    return v << f.shift;
}

BYTE Widen(DWORD value, const MaskField& f) {
    // Expand needs at least one bit, as its loop would never advance with 0.
    if (f.bits == 0) {
        return 0;
    }
    const DWORD field = (value >> f.shift) & ((1u << f.bits) - 1);
    return Expand(field, f.bits);
}

}  // namespace

// For 5 bits, 16 becomes 128, then 128 | 128 >> 5 = 132; 31 becomes 248 | 7 = 255. Wider fields
// keep their top 8 bits.
BYTE Expand(DWORD field, int bits) {
    if (bits >= 8) {
        return static_cast<BYTE>(field >> (bits - 8));
    }
    DWORD v = field << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits) {
        v |= v >> bits;
    }
    return static_cast<BYTE>(v);
}

BYTE NearestIndex(const RGBQUAD* colors, BYTE r, BYTE g, BYTE b) {
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so entry 0 is always taken
    // first.
    int bestDistance = 1 << 30;
    for (int i = 0; i < 256 && bestDistance != 0; ++i) {
        const int dr = colors[i].rgbRed - r;
        const int dg = colors[i].rgbGreen - g;
        const int db = colors[i].rgbBlue - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<BYTE>(best);
}

PixelCodec::PixelCodec(const PixelTarget& t) {
    if (!t.pixels || t.width <= 0 || t.height <= 0) {
        return;
    }
    switch (t.bitsPerPixel) {
        case 8:
            colors_ = t.colors ? t.colors : DefaultTargetColors().data();
            break;
        case 16:
            // One missing mask drops all three in favour of 5-5-5.
            if (t.redMask && t.greenMask && t.blueMask) {
                red_ = FieldOf(t.redMask);
                green_ = FieldOf(t.greenMask);
                blue_ = FieldOf(t.blueMask);
            } else {
                red_ = FieldOf(0x7C00);
                green_ = FieldOf(0x03E0);
                blue_ = FieldOf(0x001F);
            }
            break;
        case 24:
        case 32:
            red_ = FieldOf(0xFF0000);
            green_ = FieldOf(0x00FF00);
            blue_ = FieldOf(0x0000FF);
            break;
        default:
            return;
    }
    // Set only once the depth is accepted; an early return leaves bytes_ at 0, which Drawable
    // reports as false.
    pixels_ = t.pixels;
    pitch_ = t.pitch;
    width_ = t.width;
    height_ = t.height;
    bytes_ = t.bitsPerPixel / 8;
}

DWORD PixelCodec::Encode(BYTE r, BYTE g, BYTE b) const {
    if (bytes_ == 1) {
        return NearestIndex(colors_, r, g, b);
    }
    return Narrow(r, red_) | Narrow(g, green_) | Narrow(b, blue_);
}

COLORREF PixelCodec::Decode(DWORD value) const {
    if (bytes_ == 1) {
        const RGBQUAD& c = colors_[value & 0xFF];
        return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    return RGB(Widen(value, red_), Widen(value, green_), Widen(value, blue_));
}

DWORD PixelCodec::Load(const std::uint8_t* p) const {
    // Starts at zero because fewer than four bytes may be copied, and they land in the low end on
    // a little-endian machine.
    DWORD v = 0;
    std::memcpy(&v, p, static_cast<std::size_t>(bytes_));
    return v;
}

// Writes just the pixel's own bytes, so at 24 bits the neighbour is left alone.
void PixelCodec::Store(std::uint8_t* p, DWORD value) const {
    std::memcpy(p, &value, static_cast<std::size_t>(bytes_));
}

}  // namespace platform::win32::gdi
