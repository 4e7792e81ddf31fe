#include "copy_model.h"

#include <algorithm>

namespace fuzz {

namespace {

constexpr std::size_t kHeaderBytes = 40;

// Destination columns c with 0 <= c < dw and first <= c + d < last.
void Clip(std::int64_t dw, std::int64_t d, std::int64_t first, std::int64_t last, std::int64_t& lo,
          std::int64_t& hi) {
    lo = std::max<std::int64_t>(0, first - d);
    hi = std::min<std::int64_t>(dw, last - d);
}

}  // namespace

std::int64_t Picture::Stride() const {
    return (static_cast<std::int64_t>(createdWidth) * (createdBits / 8) + 3) & ~std::int64_t{3};
}

std::int64_t Picture::Offset(std::int64_t column, std::int64_t row) const {
    return (createdHeight - 1 - row) * Stride() + column * (createdBits / 8);
}

Box PasteBox(const Picture& dst, const Picture& src, std::int64_t x, std::int64_t y) {
    // The source placed with its top-left pixel at (x, y), cut to the destination.
    Box b;
    b.dx = -x;
    b.dy = -y;
    Clip(dst.width, b.dx, 0, src.width, b.left, b.right);
    Clip(dst.height, b.dy, 0, src.height, b.top, b.bottom);
    return b;
}

Box TransferBox(const Picture& dst, const Picture& src, std::int64_t x, std::int64_t y, Rect r) {
    Box b;
    // Nothing when the whole source, placed at (x, y), misses the destination: these
    // tests look at the source's size, not the rectangle.
    if (x >= dst.width || x + src.width < 0 || y >= dst.height || y + src.height < 0) {
        return b;
    }
    const std::int64_t right = r.right == -1 ? src.width : r.right;
    const std::int64_t bottom = r.bottom == -1 ? src.height : r.bottom;
    // Source pixel (left + i, top + j) goes to (x + i, y + j): the part of the rectangle
    // inside the source, where it lands inside the destination.
    b.dx = r.left - x;
    b.dy = r.top - y;
    Clip(dst.width, b.dx, std::max<std::int64_t>(r.left, 0),
         std::min<std::int64_t>(right, src.width), b.left, b.right);
    Clip(dst.height, b.dy, std::max<std::int64_t>(r.top, 0),
         std::min<std::int64_t>(bottom, src.height), b.top, b.bottom);
    return b;
}

bool Converted(int dstBits, int srcBits) {
    switch (dstBits) {
        case 32:
        case 24:
            return srcBits == 32 || srcBits == 24 || srcBits == 8;
        case 16:
            return srcBits == 16 || srcBits == 8;
        case 8:
            return srcBits == 8;
        default:
            return false;
    }
}

std::optional<std::vector<std::uint8_t>> Convert(const Picture& dst, const Picture& src,
                                                 const std::uint8_t* s, int key) {
    const int dstBytes = dst.bits / 8;
    if (dst.bits == src.bits && src.bits != 8) {
        return std::vector<std::uint8_t>(s, s + dstBytes);
    }
    if (src.bits == 32 || src.bits == 24) {
        // 24 <- 32 drops the fourth byte; 32 <- 24 writes a zero one.
        std::vector<std::uint8_t> out(s, s + 3);
        if (dst.bits == 32) {
            out.push_back(0);
        }
        return out;
    }
    const std::uint8_t keyByte = static_cast<std::uint8_t>(key & 0xFF);
    if (keyByte != 0 && *s == keyByte) {
        return std::nullopt;
    }
    if (dst.bits == 8) {
        return std::vector<std::uint8_t>{*s};
    }
    const std::uint8_t* entry = src.header.data() + kHeaderBytes + 4 * *s;
    const unsigned blue = entry[0];
    const unsigned green = entry[1];
    const unsigned red = entry[2];
    if (dst.bits == 16) {
        const unsigned v = dst.layout565 ? ((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3)
                                         : ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(v),
                                         static_cast<std::uint8_t>(v >> 8)};
    }
    return std::vector<std::uint8_t>(entry, entry + dstBytes);
}

}  // namespace fuzz
