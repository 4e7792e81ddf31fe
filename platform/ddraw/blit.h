// Inside DirectDraw, not part of the platform's outward face.
// Pixel transfers between memory views: straight copies, nearest-neighbour stretches,
// source colour keys, format conversion and fills. No COM here: the surfaces validate and
// clip first, so every rectangle given lies inside its view.
#pragma once

#include <cstdint>
#include <vector>

#include "ddraw/pixel_format.h"

namespace platform::ddraw {

struct View {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format;
    const std::uint32_t* palette = nullptr;  // XRGB of the indexes, for 8-bit views
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

// Compared within the source format's colour bits: a key with all bits set matches the
// format's white whatever its unused bits hold, at every depth.
struct SourceKey {
    bool enabled = false;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t mask = 0;

    static SourceKey Within(const PixelFormat& format, std::uint32_t low, std::uint32_t high) {
        const std::uint32_t mask = format.ColourMask();
        return {true, low & mask, high & mask, mask};
    }
    bool Matches(std::uint32_t value) const {
        const std::uint32_t colour = value & mask;
        return enabled && colour >= low && colour <= high;
    }
    bool operator==(const SourceKey&) const = default;
};

// Copies `from` of `src` to `to` of `dst`, scaling each axis by to / from with the nearest
// source pixel. `clip` is the part of `to` actually written (inside `dst`).
void Transfer(const View& dst, const Rect& to, const Rect& clip, const View& src, const Rect& from,
              const SourceKey& key);

void Fill(const View& dst, const Rect& rect, std::uint32_t value);

}  // namespace platform::ddraw
