#include "amstream/frame_convert.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace platform::amstream {
namespace {

using libyuv::YuvConstants;
using PackedFn = int (*)(const std::uint8_t*, int, std::uint8_t*, int, int, int);
using PlanarFn = int (*)(const std::uint8_t*, int, const std::uint8_t*, int, const std::uint8_t*,
                         int, std::uint8_t*, int, const YuvConstants*, int, int);

// Rows taken at a time on the way through 32-bit pixels: few enough to stay in the cache.
// Even, so that each band starts on a 4:2:0 chroma row.
constexpr int kBandRows = 16;
static_assert(kBandRows % 2 == 0);

// Rows of alpha values, as wide as the widest frame converted here (wider ones are left to
// libswscale).
constexpr int kMaxWidth = 4096;
constexpr std::array<std::uint8_t, kMaxWidth> kClear{};
constexpr std::array<std::uint8_t, kMaxWidth> kOpaque = [] {
    std::array<std::uint8_t, kMaxWidth> row{};
    row.fill(0xFF);
    return row;
}();

// Packed RGB frames, to 32-bit pixels blue first (libyuv's ARGB) or red first (its ABGR);
// without a red-first converter the blue-first result is swapped in place.
struct PackedSource {
    AVPixelFormat format;
    int bytes;
    PackedFn toBgr0;
    PackedFn toRgb0;
};

// RGB24 and BGR24 mirror each other, so each one's shuffle gives the other byte order.
constexpr PackedSource kPacked[] = {
    {AV_PIX_FMT_RGB24, 3, libyuv::RAWToARGB, libyuv::RGB24ToARGB},
    {AV_PIX_FMT_BGR24, 3, libyuv::RGB24ToARGB, libyuv::RAWToARGB},
    {AV_PIX_FMT_RGB565LE, 2, libyuv::RGB565ToARGB, nullptr},
    {AV_PIX_FMT_RGB555LE, 2, libyuv::ARGB1555ToARGB, nullptr},
};

// Planar YUV frames with BT.601 coefficients: limited range, or full range for the JPEG
// formats, as libswscale reads them. Red-first results swap the chroma planes and take
// the mirrored matrix.
struct PlanarSource {
    AVPixelFormat format;
    int chromaShift;  // luma rows per chroma row, as a power of two
    const YuvConstants* uv;
    const YuvConstants* vu;
    PlanarFn to32;
    PlanarFn to24;
    // Null: through 32-bit pixels. libswscale is quicker into 16 bits from subsampled
    // chroma but writes each row to a whole 16 pixels, past the end of other widths.
    PlanarFn to565;
};

constexpr PlanarSource kPlanar[] = {
    {AV_PIX_FMT_YUV420P, 1, &libyuv::kYuvI601Constants, &libyuv::kYvuI601Constants,
     libyuv::I420ToARGBMatrix, libyuv::I420ToRGB24Matrix, libyuv::I420ToRGB565Matrix},
    {AV_PIX_FMT_YUVJ420P, 1, &libyuv::kYuvJPEGConstants, &libyuv::kYvuJPEGConstants,
     libyuv::I420ToARGBMatrix, libyuv::I420ToRGB24Matrix, libyuv::I420ToRGB565Matrix},
    {AV_PIX_FMT_YUV422P, 0, &libyuv::kYuvI601Constants, &libyuv::kYvuI601Constants,
     libyuv::I422ToARGBMatrix, libyuv::I422ToRGB24Matrix, libyuv::I422ToRGB565Matrix},
    {AV_PIX_FMT_YUVJ422P, 0, &libyuv::kYuvJPEGConstants, &libyuv::kYvuJPEGConstants,
     libyuv::I422ToARGBMatrix, libyuv::I422ToRGB24Matrix, libyuv::I422ToRGB565Matrix},
    {AV_PIX_FMT_YUV444P, 0, &libyuv::kYuvI601Constants, &libyuv::kYvuI601Constants,
     libyuv::I444ToARGBMatrix, libyuv::I444ToRGB24Matrix, nullptr},
    {AV_PIX_FMT_YUVJ444P, 0, &libyuv::kYuvJPEGConstants, &libyuv::kYvuJPEGConstants,
     libyuv::I444ToARGBMatrix, libyuv::I444ToRGB24Matrix, nullptr},
};

// Surface formats narrower than 32 bits, from blue-first 32-bit pixels.
struct NarrowTarget {
    AVPixelFormat format;
    PackedFn from32;
};

constexpr NarrowTarget kNarrow[] = {
    {AV_PIX_FMT_BGR24, libyuv::ARGBToRGB24},
    {AV_PIX_FMT_RGB24, libyuv::ARGBToRAW},
    {AV_PIX_FMT_RGB565LE, libyuv::ARGBToRGB565},
    {AV_PIX_FMT_RGB555LE, libyuv::ARGBToARGB1555},
};

template <typename T, std::size_t N>
const T* Find(const T (&table)[N], AVPixelFormat format) {
    const auto it = std::find_if(table, table + N, [&](const T& t) { return t.format == format; });
    return it == table + N ? nullptr : it;
}

const std::uint8_t* Row(const AVFrame& f, int plane, int y) {
    return f.data[plane] + static_cast<std::ptrdiff_t>(y) * f.linesize[plane];
}

// Calls a planar converter on rows top .. top + rows, chroma planes in the order asked.
void Planar(PlanarFn fn, const PlanarSource& s, bool swapChroma, const AVFrame& f, int top,
            int rows, std::uint8_t* dest, int pitch) {
    const int chromaTop = top >> s.chromaShift;
    int u = 1;
    int v = 2;
    if (swapChroma) {
        std::swap(u, v);
    }
    fn(Row(f, 0, top), f.linesize[0], Row(f, u, chromaTop), f.linesize[u], Row(f, v, chromaTop),
       f.linesize[v], dest, pitch, swapChroma ? s.vu : s.uv, f.width, rows);
}

// Rows top .. top + rows of a frame of a format with a converter, as 32-bit pixels.
// `top` is even: 4:2:0 chroma rows serve two luma rows.
void To32(const AVFrame& f, int top, int rows, std::uint8_t* dest, int pitch, bool redFirst) {
    const auto source = static_cast<AVPixelFormat>(f.format);
    if (const PackedSource* p = Find(kPacked, source)) {
        const PackedFn fn = redFirst && p->toRgb0 ? p->toRgb0 : p->toBgr0;
        fn(Row(f, 0, top), f.linesize[0], dest, pitch, f.width, rows);
        if (redFirst && !p->toRgb0) {
            libyuv::ARGBToABGR(dest, pitch, dest, pitch, f.width, rows);
        }
    } else if (const PlanarSource* s = Find(kPlanar, source)) {
        Planar(s->to32, *s, redFirst, f, top, rows, dest, pitch);
    }
}

// A converter straight into a 24-bit or 16-bit surface, if there is one for the pair.
bool Direct(const AVFrame& f, std::uint8_t* dest, int pitch, AVPixelFormat format) {
    const auto source = static_cast<AVPixelFormat>(f.format);
    if (const PackedSource* p = Find(kPacked, source)) {
        if (source == format) {
            libyuv::CopyPlane(f.data[0], f.linesize[0], dest, pitch, f.width * p->bytes, f.height);
            return true;
        }
        if (p->bytes == 3 && (format == AV_PIX_FMT_RGB24 || format == AV_PIX_FMT_BGR24)) {
            libyuv::RAWToRGB24(f.data[0], f.linesize[0], dest, pitch, f.width, f.height);
            return true;
        }
        return false;
    }
    const PlanarSource* s = Find(kPlanar, source);
    if (!s) {
        return false;
    }
    if (format == AV_PIX_FMT_BGR24 || format == AV_PIX_FMT_RGB24) {
        Planar(s->to24, *s, format == AV_PIX_FMT_RGB24, f, 0, f.height, dest, pitch);
        return true;
    }
    if (format == AV_PIX_FMT_RGB565LE && s->to565) {
        Planar(s->to565, *s, false, f, 0, f.height, dest, pitch);
        return true;
    }
    return false;
}

bool Convertible(AVPixelFormat source) {
    return Find(kPacked, source) || Find(kPlanar, source);
}

}  // namespace

