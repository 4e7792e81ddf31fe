/*
 * Moves pixels between memory views by working out the source position of each destination row and
 * column first, then copying by those two maps. Transfer copies the source aside when both views
 * share their pixels, builds the maps with MapAxis, and picks a raw copy for equal formats without
 * a key or a pixel-by-pixel loop otherwise. Fill stands apart: it paints one row and repeats it.
 * The maps are per-thread buffers, rebuilt for each transfer.
 */
#include "ddraw/blit.h"

#include <cstring>

namespace platform::ddraw {
namespace {

// Source coordinate of each destination coordinate in [first, last): the pixel under the
// destination pixel's centre.
void MapAxis(int toStart, int toLength, int fromStart, int fromLength, int first, int last,
             int scale, std::vector<int>& out) {
    out.resize(static_cast<std::size_t>(last - first));
    // Doubling both sides puts the sample at the pixel's centre without fractions. Stretching 2
    // pixels to 4 gives den 8 and sources 2/8, 6/8, 10/8, 14/8, so 0, 0, 1, 1; shrinking 4 to 2
    // gives 1 and 3. The 64-bit type keeps the product from overflowing.
    const std::int64_t den = 2 * static_cast<std::int64_t>(toLength);
    for (int d = first; d < last; ++d) {
        std::int64_t s = (2 * static_cast<std::int64_t>(d - toStart) + 1) * fromLength / den;
        // Inside the destination range the quotient is already below fromLength; this holds back a
        // coordinate past its end.
        if (s >= fromLength) {
            s = fromLength - 1;
        }
        // Rows use a scale of 1 and stay row numbers; columns use the pixel size and become byte
        // offsets.
        out[static_cast<std::size_t>(d - first)] = (fromStart + static_cast<int>(s)) * scale;
    }
}

template <int N>
void StretchRow(std::uint8_t* d, const std::uint8_t* s, const int* columns, int count) {
    // The column entries are byte offsets, so they are not multiplied by N again.
    for (int i = 0; i < count; ++i) {
        std::memcpy(d + static_cast<std::ptrdiff_t>(i) * N, s + columns[i], N);
    }
}

void StretchRowAny(int bytes, std::uint8_t* d, const std::uint8_t* s, const int* columns,
                   int count) {
    switch (bytes) {
        case 1:
            for (int i = 0; i < count; ++i) {
                d[i] = s[columns[i]];
            }
            return;
        case 2:
            StretchRow<2>(d, s, columns, count);
            return;
        case 3:
            StretchRow<3>(d, s, columns, count);
            return;
        default:
            StretchRow<4>(d, s, columns, count);
            return;
    }
}

std::uint8_t* Row(const View& v, int y) {
    return v.pixels + static_cast<std::ptrdiff_t>(y) * v.pitch;
}

// Same format, no key: whole rows where the width is kept, a column map otherwise, and a
// repeated source row is copied from the destination row already made.
void CopySameFormat(const View& dst, const Rect& clip, const View& src,
                    const std::vector<int>& rows, const std::vector<int>& columns, bool oneToOne) {
    const int bytes = dst.format.BytesPerPixel();
    const std::size_t rowBytes = static_cast<std::size_t>(clip.Width()) * bytes;
    int previous = -1;
    for (int y = clip.top; y < clip.bottom; ++y) {
        const int sy = rows[static_cast<std::size_t>(y - clip.top)];
        std::uint8_t* d = Row(dst, y) + static_cast<std::ptrdiff_t>(clip.left) * bytes;
        // The row above holds the same pixels, already stretched. Since previous starts at -1, the
        // first row is read from the source and nothing above the clip is touched.
        if (sy == previous) {
            std::memcpy(d, d - dst.pitch, rowBytes);
            continue;
        }
        previous = sy;
        const std::uint8_t* s = Row(src, sy);
        if (oneToOne) {
            // Equal widths map to consecutive source pixels, so the first offset is enough; it
            // already includes the part cut off by the clip.
            std::memcpy(d, s + columns[0], rowBytes);
        } else {
            StretchRowAny(bytes, d, s, columns.data(), clip.Width());
        }
    }
}

void CopyGeneral(const View& dst, const Rect& clip, const View& src, const std::vector<int>& rows,
                 const std::vector<int>& columns, const SourceKey& key) {
    const int dstBytes = dst.format.BytesPerPixel();
    const PixelKind srcKind = src.format.kind;
    const PixelKind dstKind = dst.format.kind;
    const bool convert = !(src.format == dst.format);
    std::uint32_t lastXrgb = 0;
    // Runs of one colour convert once. Seeding the pair with the conversion of 0 makes it valid
    // before the first pixel, even if that pixel is black.
    std::uint32_t lastValue = FromXrgb(0, dstKind, dst.palette);
    for (int y = clip.top; y < clip.bottom; ++y) {
        const std::uint8_t* s = Row(src, rows[static_cast<std::size_t>(y - clip.top)]);
        std::uint8_t* d = Row(dst, y) + static_cast<std::ptrdiff_t>(clip.left) * dstBytes;
        for (int i = 0; i < clip.Width(); ++i, d += dstBytes) {
            std::uint32_t v = ReadPixel(s + columns[static_cast<std::size_t>(i)], srcKind);
            // The key is tested on the raw source value, before conversion. A match leaves the
            // destination pixel as it was, and the loop header still advances d.
            if (key.Matches(v)) {
                continue;
            }
            if (convert) {
                const std::uint32_t xrgb = ToXrgb(v, srcKind, src.palette);
                if (xrgb != lastXrgb) {
                    lastXrgb = xrgb;
                    lastValue = FromXrgb(xrgb, dstKind, dst.palette);
                }
                v = lastValue;
            }
            WritePixel(d, dstKind, v);
        }
    }
}

}  // namespace

void Transfer(const View& dst, const Rect& to, const Rect& clip, const View& src, const Rect& from,
              const SourceKey& key) {
    // An empty target must stop here, as MapAxis divides by twice its length.
    if (clip.Empty() || from.Empty() || to.Empty()) {
        return;
    }
    // A blit within one surface reads from a copy, so overlapping rectangles stay sound.
    std::vector<std::uint8_t> copy;
    View source = src;
    Rect sourceRect = from;
    if (src.pixels == dst.pixels) {
        const int bytes = src.format.BytesPerPixel();
        const std::size_t rowBytes = static_cast<std::size_t>(from.Width()) * bytes;
        copy.resize(rowBytes * static_cast<std::size_t>(from.Height()));
        for (int y = 0; y < from.Height(); ++y) {
            std::memcpy(copy.data() + rowBytes * static_cast<std::size_t>(y),
                        Row(src, from.top + y) + static_cast<std::ptrdiff_t>(from.left) * bytes,
                        rowBytes);
        }
        // The copy is packed, with no padding between rows, so its pitch is the row size and its
        // rectangle starts at 0, 0. Format and palette stay those of src.
        source.pixels = copy.data();
        source.pitch = static_cast<int>(rowBytes);
        source.width = from.Width();
        source.height = from.Height();
        sourceRect = {0, 0, from.Width(), from.Height()};
    }

    // Reused from blit to blit: a frame's blit allocates nothing once these have grown.
    thread_local std::vector<int> rows;
    thread_local std::vector<int> columns;
    MapAxis(to.top, to.Height(), sourceRect.top, sourceRect.Height(), clip.top, clip.bottom, 1,
            rows);
    MapAxis(to.left, to.Width(), sourceRect.left, sourceRect.Width(), clip.left, clip.right,
            source.format.BytesPerPixel(), columns);
    // Equal formats move raw values, so palettes are not consulted; a key forces the general loop
    // even then.
    if (source.format == dst.format && !key.enabled) {
        CopySameFormat(dst, clip, source, rows, columns, to.Width() == sourceRect.Width());
    } else {
        CopyGeneral(dst, clip, source, rows, columns, key);
    }
}

void Fill(const View& dst, const Rect& rect, std::uint32_t value) {
    if (rect.Empty()) {
        return;
    }
    const int bytes = dst.format.BytesPerPixel();
    std::uint8_t* first = Row(dst, rect.top) + static_cast<std::ptrdiff_t>(rect.left) * bytes;
    for (int i = 0; i < rect.Width(); ++i) {
        WritePixel(first + static_cast<std::ptrdiff_t>(i) * bytes, dst.format.kind, value);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(rect.Width()) * bytes;
    // The remaining rows repeat the finished first one, so the pixel format matters only there.
    for (int y = rect.top + 1; y < rect.bottom; ++y) {
        std::memcpy(Row(dst, y) + static_cast<std::ptrdiff_t>(rect.left) * bytes, first, rowBytes);
    }
}

}  // namespace platform::ddraw
