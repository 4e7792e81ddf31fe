// Inside DirectDraw, not part of the platform's outward face.
// The pixel formats a surface can have, and single-pixel conversions to and from 32-bit
// XRGB (blue in the low byte).
#pragma once

#include <cstdint>

#include "ddraw/ddraw.h"
#include "host/host.h"

namespace platform::ddraw {

enum class PixelKind { kIndexed8, kRgb565, kRgb555, kRgb24, kRgb32 };

struct PixelFormat {
    PixelKind kind = PixelKind::kRgb32;

    static PixelFormat ForDepth(int bitsPerPixel, host::Rgb16Layout layout);
    int Bits() const;
    int BytesPerPixel() const { return Bits() / 8; }
    DWORD RedMask() const;
    DWORD GreenMask() const;
    DWORD BlueMask() const;
    // All bits of a pixel value.
    DWORD ValueMask() const;
    // The bits that carry colour: the palette index, or the red, green and blue fields.
    DWORD ColourMask() const;
    void Describe(DDPIXELFORMAT& out) const;
    bool operator==(const PixelFormat&) const = default;
};

// The format a DDPIXELFORMAT asks for, or false when no surface can have it. A 16-bit
// request without masks takes the display's layout.
bool ParsePixelFormat(const DDPIXELFORMAT& requested, host::Rgb16Layout layout, PixelFormat& out);

// Packed value <-> XRGB. 16-bit fields are widened by replicating their high bits, so
// full intensity stays full. Indexed pixels go through `palette` (256 XRGB entries).
inline std::uint32_t Expand5(std::uint32_t v) {
    return (v << 3) | (v >> 2);
}
inline std::uint32_t Expand6(std::uint32_t v) {
    return (v << 2) | (v >> 4);
}
inline std::uint32_t Xrgb565(std::uint32_t v) {
    return (Expand5((v >> 11) & 31) << 16) | (Expand6((v >> 5) & 63) << 8) | Expand5(v & 31);
}
inline std::uint32_t Xrgb555(std::uint32_t v) {
    return (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
}

// Reads the pixel at `p` as a raw value of the format.
std::uint32_t ReadPixel(const std::uint8_t* p, PixelKind kind);
void WritePixel(std::uint8_t* p, PixelKind kind, std::uint32_t value);
std::uint32_t ToXrgb(std::uint32_t value, PixelKind kind, const std::uint32_t* palette);
// The format's value nearest to an XRGB colour; indexed formats search `palette`.
std::uint32_t FromXrgb(std::uint32_t xrgb, PixelKind kind, const std::uint32_t* palette);

}  // namespace platform::ddraw