bool FrameConverter::Convert(const AVFrame& frame, std::uint8_t* dest, int pitch,
                             AVPixelFormat format) {
    const auto source = static_cast<AVPixelFormat>(frame.format);
    if (!Convertible(source) || frame.width > kMaxWidth) {
        return false;
    }
    const bool wide = format == AV_PIX_FMT_BGR0 || format == AV_PIX_FMT_RGB0;
    if (!wide && Direct(frame, dest, pitch, format)) {
        return true;
    }
    const NarrowTarget* target = wide ? nullptr : Find(kNarrow, format);
    if (!wide && !target) {
        return false;
    }
    // libyuv reads and writes 5-5-5's top bit as alpha; libswscale leaves 32-bit padding
    // opaque and that bit clear, and colour keys compare whole pixels.
    const std::uint8_t* alpha = nullptr;
    if (wide && source == AV_PIX_FMT_RGB555LE) {
        alpha = kOpaque.data();
    } else if (format == AV_PIX_FMT_RGB555LE) {
        alpha = kClear.data();
    }
    const int stride = frame.width * 4;
    if (!wide) {
        band_.resize(static_cast<std::size_t>(stride) * kBandRows);
    }
    for (int top = 0; top < frame.height; top += kBandRows) {
        const int rows = std::min(kBandRows, frame.height - top);
        std::uint8_t* out = dest + static_cast<std::ptrdiff_t>(top) * pitch;
        std::uint8_t* pixels = wide ? out : band_.data();
        const int pixelsPitch = wide ? pitch : stride;
        To32(frame, top, rows, pixels, pixelsPitch, format == AV_PIX_FMT_RGB0);
        if (alpha) {
            libyuv::ARGBCopyYToAlpha(alpha, 0, pixels, pixelsPitch, frame.width, rows);
        }
        if (target) {
            target->from32(pixels, stride, out, pitch, frame.width, rows);
        }
    }
    return true;
}

}  // namespace platform::amstream
