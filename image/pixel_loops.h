// The inner loops of the image copies. Each walks `rows` rows of `width` pixels from the
// bottom row of an area upwards: `dst` and `src` are the first bytes of that bottom row
// and each row address advances by its own image's stride. The keyed forms leave the
// destination pixel alone where the source index equals `key`; they choose by masks
// rather than a branch, because a key scattered through an image makes a branch
// mispredict. Every loop reads the area's sizes into locals first: stores through byte
// pointers could otherwise alias them and the compiler would reload them every pixel.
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

namespace loops {

inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, sizeof v);
}

// All ones where the source index is the key, else zero.
template <typename T>
inline T KeyMask(std::uint8_t index, std::uint8_t key) {
    return static_cast<T>(0) - static_cast<T>(index == key);
}

// Four 24-bit pixels (low three bytes of each value) as three 32-bit words, and back.
inline void Pack4(std::uint32_t p0, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3,
                  std::uint32_t out[3]) {
    out[0] = (p0 & 0xFFFFFF) | (p1 << 24);
    out[1] = ((p1 >> 8) & 0xFFFF) | (p2 << 16);
    out[2] = ((p2 >> 16) & 0xFF) | (p3 << 8);
}

inline void Put24(std::uint8_t* p, std::uint32_t c) {
    p[0] = static_cast<std::uint8_t>(c);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c >> 16);
}

}  // namespace loops

// Same depth: `rowBytes` bytes a row. memmove, because an image may be copied into itself.
// Where the rows follow one another without padding in both images and the two areas do
// not overlap, they move as one block; overlapping areas keep the row order, which
// decides what a later row reads.
inline void CopyRows(const Area& a, std::size_t rowBytes) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    const std::ptrdiff_t rows = a.rows;
    const auto row = static_cast<std::ptrdiff_t>(rowBytes);
    if (rows > 1 && a.dstStride == row && a.srcStride == row) {
        const std::size_t total = rowBytes * static_cast<std::size_t>(rows);
        const auto dAt = reinterpret_cast<std::uintptr_t>(d);
        const auto sAt = reinterpret_cast<std::uintptr_t>(s);
        if (dAt + total <= sAt || sAt + total <= dAt) {
            std::memcpy(d, s, total);
            return;
        }
    }
    for (std::ptrdiff_t r = 0; r < rows; ++r, d += a.dstStride, s += a.srcStride) {
        std::memmove(d, s, rowBytes);
    }
}

// 24 to 32: blue, green, red and a zero fourth byte. Four pixels at a time are read as
// three whole words, so only the three bytes of each source pixel are ever read.
inline void Widen24To32(const Area& a) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    const std::ptrdiff_t width = a.width;
    const std::ptrdiff_t rows = a.rows;
    for (std::ptrdiff_t r = 0; r < rows; ++r, d += a.dstStride, s += a.srcStride) {
        std::ptrdiff_t i = 0;
        for (; i + 4 <= width; i += 4) {
            const std::uint32_t w0 = loops::Load32(s + 3 * i);
            const std::uint32_t w1 = loops::Load32(s + 3 * i + 4);
            const std::uint32_t w2 = loops::Load32(s + 3 * i + 8);
            loops::Store32(d + 4 * i, w0 & 0xFFFFFF);
            loops::Store32(d + 4 * i + 4, (w0 >> 24) | ((w1 & 0xFFFF) << 8));
            loops::Store32(d + 4 * i + 8, (w1 >> 16) | ((w2 & 0xFF) << 16));
            loops::Store32(d + 4 * i + 12, w2 >> 8);
        }
        for (; i < width; ++i) {
            const std::uint32_t v = s[3 * i] | (s[3 * i + 1] << 8) | (s[3 * i + 2] << 16);
            loops::Store32(d + 4 * i, v);
        }
    }
}

