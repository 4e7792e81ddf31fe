// A source and a destination image of one depth pair and size, filled with random pixels
// (for an 8-bit source, random indices of which a quarter are the key, and a colour table
// whose entries differ in their top five red and three green bits, so that pixman can map
// colours back to indices exactly).
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/dib.h"
#include "image_cases.h"

namespace bench {

class ImagePair {
  public:
    ImagePair(const Pair& pair, Size size);
    ~ImagePair();
    ImagePair(const ImagePair&) = delete;
    ImagePair& operator=(const ImagePair&) = delete;

    bool Ok() const { return ok_; }
    CDib* Dst() { return dst_; }
    CDib* Src() { return src_; }
    const std::uint8_t* DstBits() const { return dst_->m_pBits; }
    const Pair& Which() const { return pair_; }
    Size Dimensions() const { return size_; }
    std::ptrdiff_t DstStride() const;
    std::ptrdiff_t SrcStride() const;
    std::size_t DstBytes() const { return static_cast<std::size_t>(DstStride()) * size_.height; }
    // The source's colour table (8-bit sources only).
    const RGBQUAD* Colors() const { return colors_; }

  private:
    Pair pair_;
    Size size_;
    CDib* dst_;
    CDib* src_;
    RGBQUAD colors_[256] = {};
    bool ok_ = false;
};

std::ptrdiff_t RowStride(int width, int bits);

}  // namespace bench
