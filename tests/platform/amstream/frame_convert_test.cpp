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
#include "movie_fixture.h"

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

Picture Swscale(const AVFrame& frame, AVPixelFormat format, int width, int height) {
    Picture out(width, height, format);
    const auto source = static_cast<AVPixelFormat>(frame.format);
    SwsPtr sws(sws_getContext(frame.width, frame.height, source, width, height, format,
                              SWS_BILINEAR, nullptr, nullptr, nullptr));
    EXPECT_NE(sws, nullptr);
    if (sws) {
        std::uint8_t* planes[4] = {out.Row(0), nullptr, nullptr, nullptr};
        const int strides[4] = {out.pitch, 0, 0, 0};
        sws_scale(sws.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    }
    return out;
}

Picture Swscale(const AVFrame& frame, AVPixelFormat format) {
    return Swscale(frame, format, frame.width, frame.height);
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

// Pixels whose bits outside the colour channels differ: 32-bit padding and 5-5-5's top bit.
int PaddingDifferences(Picture& a, Picture& b) {
    const int bytes = BytesPerPixel(a.format);
    const int at = bytes == 4 ? 3 : 1;
    const int mask = bytes == 4 ? 0xFF : a.format == AV_PIX_FMT_RGB555LE ? 0x80 : 0;
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            count += ((a.Row(y)[x * bytes + at] ^ b.Row(y)[x * bytes + at]) & mask) != 0;
        }
    }
    return count;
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
        Picture swscale = Swscale(frame, surface);
        EXPECT_EQ(PaddingDifferences(got, swscale), 0) << name;
    }
}

// A frame of noise: every byte of every plane drawn at random, within the nominal range
// for limited-range YUV (beyond it libswscale's 4:4:4 path wraps round instead of clipping).
FramePtr NoiseFrame(AVPixelFormat format, int width, int height, bool bottomUp = false) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    std::mt19937 random(7);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const std::string name = d->name;
    const bool limited = name.rfind("yuv", 0) == 0 && name[3] != 'j';
    const bool palette = (d->flags & AV_PIX_FMT_FLAG_PAL) != 0;
    if (palette) {
        std::generate(frame->data[1], frame->data[1] + 256 * 4,
                      [&] { return static_cast<std::uint8_t>(random()); });
    }
    for (int plane = 0; plane < (palette ? 1 : 4) && frame->data[plane]; ++plane) {
        const int rows = plane == 0 ? height : AV_CEIL_RSHIFT(height, d->log2_chroma_h);
        std::uniform_int_distribution<int> value(limited ? 16 : 0,
                                                 limited ? (plane == 0 ? 235 : 240) : 255);
        for (int y = 0; y < rows; ++y) {
            std::uint8_t* row =
                frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            std::generate(row, row + frame->linesize[plane],
                          [&] { return static_cast<std::uint8_t>(value(random)); });
        }
        if (bottomUp) {  // rows from the bottom up, as uncompressed AVI frames may come
            frame->data[plane] += static_cast<std::ptrdiff_t>(rows - 1) * frame->linesize[plane];
            frame->linesize[plane] = -frame->linesize[plane];
        }
    }
    return frame;
}

struct NoiseCase {
    AVPixelFormat format;
    int width, height;
    bool bottomUp;
};

class NoiseFrames : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseFrames, MatchSwscaleInEverySurfaceFormat) {
    const NoiseCase& c = GetParam();
    FramePtr frame = NoiseFrame(c.format, c.width, c.height, c.bottomUp);
    ExpectLikeSwscale(*frame, av_get_pix_fmt_name(c.format));
}

// Sizes off the SIMD widths: the converters' remainders go their scalar way.
std::vector<NoiseCase> NoiseCases() {
    std::vector<NoiseCase> cases;
    for (const Bound& b : kBounds) {
        cases.push_back({b.frame, 640, 480, false});
        cases.push_back({b.frame, 70, 38, false});
        cases.push_back({b.frame, 70, 38, true});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, NoiseFrames, ::testing::ValuesIn(NoiseCases()),
                         [](const auto& info) {
                             return std::string(av_get_pix_fmt_name(info.param.format)) + "_" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) +
                                    (info.param.bottomUp ? "_BottomUp" : "");
                         });

// Frame formats without a converter here, and frames drawn at another size, are libswscale's;
// one scaler takes them all in turn, as a sample whose rectangle changes does.
TEST(FrameScaler, LeavesOtherFormatsAndOtherSizesToSwscale) {
    struct Case {
        AVPixelFormat frame;
        int width, height;
    };
    const Case cases[] = {{AV_PIX_FMT_PAL8, 70, 38},
                          {AV_PIX_FMT_GRAY8, 70, 38},
                          {AV_PIX_FMT_RGB24, 100, 50},
                          {AV_PIX_FMT_YUVJ420P, 35, 19}};
    FrameScaler scaler;
    for (const Case& c : cases) {
        FramePtr frame = NoiseFrame(c.frame, 70, 38);
        const std::string name = av_get_pix_fmt_name(c.frame) + (" at " + std::to_string(c.width));
        if (c.width == frame->width) {
            Picture unused(70, 38, AV_PIX_FMT_BGR0);
            EXPECT_FALSE(
                FrameConverter().Convert(*frame, unused.Row(0), unused.pitch, AV_PIX_FMT_BGR0))
                << name;
        }
        Picture got(c.width, c.height, AV_PIX_FMT_BGR0);
        ASSERT_TRUE(scaler.Draw(*frame, got.Row(0), got.pitch, c.width, c.height, AV_PIX_FMT_BGR0))
            << name;
        Picture want = Swscale(*frame, AV_PIX_FMT_BGR0, c.width, c.height);
        EXPECT_TRUE(got.GuardsIntact()) << name;
        EXPECT_EQ(MaxDifference(got, want), 0) << name;
    }
}

struct FormatClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

// The first `count` frames of the movie's picture, as its decoder gives them.
std::vector<FramePtr> Decode(const std::string& path, int count) {
    std::vector<FramePtr> frames;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return frames;
    }
    const std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0) {
        ADD_FAILURE() << "no picture in " << path;
        return frames;
    }
    CodecPtr codec(avcodec_alloc_context3(decoder));
    avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar);
    EXPECT_EQ(avcodec_open2(codec.get(), decoder, nullptr), 0);
    PacketPtr packet(av_packet_alloc());
    while (static_cast<int>(frames.size()) < count &&
           av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) >= 0) {
            FramePtr frame(av_frame_alloc());
            while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
                frames.push_back(std::move(frame));
                frame.reset(av_frame_alloc());
            }
        }
        av_packet_unref(packet.get());
    }
    return frames;
}

class CodecFrames : public MovieTest, public ::testing::WithParamInterface<const char*> {};

// The codecs that the movie tests play, in the frame formats their decoders give.
TEST_P(CodecFrames, MatchSwscaleInEverySurfaceFormat) {
    movie::MovieOptions options;
    options.videoCodec = GetParam();
    options.width = 160;
    options.height = 120;
    options.frames = 3;
    options.audioCodec = "none";
    const std::vector<FramePtr> frames = Decode(Make("movie.avi", options), 3);
    ASSERT_EQ(frames.size(), 3u);
    for (const FramePtr& frame : frames) {
        ExpectLikeSwscale(*frame,
                          std::string(GetParam()) + " " +
                              av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format)));
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecFrames,
                         ::testing::Values("cinepak", "msvideo1", "mjpeg", "rawvideo"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kel::test
