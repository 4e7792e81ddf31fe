// What an image copy may change, worked out from the images as they were before it and
// nothing of the code under test: the destination area that the clipped copy covers, and
// each converted pixel's value.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace fuzz {

// An image as the copy sees it: what its header claims, and its memory as created.
struct Picture {
    bool present = false;  // a header block exists
    int width = 0;         // the header's claims
    int height = 0;
    int bits = 0;
    bool layout565 = false;
    int createdWidth = 0;  // what the memory really holds
    int createdHeight = 0;
    int createdBits = 0;
    std::vector<std::uint8_t> header;  // the whole header block
    std::vector<std::uint8_t> pixels;  // stride x height bytes

    std::int64_t Stride() const;
    // Offset of pixel (column, row), rows counted from the top, in `pixels`.
    std::int64_t Offset(std::int64_t column, std::int64_t row) const;
};

// Destination columns [left, right) and rows [top, bottom) receive source pixel
// (column + dx, row + dy).
struct Box {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    std::int64_t dx = 0;
    std::int64_t dy = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(std::int64_t column, std::int64_t row) const {
        return column >= left && column < right && row >= top && row < bottom;
    }
};

struct Rect {
    std::int64_t left, top, right, bottom;
};

Box PasteBox(const Picture& dst, const Picture& src, std::int64_t x, std::int64_t y);
Box TransferBox(const Picture& dst, const Picture& src, std::int64_t x, std::int64_t y, Rect rect);

// Whether the pair of depths is converted at all (16 <- 8 counted as converted).
bool Converted(int dstBits, int srcBits);

// The destination pixel's bytes after the copy of a converted pair, from the source pixel,
// the colour table of an 8-bit source and the key; nullopt where the pixel keeps its value
// (an index equal to the key).
std::optional<std::vector<std::uint8_t>> Convert(const Picture& dst, const Picture& src,
                                                 const std::uint8_t* srcPixel, int key);

}  // namespace fuzz
