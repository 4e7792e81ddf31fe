// The inner loops of the image copies. Each walks `rows` rows of `width` pixels from the
// bottom row of an area upwards: `dst` and `src` are the first bytes of that bottom row
// and each row address advances by its own image's stride. The keyed forms leave the
// destination pixel alone where the source index equals `key`; they are written as a
// select rather than a branch so that the loop body stays straight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dib {

struct Area {
    std::uint8_t* dst;
    std::ptrdiff_t dstStride;
    const std::uint8_t* src;
    std::ptrdiff_t srcStride;
    std::ptrdiff_t width;  // pixels
    std::ptrdiff_t rows;
};

// Same depth: `rowBytes` bytes a row. memmove, because an image may be copied into itself.
inline void CopyRows(const Area& a, std::size_t rowBytes) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    for (std::ptrdiff_t r = 0; r < a.rows; ++r, d += a.dstStride, s += a.srcStride) {
        std::memmove(d, s, rowBytes);
    }
}

// 24 to 32: blue, green, red and a zero fourth byte; only the three source bytes are read.
inline void Widen24To32(const Area& a) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    for (std::ptrdiff_t r = 0; r < a.rows; ++r, d += a.dstStride, s += a.srcStride) {
        for (std::ptrdiff_t i = 0; i < a.width; ++i) {
            d[4 * i] = s[3 * i];
            d[4 * i + 1] = s[3 * i + 1];
            d[4 * i + 2] = s[3 * i + 2];
            d[4 * i + 3] = 0;
        }
    }
}

// 32 to 24: the fourth byte is dropped.
inline void Narrow32To24(const Area& a) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    for (std::ptrdiff_t r = 0; r < a.rows; ++r, d += a.dstStride, s += a.srcStride) {
        for (std::ptrdiff_t i = 0; i < a.width; ++i) {
            d[3 * i] = s[4 * i];
            d[3 * i + 1] = s[4 * i + 1];
            d[3 * i + 2] = s[4 * i + 2];
        }
    }
}

// Index to a 32- or 16-bit value through a 256-entry table of ready pixel values.
template <typename Pixel, bool kKeyed>
void IndexToPixel(const Area& a, const Pixel* table, std::uint8_t key) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    for (std::ptrdiff_t r = 0; r < a.rows; ++r, d += a.dstStride, s += a.srcStride) {
        for (std::ptrdiff_t i = 0; i < a.width; ++i) {
            Pixel v = table[s[i]];
            if constexpr (kKeyed) {
                Pixel old;
                std::memcpy(&old, d + i * sizeof(Pixel), sizeof(Pixel));
                v = s[i] == key ? old : v;
            }
            std::memcpy(d + i * sizeof(Pixel), &v, sizeof(Pixel));
        }
    }
}

// Index to 24 bits: blue, green and red of the colour-table entry.
template <bool kKeyed>
void IndexTo24(const Area& a, const std::uint32_t* table, std::uint8_t key) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    for (std::ptrdiff_t r = 0; r < a.rows; ++r, d += a.dstStride, s += a.srcStride) {
        for (std::ptrdiff_t i = 0; i < a.width; ++i) {
            const std::uint32_t c = table[s[i]];
            std::uint8_t* p = d + 3 * i;
            if constexpr (kKeyed) {
                const bool keep = s[i] == key;
                p[0] = keep ? p[0] : static_cast<std::uint8_t>(c);
                p[1] = keep ? p[1] : static_cast<std::uint8_t>(c >> 8);
                p[2] = keep ? p[2] : static_cast<std::uint8_t>(c >> 16);
            } else {
                p[0] = static_cast<std::uint8_t>(c);
                p[1] = static_cast<std::uint8_t>(c >> 8);
                p[2] = static_cast<std::uint8_t>(c >> 16);
            }
        }
    }
}

// Index bytes copied, skipping the key.
inline void IndexCopyKeyed(const Area& a, std::uint8_t key) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    for (std::ptrdiff_t r = 0; r < a.rows; ++r, d += a.dstStride, s += a.srcStride) {
        for (std::ptrdiff_t i = 0; i < a.width; ++i) {
            d[i] = s[i] == key ? d[i] : s[i];
        }
    }
}

}  // namespace dib
