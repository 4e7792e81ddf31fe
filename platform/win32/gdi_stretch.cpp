// StretchDIBits: a DIB drawn into a context's target, stretched by the nearest pixel.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "win32/gdi_dib_format.h"
#include "win32/gdi_pixels.h"
#include "win32/gdi_state.h"

namespace {

using platform::win32::gdi::DibFormat;
using platform::win32::gdi::MaskField;
using platform::win32::gdi::PixelCodec;

// One axis of the copy after mirroring is taken out: destination cells [dest, dest + destLen)
// take source cells [src, src + srcLen), reversed when `flip`.
struct Axis {
    std::int64_t dest = 0;
    std::int64_t destLen = 0;
    std::int64_t src = 0;
    std::int64_t srcLen = 0;
    bool flip = false;

    Axis(std::int64_t d, std::int64_t dl, std::int64_t s, std::int64_t sl)
        : dest(d), destLen(dl), src(s), srcLen(sl) {
        // A negative length spans cells before the start, so the start moves back and the length
        // turns positive: dest 10 with destLen -4 becomes dest 6 with destLen 4. Each negative
        // length toggles flip, so two of them cancel and the copy is not mirrored.
        if (destLen < 0) {
            dest += destLen;
            destLen = -destLen;
            flip = !flip;
        }
        if (srcLen < 0) {
            src += srcLen;
            srcLen = -srcLen;
            flip = !flip;
        }
    }

    // The source cell whose centre is nearest to destination cell i's centre.
    std::int64_t SourceOf(std::int64_t i) const {
        // Working in half cells keeps (i + 0.5) * srcLen / destLen in integers. With destLen 4 and
        // srcLen 2, i = 0..3 gives 2/8, 6/8, 10/8, 14/8, so cells 0, 0, 1, 1. For i in [0,
        // destLen) the quotient stays below srcLen. The unsigned casts need i to be non-negative,
        // which the clipping in StretchDIBits ensures.
        const auto num = static_cast<std::uint64_t>(2 * i + 1) * static_cast<std::uint64_t>(srcLen);
        auto s = static_cast<std::int64_t>(num / static_cast<std::uint64_t>(2 * destLen));
        return src + (flip ? srcLen - 1 - s : s);
    }
};

// Reads source pixels as 0x00RRGGBB, or as indexes for the indexed depths.
class SourceRow {
  public:
    explicit SourceRow(const DibFormat& f)
        : bits_(f.bitsPerPixel),
          red_(platform::win32::gdi::FieldOf(f.redMask)),
          green_(platform::win32::gdi::FieldOf(f.greenMask)),
          blue_(platform::win32::gdi::FieldOf(f.blueMask)) {}

    bool Indexed() const { return bits_ <= 8; }

    DWORD Index(const std::uint8_t* row, std::int64_t x) const {
        switch (bits_) {
            case 1:
                // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it
                // right by 5.
                return (row[x >> 3] >> (7 - (x & 7))) & 1;
            case 4:
                // Even columns are in the high nibble, odd ones in the low nibble.
                return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
            default:
                return row[x];
        }
    }

    DWORD Color(const std::uint8_t* row, std::int64_t x) const {
        if (bits_ == 24) {
            const std::uint8_t* p = row + 3 * x;
            // The bytes lie in memory as blue, green, red. The masks play no part at this depth.
            return p[0] | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16);
        }
        DWORD v = 0;
        // Only the pixel's own bytes are copied over the zeroed v, so a 16-bit pixel leaves the
        // upper half clear, and memcpy puts no alignment demand on row.
        std::memcpy(&v, row + x * (bits_ / 8), static_cast<std::size_t>(bits_ / 8));
        return (static_cast<DWORD>(Channel(v, red_)) << 16) |
               (static_cast<DWORD>(Channel(v, green_)) << 8) | Channel(v, blue_);
    }

  private:
    // Moves the field down to bit 0 and masks it to its width before Expand makes it a byte; a
    // 5-bit field is masked with 31.
    static BYTE Channel(DWORD v, const MaskField& f) {
        return platform::win32::gdi::Expand((v >> f.shift) & ((1u << f.bits) - 1), f.bits);
    }