// 32 to 24: the fourth byte is dropped; four pixels become three whole words.
inline void Narrow32To24(const Area& a) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    const std::ptrdiff_t width = a.width;
    const std::ptrdiff_t rows = a.rows;
    for (std::ptrdiff_t r = 0; r < rows; ++r, d += a.dstStride, s += a.srcStride) {
        std::ptrdiff_t i = 0;
        for (; i + 4 <= width; i += 4) {
            std::uint32_t out[3];
            loops::Pack4(loops::Load32(s + 4 * i), loops::Load32(s + 4 * i + 4),
                         loops::Load32(s + 4 * i + 8), loops::Load32(s + 4 * i + 12), out);
            loops::Store32(d + 3 * i, out[0]);
            loops::Store32(d + 3 * i + 4, out[1]);
            loops::Store32(d + 3 * i + 8, out[2]);
        }
        for (; i < width; ++i) {
            loops::Put24(d + 3 * i, loops::Load32(s + 4 * i));
        }
    }
}

// Index to a 32- or 16-bit value through a 256-entry table of ready pixel values.
template <typename Pixel, bool kKeyed>
void IndexToPixel(const Area& a, const Pixel* table, std::uint8_t key) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    const std::ptrdiff_t width = a.width;
    const std::ptrdiff_t rows = a.rows;
    for (std::ptrdiff_t r = 0; r < rows; ++r, d += a.dstStride, s += a.srcStride) {
        for (std::ptrdiff_t i = 0; i < width; ++i) {
            const std::uint8_t index = s[i];
            Pixel v = table[index];
            if constexpr (kKeyed) {
                Pixel old;
                std::memcpy(&old, d + i * sizeof(Pixel), sizeof(Pixel));
                const Pixel keep = loops::KeyMask<Pixel>(index, key);
                v = static_cast<Pixel>((old & keep) | (v & ~keep));
            }
            std::memcpy(d + i * sizeof(Pixel), &v, sizeof(Pixel));
        }
    }
}

// Index to 24 bits: blue, green and red of the colour-table entry, four pixels to three
// whole words where four remain in the row.
template <bool kKeyed>
void IndexTo24(const Area& a, const std::uint32_t* table, std::uint8_t key) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    const std::ptrdiff_t width = a.width;
    const std::ptrdiff_t rows = a.rows;
    for (std::ptrdiff_t r = 0; r < rows; ++r, d += a.dstStride, s += a.srcStride) {
        std::ptrdiff_t i = 0;
        for (; i + 4 <= width; i += 4) {
            std::uint8_t* p = d + 3 * i;
            std::uint32_t out[3];
            loops::Pack4(table[s[i]], table[s[i + 1]], table[s[i + 2]], table[s[i + 3]], out);
            if constexpr (kKeyed) {
                std::uint32_t keep[3];
                loops::Pack4(loops::KeyMask<std::uint32_t>(s[i], key),
                             loops::KeyMask<std::uint32_t>(s[i + 1], key),
                             loops::KeyMask<std::uint32_t>(s[i + 2], key),
                             loops::KeyMask<std::uint32_t>(s[i + 3], key), keep);
                for (int k = 0; k < 3; ++k) {
                    out[k] = (loops::Load32(p + 4 * k) & keep[k]) | (out[k] & ~keep[k]);
                }
            }
            loops::Store32(p, out[0]);
            loops::Store32(p + 4, out[1]);
            loops::Store32(p + 8, out[2]);
        }
        for (; i < width; ++i) {
            if (!kKeyed || s[i] != key) {
                loops::Put24(d + 3 * i, table[s[i]]);
            }
        }
    }
}

// Index bytes copied, skipping the key.
inline void IndexCopyKeyed(const Area& a, std::uint8_t key) {
    std::uint8_t* d = a.dst;
    const std::uint8_t* s = a.src;
    const std::ptrdiff_t width = a.width;
    const std::ptrdiff_t rows = a.rows;
    for (std::ptrdiff_t r = 0; r < rows; ++r, d += a.dstStride, s += a.srcStride) {
        for (std::ptrdiff_t i = 0; i < width; ++i) {
            const std::uint8_t keep = loops::KeyMask<std::uint8_t>(s[i], key);
            d[i] = static_cast<std::uint8_t>((d[i] & keep) | (s[i] & ~keep));
        }
    }
}

}  // namespace dib
