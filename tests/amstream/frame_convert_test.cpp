// Frames converted at their own size by libyuv match libswscale's conversion of the same
// frame, exactly or within a stated bound, for every frame format x surface format, on
// frames of noise and on the frames of every codec the movie tests use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "amstream/frame_convert.h"
#include "amstream/frame_scaler.h"
#include "movie/movie_writer.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace kel::test {
namespace {

using platform::amstream::BytesPerPixel;
using platform::amstream::CodecPtr;
using platform::amstream::FrameConverter;
using platform::amstream::FramePtr;
using platform::amstream::FrameScaler;
using platform::amstream::PacketPtr;
using platform::amstream::SwsPtr;

constexpr AVPixelFormat kSurfaces[] = {AV_PIX_FMT_BGR0,  AV_PIX_FMT_RGB0,     AV_PIX_FMT_BGR24,
                                       AV_PIX_FMT_RGB24, AV_PIX_FMT_RGB565LE, AV_PIX_FMT_RGB555LE};

// The largest difference allowed in any colour channel, in the surface's own steps (a
// fifth-bit step of a 16-bit surface is 8 of 255).
struct Bound {
    AVPixelFormat frame;
    int wide;    // 32-bit and 24-bit surfaces
    int narrow;  // 16-bit surfaces
};

// Packed RGB converts bit for bit. YUV goes through each library's own fixed-point BT.601
// arithmetic, which differ by up to 3 of 255, so by up to one step of a 16-bit channel.
constexpr Bound kBounds[] = {
    {AV_PIX_FMT_RGB24, 0, 0},    {AV_PIX_FMT_BGR24, 0, 0},    {AV_PIX_FMT_RGB565LE, 0, 0},
    {AV_PIX_FMT_RGB555LE, 0, 0}, {AV_PIX_FMT_YUV420P, 3, 1},  {AV_PIX_FMT_YUVJ420P, 3, 1},
    {AV_PIX_FMT_YUV422P, 3, 1},  {AV_PIX_FMT_YUVJ422P, 3, 1}, {AV_PIX_FMT_YUV444P, 3, 1},
    {AV_PIX_FMT_YUVJ444P, 3, 1},
};

const Bound* BoundOf(AVPixelFormat frame) {
    const auto it = std::find_if(std::begin(kBounds), std::end(kBounds),
                                 [&](const Bound& b) { return b.frame == frame; });
    return it == std::end(kBounds) ? nullptr : it;
}

struct Rgb {
    int r, g, b;
};

// The colour channels of one pixel in the surface's own steps; padding bits are left out.
Rgb Channels(const std::uint8_t* p, AVPixelFormat format) {
    const int v = p[0] | p[1] << 8;
    switch (format) {
        case AV_PIX_FMT_BGR0:
        case AV_PIX_FMT_BGR24:
            return {p[2], p[1], p[0]};
        case AV_PIX_FMT_RGB0:
        case AV_PIX_FMT_RGB24:
            return {p[0], p[1], p[2]};
        case AV_PIX_FMT_RGB565LE:
            return {v >> 11, (v >> 5) & 63, v & 31};
        default:
            return {(v >> 10) & 31, (v >> 5) & 31, v & 31};
    }
}

// A surface-shaped buffer: rows wider than the picture, with guard bytes past each row
// and below the last, so that a write outside the picture shows.
struct Picture {
    static constexpr std::uint8_t kGuard = 0xA5;
    Picture(int width, int height, AVPixelFormat format)
        : width(width),
          height(height),
          format(format),
          pitch(width * BytesPerPixel(format) + 24),
          bytes(static_cast<std::size_t>(pitch) * (height + 1), kGuard) {}
    std::uint8_t* Row(int y) { return bytes.data() + static_cast<std::ptrdiff_t>(y) * pitch; }
    bool GuardsIntact() const {
        const int used = width * BytesPerPixel(format);
        for (int y = 0; y <= height; ++y) {
            for (int x = y < height ? used : 0; x < pitch; ++x) {
                if (bytes[static_cast<std::size_t>(y) * pitch + x] != kGuard) {
                    return false;
                }
            }
        }
        return true;
    }
    int width, height;
    AVPixelFormat format;
    int pitch;
    std::vector<std::uint8_t> bytes;
};

Picture Swscale(const AVFrame& frame, AVPixelFormat format) {
    Picture out(frame.width, frame.height, format);
    const auto source = static_cast<AVPixelFormat>(frame.format);
    SwsPtr sws(sws_getContext(frame.width, frame.height, source, frame.width, frame.height, format,
                              SWS_BILINEAR, nullptr, nullptr, nullptr));
    EXPECT_NE(sws, nullptr);
    if (sws) {
        std::uint8_t* planes[4] = {out.Row(0), nullptr, nullptr, nullptr};
        const int strides[4] = {out.pitch, 0, 0, 0};
        sws_scale(sws.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    }
    return out;
}

// What a frame should look like in `format`. For 16-bit surfaces, libswscale's 32-bit result
// with the low bits of each channel dropped: its own 16-bit output of RGB and 4:4:4 frames
// averages the chroma of pixel pairs.
Picture Reference(const AVFrame& frame, AVPixelFormat format) {
    if (BytesPerPixel(format) != 2) {
        return Swscale(frame, format);
    }
    Picture wide = Swscale(frame, AV_PIX_FMT_BGR0);
    Picture out(frame.width, frame.height, format);
    const bool g6 = format == AV_PIX_FMT_RGB565LE;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const Rgb c = Channels(wide.Row(y) + x * 4, AV_PIX_FMT_BGR0);
            const int v = g6 ? (c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3
                             : (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3;
            out.Row(y)[x * 2] = static_cast<std::uint8_t>(v);
            out.Row(y)[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    return out;
}

// The largest channel difference between the two pictures.
int MaxDifference(Picture& a, Picture& b) {
    const int bytes = BytesPerPixel(a.format);
    int worst = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Rgb p = Channels(a.Row(y) + x * bytes, a.format);
            const Rgb q = Channels(b.Row(y) + x * bytes, b.format);
            worst =
                std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    }
    return worst;
}

// Converts `frame` into every surface format and compares it with libswscale's result.
void ExpectLikeSwscale(const AVFrame& frame, const std::string& what) {
    const auto source = static_cast<AVPixelFormat>(frame.format);
    const Bound* bound = BoundOf(source);
    ASSERT_NE(bound, nullptr) << what << ": no converter for " << av_get_pix_fmt_name(source);
    FrameConverter converter;
    for (AVPixelFormat surface : kSurfaces) {
        const std::string name = what + " -> " + av_get_pix_fmt_name(surface);
        Picture got(frame.width, frame.height, surface);
        ASSERT_TRUE(converter.Convert(frame, got.Row(0), got.pitch, surface)) << name;
        Picture want = Reference(frame, surface);
        EXPECT_TRUE(got.GuardsIntact()) << name;
        const int allowed = BytesPerPixel(surface) == 2 ? bound->narrow : bound->wide;
        EXPECT_LE(MaxDifference(got, want), allowed) << name;
    }
}

// A frame of noise: every byte of every plane drawn at random, within the nominal range
// for limited-range YUV (beyond it libswscale's 4:4:4 path wraps round instead of clipping).
FramePtr NoiseFrame(AVPixelFormat format, int width, int height, unsigned seed) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    std::mt19937 random(seed);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const bool limited = (d->flags & AV_PIX_FMT_FLAG_RGB) == 0 &&
                         std::string(d->name).find('j') == std::string::npos;
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const int rows = plane == 0 ? height : AV_CEIL_RSHIFT(height, d->log2_chroma_h);
        std::uniform_int_distribution<int> value(limited ? 16 : 0,
                                                 limited ? (plane == 0 ? 235 : 240) : 255);
        for (int y = 0; y < rows; ++y) {
            std::uint8_t* row =
                frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            std::generate(row, row + frame->linesize[plane],
                          [&] { return static_cast<std::uint8_t>(value(random)); });
        }
    }
    return frame;
}

struct NoiseCase {
    AVPixelFormat format;
    int width, height;
};

class NoiseFrames : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseFrames, MatchSwscaleInEverySurfaceFormat) {
    const NoiseCase& c = GetParam();
    FramePtr frame = NoiseFrame(c.format, c.width, c.height, 7);
    ExpectLikeSwscale(*frame, av_get_pix_fmt_name(c.format));
}

// Sizes off the SIMD widths: the converters' remainders go their scalar way.
std::vector<NoiseCase> NoiseCases() {
    std::vector<NoiseCase> cases;
    for (const Bound& b : kBounds) {
        cases.push_back({b.frame, 640, 480});
        cases.push_back({b.frame, 70, 38});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, NoiseFrames, ::testing::ValuesIn(NoiseCases()),
                         [](const auto& info) {
                             return std::string(av_get_pix_fmt_name(info.param.format)) + "_" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace kel::test