    int bits_;
    MaskField red_;
    MaskField green_;
    MaskField blue_;
};

}  // namespace

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
    DibFormat format;
    // A zero destWidth or destHeight must stop here, because SourceOf divides by the destination
    // length.
    if (!bits || rop != SRCCOPY || destWidth == 0 || destHeight == 0 || srcWidth == 0 ||
        srcHeight == 0 || !platform::win32::gdi::ParseDib(info, format)) {
        return 0;
    }
    const int lines = srcHeight < 0 ? -srcHeight : srcHeight;

    auto& state = platform::win32::gdi::Gdi();
    // Held until the function returns, since dc and its target are used right through the last
    // row.
    std::lock_guard lock(state.mutex);
    const auto* dc = platform::win32::gdi::FindContext(state, hdc);
    if (!dc) {
        return 0;
    }
    std::array<RGBQUAD, 256> colors{};
    if (format.bitsPerPixel <= 8 &&
        !platform::win32::gdi::ReadColorTable(
            format, usage, std::get<platform::win32::gdi::Palette>(dc->palette->body), colors)) {
        return 0;
    }
    const PixelCodec codec(dc->target);
    if (!codec.Drawable()) {
        return lines;  // screen and window contexts show nothing of their own
    }

    const Axis ax(xDest, destWidth, xSrc, srcWidth);
    Axis ay(yDest, destHeight, ySrc, srcHeight);
    // The rectangle's rows count from the image's lower-left corner when it is bottom-up.
    if (!format.topDown) {
        // The constructor has already made srcLen positive, which this formula relies on. With
        // height 10, ySrc 2 and srcHeight 3, rows 2 to 4 from the bottom become rows 5 to 7 from
        // the top.
        ay.src = format.height - (ay.src + ay.srcLen);
    }

    // Clips to the target while i and j still count from the unclipped rectangle, so the scaling
    // does not shift. A dest of -3 starts at i0 = 3; dest 15 with destLen 10 in a target 20 wide
    // ends at i1 = 5.
    const std::int64_t i0 = std::max<std::int64_t>(0, -ax.dest);
    const std::int64_t i1 = std::min<std::int64_t>(ax.destLen, dc->target.width - ax.dest);
    const std::int64_t j0 = std::max<std::int64_t>(0, -ay.dest);
    const std::int64_t j1 = std::min<std::int64_t>(ay.destLen, dc->target.height - ay.dest);
    if (i0 >= i1 || j0 >= j1) {
        return lines;
    }
    // Source column of every visible destination column; -1 where it lies off the image.
    std::vector<std::int64_t> columns(static_cast<std::size_t>(i1 - i0));
    // The column mapping is the same for every row, so working it out once saves a division per
    // pixel.
    for (std::int64_t i = i0; i < i1; ++i) {
        const std::int64_t s = ax.SourceOf(i);
        columns[static_cast<std::size_t>(i - i0)] = (s >= 0 && s < format.width) ? s : -1;
    }

    const SourceRow reader(format);
    std::array<DWORD, 256> encoded{};
    if (reader.Indexed()) {
        // All 256 slots are filled, so any index read from a pixel finds a value.
        for (int k = 0; k < 256; ++k) {
            encoded[k] = codec.Encode(colors[k].rgbRed, colors[k].rgbGreen, colors[k].rgbBlue);
        }
    }
    // Colour searches into an 8-bit target are costly; neighbouring pixels often repeat.
    DWORD lastColor = 0xFFFFFFFF;
    // Color leaves the top byte zero, so no pixel equals the initial lastColor. The first one
    // therefore goes through Encode and this 0 is never stored.
    DWORD lastValue = 0;

    const auto* base = static_cast<const std::uint8_t*>(bits);
    for (std::int64_t j = j0; j < j1; ++j) {
        // Rows of ay count from the top of the image here.
        const std::int64_t s = ay.SourceOf(j);
        // Destination rows that map outside the image are left as they were.
        if (s < 0 || s >= format.height) {
            continue;
        }
        // Bottom-up images store their last row first: with height 10, row 5 from the top is
        // memory row 4.
        const std::int64_t memoryRow = format.topDown ? s : format.height - 1 - s;
        const std::uint8_t* row = base + memoryRow * format.stride;
        std::uint8_t* out =
            codec.Address(static_cast<int>(ax.dest + i0), static_cast<int>(ay.dest + j));
        for (std::int64_t i = i0; i < i1; ++i, out += codec.Bytes()) {
            const std::int64_t c = columns[static_cast<std::size_t>(i - i0)];
            // The target pixel is kept, while the loop header still advances out to stay in step
            // with i.
            if (c < 0) {
                continue;
            }
            DWORD value;
            if (reader.Indexed()) {
                value = encoded[reader.Index(row, c)];
            } else {
                const DWORD rgb = reader.Color(row, c);
                if (rgb != lastColor) {
                    lastColor = rgb;
                    lastValue = codec.Encode(static_cast<BYTE>(rgb >> 16),
                                             static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
                }
                value = lastValue;
            }
            codec.Store(out, value);
        }
    }
    return lines;
}
