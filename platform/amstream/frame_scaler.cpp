/*
 * Maps DirectDraw RGB surface layouts to libav pixel formats and draws decoded frames into memory
 * laid out that way. One table serves both lookups, by bit masks and by format. Draw tries the
 * direct converter when no scaling is needed and otherwise goes through libswscale, whose context
 * it keeps between calls.
 */
#include "amstream/frame_scaler.h"

namespace platform::amstream {
namespace {

struct Layout {
    DWORD bits;
    DWORD red;
    DWORD green;
    DWORD blue;
    AVPixelFormat format;
};

// Masks apply to the little-endian pixel value, while libav names the byte order: red at 0xFF0000
// leaves blue in the first byte, hence BGR0.
constexpr Layout kLayouts[] = {
    {32, 0xFF0000, 0x00FF00, 0x0000FF, AV_PIX_FMT_BGR0},
    {32, 0x0000FF, 0x00FF00, 0xFF0000, AV_PIX_FMT_RGB0},
    {24, 0xFF0000, 0x00FF00, 0x0000FF, AV_PIX_FMT_BGR24},
    {24, 0x0000FF, 0x00FF00, 0xFF0000, AV_PIX_FMT_RGB24},
    {16, 0xF800, 0x07E0, 0x001F, AV_PIX_FMT_RGB565LE},
    {16, 0x7C00, 0x03E0, 0x001F, AV_PIX_FMT_RGB555LE},
};

}  // namespace

AVPixelFormat SurfacePixelFormat(const DDPIXELFORMAT& f) {
    if ((f.dwFlags & DDPF_RGB) == 0 || (f.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_FOURCC))) {
        return AV_PIX_FMT_NONE;
    }
    for (const Layout& l : kLayouts) {
        if (f.dwRGBBitCount == l.bits && f.dwRBitMask == l.red && f.dwGBitMask == l.green &&
            f.dwBBitMask == l.blue) {
            return l.format;
        }
    }
    return AV_PIX_FMT_NONE;
}

int BytesPerPixel(AVPixelFormat format) {
    for (const Layout& l : kLayouts) {
        if (l.format == format) {
            return static_cast<int>(l.bits / 8);
        }
    }
    return 0;
}

bool FrameScaler::Draw(const AVFrame& frame, std::uint8_t* dest, int pitch, int width, int height,
                       AVPixelFormat format) {
    if (frame.width <= 0 || frame.height <= 0 || width <= 0 || height <= 0) {
        return false;
    }
    // A refusal by the converter is not final: the same frame then goes through libswscale.
    if (frame.width == width && frame.height == height &&
        converter_.Convert(frame, dest, pitch, format)) {
        return true;
    }
    const auto source = static_cast<AVPixelFormat>(frame.format);
    if (!sws_isSupportedInput(source)) {
        return false;
    }
    // libswscale's own context cache misses on every call for some pairs (PAL8 at the same
    // size), so the context is kept here for as long as the sizes and formats stay.
    const SwsParams params{frame.width, frame.height, source, width, height, format};
    // A null context is also retried here, so one failed creation does not block later calls with
    // the same parameters.
    if (!sws_ || !(params == swsParams_)) {
        sws_.reset(sws_getContext(frame.width, frame.height, source, width, height, format,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr));
        swsParams_ = params;
    }
    if (!sws_) {
        return false;
    }
    // Packed RGB lives in a single plane, so the other three stay empty.
    std::uint8_t* planes[4] = {dest, nullptr, nullptr, nullptr};
    const int strides[4] = {pitch, 0, 0, 0};
    return sws_scale(sws_.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) ==
           height;
}

}  // namespace platform::amstream
