/*
 * Copies a rectangle of pixels between two images, converting the depth where a rule exists.
 * RuleFor picks the rule from the two depths, AreaBetween turns image coordinates into start
 * addresses and strides, and RunRule carries the copy out. For an 8-bit source going to a deeper
 * image, the colour table is first translated into destination pixels, so each pixel costs one
 * lookup. Nothing here clips, so the rectangle must already lie inside both images.
 */
#include "image/dib_convert.h"

#include <cstring>

#include "image/dib.h"
#include "image/dib_layout.h"

namespace dib {

namespace {

// Colour-table entries as 32-bit pixels: blue, green, red and the reserved byte.
void BuildTable32(const RGBQUAD* colors, std::uint32_t* table) {
    // This works as a plain copy because an RGBQUAD has the same byte order in memory as a 32-bit
    // pixel.
    std::memcpy(table, colors, kColorTableBytes);
}

// Colour-table entries packed into the destination's 16-bit layout; green goes through
// g_aGreenTable.
void BuildTable16(const RGBQUAD* colors, bool layout565, std::uint16_t* table) {
    // Red 255, green 128, blue 0 becomes 0xF800 | 0x0400 = 0xFC00 in 5-6-5, where green keeps six
    // bits, and 0x7C00 | 0x0200 = 0x7E00 in 5-5-5, where it keeps five.
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = colors[i];
        const unsigned red = c.rgbRed >> 3;
        const unsigned blue = c.rgbBlue >> 3;
        const unsigned value = layout565 ? (red << 11) | g_aGreenTable[c.rgbGreen >> 2] | blue
                                         : (red << 10) | g_aGreenTable[c.rgbGreen >> 3] | blue;
        table[i] = static_cast<std::uint16_t>(value);
    }
}

template <bool kKeyed>
void RunIndexed(Rule rule, const Area& a, const RGBQUAD* colors, std::uint8_t key, bool layout565) {
    switch (rule) {
        case Rule::kIndexTo32: {
            std::uint32_t table[256];
            BuildTable32(colors, table);
            IndexToPixel<std::uint32_t, kKeyed>(a, table, key);
            break;
        }
        case Rule::kIndexTo24: {
            std::uint32_t table[256];
            BuildTable32(colors, table);
            IndexTo24<kKeyed>(a, table, key);
            break;
        }
        case Rule::kIndexTo16: {
            std::uint16_t table[256];
            BuildTable16(colors, layout565, table);
            IndexToPixel<std::uint16_t, kKeyed>(a, table, key);
            break;
        }
        // Indexes are copied as they are; neither image's colours are consulted, so they look the
        // same only under matching palettes.
        case Rule::kIndexCopy:
            if constexpr (kKeyed) {
                IndexCopyKeyed(a, key);
            } else {
                CopyRows(a, static_cast<std::size_t>(a.width));
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Depth is never reduced to 16 or 8 bits, and a 16-bit source fits only a 16-bit destination.
// Other pairs give kNone, for which RunRule copies nothing.
Rule RuleFor(int dstBits, int srcBits) {
    switch (dstBits) {
        case 32:
            return srcBits == 32   ? Rule::kBlockCopy
                   : srcBits == 24 ? Rule::kWiden24To32
                   : srcBits == 8  ? Rule::kIndexTo32
                                   : Rule::kNone;
        case 24:
            return srcBits == 32   ? Rule::kNarrow32To24
                   : srcBits == 24 ? Rule::kBlockCopy
                   : srcBits == 8  ? Rule::kIndexTo24
                                   : Rule::kNone;
        case 16:
            return srcBits == 16 ? Rule::kBlockCopy : srcBits == 8 ? Rule::kIndexTo16 : Rule::kNone;
        case 8:
            return srcBits == 8 ? Rule::kIndexCopy : Rule::kNone;
        default:
            return Rule::kNone;
    }
}

Area AreaBetween(std::uint8_t* dst, const BITMAPINFOHEADER* dh, std::int64_t x, std::int64_t y,
                 const std::uint8_t* src, const BITMAPINFOHEADER* sh, std::int64_t left,
                 std::int64_t bottom, std::int64_t width, std::int64_t height) {
    const std::int64_t dstStride = Stride(dh->biWidth, dh->biBitCount);
    const std::int64_t srcStride = Stride(sh->biWidth, sh->biBitCount);
    // Rows are stored bottom-up, so both pointers start at the area's lowest row. In a destination
    // 100 high, 20 rows at y 10 end with row 29 from the top, stored as row 100 - 20 - 10 = 70.
    // `bottom` is exclusive: 30 in a source 50 high gives stored row 20.
    return Area{
        dst + (dh->biHeight - height - y) * dstStride + x * BytesPerPixel(dh->biBitCount),
        dstStride,
        src + (sh->biHeight - bottom) * srcStride + left * BytesPerPixel(sh->biBitCount),
        srcStride,
        width,
        height,
    };
}

void RunRule(Rule rule, const Area& a, int dstBits, const RGBQUAD* colors, int transparent,
             bool layout565) {
    // Only the low byte counts and 0 means no key, so index 0 cannot be made transparent. The key
    // has no effect on the block, widening and narrowing rules.
    const auto key = static_cast<std::uint8_t>(transparent & 0xFF);
    switch (rule) {
        case Rule::kNone:
            return;
        case Rule::kBlockCopy:
            CopyRows(a, static_cast<std::size_t>(a.width * BytesPerPixel(dstBits)));
            return;
        case Rule::kWiden24To32:
            Widen24To32(a);
            return;
        case Rule::kNarrow32To24:
            Narrow32To24(a);
            return;
        default:
            break;
    }
    if (key != 0) {
        RunIndexed<true>(rule, a, colors, key, layout565);
    } else {
        RunIndexed<false>(rule, a, colors, key, layout565);
    }
}

}  // namespace dib
