// Row layout shared by the image's creation and its copies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/types.h"

namespace dib {

constexpr int BytesPerPixel(int bitCount) {
    return bitCount / 8;
}

// Bytes of one row: width x bytes per pixel, rounded up to a multiple of 4.
constexpr std::int64_t Stride(std::int64_t width, int bitCount) {
    return (width * BytesPerPixel(bitCount) + 3) & ~std::int64_t{3};
}

// The 256-entry colour table of an 8-bit header block, right after its header.
inline RGBQUAD* ColorTable(BITMAPINFOHEADER* header) {
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(header) + header->biSize);
}
inline const RGBQUAD* ColorTable(const BITMAPINFOHEADER* header) {
    return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
}

constexpr std::size_t kColorTableBytes = 256 * sizeof(RGBQUAD);

}  // namespace dib
