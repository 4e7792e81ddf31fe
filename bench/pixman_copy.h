// The pixman reference: the same conversion as one of our copies, done by
// pixman_image_composite32 with PIXMAN_OP_SRC from the source image's own bits into a
// buffer laid out like our destination.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "image_pair.h"

namespace bench {

class PixmanCopy {
  public:
    explicit PixmanCopy(ImagePair& images);
    ~PixmanCopy();
    PixmanCopy(const PixmanCopy&) = delete;
    PixmanCopy& operator=(const PixmanCopy&) = delete;

    bool Ok() const { return src_ && dst_; }
    void Run();
    const std::uint8_t* DstBits() const {
        return reinterpret_cast<const std::uint8_t*>(bits_.data());
    }

  private:
    Size size_;
    std::unique_ptr<pixman_indexed_t> indexed_;
    std::vector<std::uint32_t> bits_;
    pixman_image_t* src_ = nullptr;
    pixman_image_t* dst_ = nullptr;
};

// Whether pixman's result carries the same colours as ours: every meaningful bit of every
// destination pixel (the fourth byte of x8r8g8b8 and bit 15 of x1r5g5b5 do not count).
bool SameColors(const ImagePair& images, const PixmanCopy& reference);

}  // namespace bench
