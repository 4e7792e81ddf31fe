// CDib::TransferRect: a rectangle of one image into another, clipped to both.
#include <cstdint>
#include <cstring>

#include "image/dib.h"
#include "image/dib_convert.h"
#include "image/dib_layout.h"

namespace {

// The clipped area: source pixel (left + i, top + j) lands on destination (x + i, y + j).
struct Clip {
    std::int64_t x;
    std::int64_t y;
    std::int64_t left;
    std::int64_t top;
    std::int64_t bottom;
    std::int64_t width;
    std::int64_t height;
};

// 64-bit arithmetic throughout, so that no coordinate an int can hold overflows.
bool ClipArea(std::int64_t dw, std::int64_t dh, std::int64_t sw, std::int64_t sh, std::int64_t x,
              std::int64_t y, const RECT& rect, Clip& out) {
    // The quick tests look at the whole source, not the rectangle.
    if (x >= dw || x + sw < 0 || y >= dh || y + sh < 0) {
        return false;
    }
    std::int64_t l = rect.left;
    std::int64_t t = rect.top;
    std::int64_t r = rect.right == -1 ? sw : rect.right;
    std::int64_t b = rect.bottom == -1 ? sh : rect.bottom;
    // Whatever of the rectangle lay before the source's first column or row moves the
    // position on by as much.
    if (l < 0) {
        x -= l;
        l = 0;
    }
    if (t < 0) {
        y -= t;
        t = 0;
    }
    if (r > sw) {
        r = sw;
    }
    if (b > sh) {
        b = sh;
    }
    const std::int64_t destLeft = x;
    const std::int64_t destTop = y;
    const std::int64_t destRight = x + r - l;
    const std::int64_t destBottom = y + b - t;
    if (destTop < 0) {
        t -= destTop;
        y = 0;
    }
    if (destBottom > dh) {
        b -= destBottom - dh;
    }
    if (destLeft < 0) {
        l -= destLeft;
        x = 0;
    }
    if (destRight > dw) {
        r -= destRight - dw;
    }
    out = Clip{x, y, l, t, b, r - l, b - t};
    return out.width > 0 && out.height > 0;
}

void Transfer(CDib& dst, BITMAPINFOHEADER* dh, const CDib& src, const BITMAPINFOHEADER* sh, int x,
              int y, const RECT& rect, int transparent) {
    if (!dst.m_pBits || !src.m_pBits || dh->biWidth <= 0 || dh->biHeight <= 0 || sh->biWidth <= 0 ||
        sh->biHeight <= 0) {
        return;
    }
    Clip c;
    if (!ClipArea(dh->biWidth, dh->biHeight, sh->biWidth, sh->biHeight, x, y, rect, c)) {
        return;
    }
    const int dstBits = dh->biBitCount;
    const int srcBits = sh->biBitCount;
    const dib::Rule rule = dib::RuleFor(dstBits, srcBits);
    if (rule == dib::Rule::kNone) {
        return;
    }
    const dib::Area area = dib::AreaBetween(dst.m_pBits, dh, c.x, c.y, src.m_pBits, sh, c.left,
                                            c.bottom, c.width, c.height);
    const RGBQUAD* colors = srcBits == 8 ? dib::ColorTable(sh) : nullptr;
    // Only the colour table: the palette object stays as it was.
    if (rule == dib::Rule::kIndexCopy) {
        std::memmove(dib::ColorTable(dh), colors, dib::kColorTableBytes);
    }
    dib::RunRule(rule, area, dstBits, colors, transparent, dst.m_nGreenBits == 6);
}

}  // namespace

void CDib::TransferRect(CDib* source, int x, int y, RECT rect, int transparent) {
    if (!source || !m_hInfo || !source->m_hInfo) {
        return;
    }
    auto* dh = static_cast<BITMAPINFOHEADER*>(GlobalLock(m_hInfo));
    if (!dh) {
        return;
    }
    const auto* sh = static_cast<const BITMAPINFOHEADER*>(GlobalLock(source->m_hInfo));
    if (sh) {
        Transfer(*this, dh, *source, sh, x, y, rect, transparent);
        GlobalUnlock(source->m_hInfo);
    }
    GlobalUnlock(m_hInfo);
}
