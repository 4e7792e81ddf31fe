// Inside the streaming service, not part of the platform's outward face.
// Converts decoded frames into a DirectDraw surface's own pixel format: with libyuv where it
// has the converter and the sizes match, otherwise with libswscale, which also scales them
// to the sample rectangle when its size differs from the frame's.
#pragma once

#include <cstdint>

#include "amstream/av_handles.h"
#include "amstream/frame_convert.h"
#include "ddraw/ddraw.h"

namespace platform::amstream {

// The libav format laid out as the surface's pixels are (32-bit and 24-bit RGB in either
// byte order, 16-bit 5-6-5 and 5-5-5), or AV_PIX_FMT_NONE for anything else: palettised
// surfaces cannot take true-colour movie frames.
AVPixelFormat SurfacePixelFormat(const DDPIXELFORMAT& format);
int BytesPerPixel(AVPixelFormat format);

class FrameScaler {
  public:
    // Writes `frame` into `width` x `height` pixels at `dest`, rows `pitch` bytes apart.
    bool Draw(const AVFrame& frame, std::uint8_t* dest, int pitch, int width, int height,
              AVPixelFormat format);

  private:
    struct SwsParams {
        int frameWidth, frameHeight;
        AVPixelFormat frameFormat;
        int width, height;
        AVPixelFormat format;
        bool operator==(const SwsParams&) const = default;
    };

    FrameConverter converter_;
    SwsPtr sws_;
    SwsParams swsParams_{};
};

}  // namespace platform::amstream
