/*
 * Translates between DirectDraw's format descriptions, raw pixel values and XRGB colours. ForDepth
 * and ParsePixelFormat settle on a PixelKind, and sizes and masks follow from it. ReadPixel and
 * WritePixel move raw values to and from memory, while ToXrgb and FromXrgb change what the value
 * means. Converting a pixel between formats therefore runs through ReadPixel, ToXrgb, FromXrgb and
 * WritePixel in that order. The indexed kind needs a palette of 256 XRGB entries for the two
 * middle steps.
 */
#include "ddraw/pixel_format.h"

#include <cstring>

namespace platform::ddraw {

// A depth other than 8, 16 or 24 gives the 32-bit kind, so a caller that must refuse odd depths
// has to check first.
PixelFormat PixelFormat::ForDepth(int bitsPerPixel, host::Rgb16Layout layout) {
    switch (bitsPerPixel) {
        case 8:
            return {PixelKind::kIndexed8};
        case 16:
            return {layout == host::Rgb16Layout::k565 ? PixelKind::kRgb565 : PixelKind::kRgb555};
        case 24:
            return {PixelKind::kRgb24};
        default:
            return {PixelKind::kRgb32};
    }
}

int PixelFormat::Bits() const {
    switch (kind) {
        case PixelKind::kIndexed8:
            return 8;
        case PixelKind::kRgb565:
        case PixelKind::kRgb555:
            return 16;
        case PixelKind::kRgb24:
            return 24;
        case PixelKind::kRgb32:
            break;
    }
    return 32;
}

// An indexed pixel holds a palette number, not colour bits, so its masks are 0. The 16-bit kinds
// both have five bits of red, one place lower in 555.
DWORD PixelFormat::RedMask() const {
    switch (kind) {
        case PixelKind::kIndexed8:
            return 0;
        case PixelKind::kRgb565:
            return 0xF800;
        case PixelKind::kRgb555:
            return 0x7C00;
        default:
            return 0xFF0000;
    }
}

// Green is where the 16-bit kinds differ in width: six bits in 565, five in 555.
DWORD PixelFormat::GreenMask() const {
    switch (kind) {
        case PixelKind::kIndexed8:
            return 0;
        case PixelKind::kRgb565:
            return 0x07E0;
        case PixelKind::kRgb555:
            return 0x03E0;
        default:
            return 0xFF00;
    }
}

DWORD PixelFormat::BlueMask() const {
    switch (kind) {
        case PixelKind::kIndexed8:
            return 0;
        case PixelKind::kRgb565:
        case PixelKind::kRgb555:
            return 0x001F;
        default:
            return 0xFF;
    }
}

DWORD PixelFormat::ValueMask() const {
    int bits = Bits();
    // Shifting a 32-bit one by 32 is undefined, so that depth is answered directly. For 16 bits
    // the result is 0xFFFF.
    return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

// Leaves out bits that carry no colour: 555 gives 0x7FFF where ValueMask gives 0xFFFF. The indexed
// kind needs its own answer because its three masks are 0.
DWORD PixelFormat::ColourMask() const {
    return kind == PixelKind::kIndexed8 ? 0xFFu : RedMask() | GreenMask() | BlueMask();
}

void PixelFormat::Describe(DDPIXELFORMAT& out) const {
    std::memset(&out, 0, sizeof out);
    out.dwSize = sizeof(DDPIXELFORMAT);
    // An indexed format carries the RGB flag as well, so a description made here passes the first
    // test in ParsePixelFormat.
    out.dwFlags = DDPF_RGB | (kind == PixelKind::kIndexed8 ? DDPF_PALETTEINDEXED8 : 0);
    out.dwRGBBitCount = static_cast<DWORD>(Bits());
    out.dwRBitMask = RedMask();
    out.dwGBitMask = GreenMask();
    out.dwBBitMask = BlueMask();
}

// Use out only when the result is true: at 8, 24 and 32 bits it is written before the masks are
// judged.
bool ParsePixelFormat(const DDPIXELFORMAT& requested, host::Rgb16Layout layout, PixelFormat& out) {
    if ((requested.dwFlags & DDPF_RGB) == 0 ||
        (requested.dwFlags & (DDPF_FOURCC | DDPF_ALPHAPIXELS | DDPF_ALPHA)) != 0) {
        return false;
    }
    const DWORD r = requested.dwRBitMask;
    const DWORD g = requested.dwGBitMask;
    const DWORD b = requested.dwBBitMask;
    const bool noMasks = r == 0 && g == 0 && b == 0;
    switch (requested.dwRGBBitCount) {
        case 8:
            out = {PixelKind::kIndexed8};
            return noMasks;
        case 16:
            // Without masks a 16-bit request does not say which layout it wants, so the host's is
            // used.
            if (noMasks) {
                out = PixelFormat::ForDepth(16, layout);
                return true;
            }
            // The masks must match one kind exactly. A layout with red and blue swapped is
            // refused.
            for (PixelKind kind : {PixelKind::kRgb565, PixelKind::kRgb555}) {
                PixelFormat f{kind};
                if (r == f.RedMask() && g == f.GreenMask() && b == f.BlueMask()) {
                    out = f;
                    return true;
                }
            }
            return false;
        case 24:
        case 32:
            out = PixelFormat::ForDepth(static_cast<int>(requested.dwRGBBitCount), layout);
            return noMasks || (r == 0xFF0000 && g == 0xFF00 && b == 0xFF);
        default:
            return false;
    }
}

std::uint32_t ReadPixel(const std::uint8_t* p, PixelKind kind) {
    switch (kind) {
        case PixelKind::kIndexed8:
            return *p;
        case PixelKind::kRgb565:
        case PixelKind::kRgb555: {
            // Copied with memcpy because p need not be aligned for a 16-bit read.
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case PixelKind::kRgb24:
            // The lowest byte comes first: F0 CA A6 in memory reads as 0xA6CAF0.
            return p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
        case PixelKind::kRgb32:
            break;
    }
    std::uint32_t v;
    // The top byte is kept in the raw value; ToXrgb is what drops it.
    std::memcpy(&v, p, 4);
    return v;
}

// Bits of value above the pixel's width are dropped.
void WritePixel(std::uint8_t* p, PixelKind kind, std::uint32_t value) {
    switch (kind) {
        case PixelKind::kIndexed8:
            *p = static_cast<std::uint8_t>(value);
            return;
        case PixelKind::kRgb565:
        case PixelKind::kRgb555: {
            auto v = static_cast<std::uint16_t>(value);
            std::memcpy(p, &v, 2);
            return;
        }
        // Exactly three bytes are written, so the pixel that follows is left alone.
        case PixelKind::kRgb24:
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
            p[2] = static_cast<std::uint8_t>(value >> 16);
            return;
        case PixelKind::kRgb32:
            std::memcpy(p, &value, 4);
            return;
    }
}

// Only the indexed kind reads the palette, so the others may be given null.
std::uint32_t ToXrgb(std::uint32_t value, PixelKind kind, const std::uint32_t* palette) {
    switch (kind) {
        case PixelKind::kIndexed8:
            return palette[value & 0xFF];
        case PixelKind::kRgb565:
            return Xrgb565(value);
        case PixelKind::kRgb555:
            return Xrgb555(value);
        case PixelKind::kRgb24:
        case PixelKind::kRgb32:
            break;
    }
    return value & 0xFFFFFF;
}

// Channels are cut to the target's width without rounding, and indexed targets get the nearest
// palette entry.
std::uint32_t FromXrgb(std::uint32_t xrgb, PixelKind kind, const std::uint32_t* palette) {
    const std::uint32_t r = (xrgb >> 16) & 0xFF;
    const std::uint32_t g = (xrgb >> 8) & 0xFF;
    const std::uint32_t b = xrgb & 0xFF;
    switch (kind) {
        case PixelKind::kIndexed8: {
            std::uint32_t best = 0;
            std::uint32_t bestDistance = ~0u;
            for (std::uint32_t i = 0; i < 256; ++i) {
                const int dr = static_cast<int>((palette[i] >> 16) & 0xFF) - static_cast<int>(r);
                const int dg = static_cast<int>((palette[i] >> 8) & 0xFF) - static_cast<int>(g);
                const int db = static_cast<int>(palette[i] & 0xFF) - static_cast<int>(b);
                const auto distance = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
                // The distance is the sum of squared channel differences, at most 3 * 255 * 255 =
                // 195075. The strict comparison lets the lowest index win a tie, so black in the
                // system palette gives 0 and not one of the black entries from 10 on.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            return best;
        }
        case PixelKind::kRgb565:
            // 0xA6CAF0 has channels 166, 202 and 240, which shrink to 20, 50 and 30 and pack into
            // 0xA65E.
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        case PixelKind::kRgb555:
            // Green loses three bits here, not two: the same colour gives 20, 25 and 30, or
            // 0x533E, with the top bit 0.
            return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        case PixelKind::kRgb24:
        case PixelKind::kRgb32:
            break;
    }
    return xrgb & 0xFFFFFF;
}

}  // namespace platform::ddraw
