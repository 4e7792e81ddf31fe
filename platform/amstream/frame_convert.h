// Inside the streaming service, not part of the platform's outward face.
// Converts decoded frames of the common formats into a surface's pixel format at the frame's
// own size with libyuv's converters (SIMD chosen at run time). Frames it has no converter
// for are left to libswscale.
#pragma once

#include <cstdint>
#include <vector>

#include "amstream/av_handles.h"

namespace platform::amstream {

class FrameConverter {
  public:
    // Writes `frame` at its own size into `dest`, rows `pitch` bytes apart, as `format`.
    // False, with nothing written, when the pair of formats has no converter here.
    bool Convert(const AVFrame& frame, std::uint8_t* dest, int pitch, AVPixelFormat format);

  private:
    // Rows of 32-bit pixels on the way to a narrower surface format.
    std::vector<std::uint8_t> band_;
};

}  // namespace platform::amstream
