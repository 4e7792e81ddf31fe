// The depth pairs that image copies convert, shared by the whole-image paste and the
// clipped rectangle transfer.
#pragma once

#include <cstdint>

#include "image/pixel_loops.h"
#include "win32/types.h"

namespace dib {

enum class Rule {
    kNone,  // the pair is not converted: the destination stays as it was
    kBlockCopy,
    kWiden24To32,
    kNarrow32To24,
    kIndexTo32,
    kIndexTo24,
    kIndexTo16,
    kIndexCopy,  // 8 to 8; the caller replaces the colour table first
};

Rule RuleFor(int dstBits, int srcBits);

// The area of a copy between two bottom-up images: `width` x `height` source pixels from
// column `left`, their lowest row just above row `bottom` (rows counted from the top),
// landing with their top-left corner on destination pixel (x, y).
Area AreaBetween(std::uint8_t* dst, const BITMAPINFOHEADER* dh, std::int64_t x, std::int64_t y,
                 const std::uint8_t* src, const BITMAPINFOHEADER* sh, std::int64_t left,
                 std::int64_t bottom, std::int64_t width, std::int64_t height);

// Converts the area by `rule`. `colors` is the source's colour table (index rules),
// `transparent`'s low byte the key (0: none), `layout565` the destination's 16-bit layout.
void RunRule(Rule rule, const Area& area, int dstBits, const RGBQUAD* colors, int transparent,
             bool layout565);

}  // namespace dib
