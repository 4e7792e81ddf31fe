// CDib::Paste: a whole image into another, handing clipped cases to TransferRect.
#include <cstdint>
#include <cstring>

#include "image/dib.h"
#include "image/dib_convert.h"
#include "image/dib_layout.h"

namespace {

// 8 to 8 on the whole-image path: the destination takes the source's colours and a
// palette to match (the shared one, or its own made from the source's table).
void ReplacePalette(CDib& dst, BITMAPINFOHEADER* dh, const BITMAPINFOHEADER* sh) {
    std::memmove(dib::ColorTable(dh), dib::ColorTable(sh), dib::kColorTableBytes);
    CPalette* palette = g_bSharedPalette ? g_pSharedPalette : CreateDibPalette(sh);
    if (dst.m_bOwnPalette && dst.m_pPalette && dst.m_pPalette != palette) {
        delete dst.m_pPalette;
    }
    dst.m_pPalette = palette;
    dst.m_bOwnPalette = g_bSharedPalette ? 0 : 1;
}

void PasteWhole(CDib& dst, BITMAPINFOHEADER* dh, const CDib& src, const BITMAPINFOHEADER* sh,
                std::int64_t x, std::int64_t y, int transparent) {
    // The sizes as the blocks hold them, in case a measuring call could not read them.
    if (!dst.m_pBits || !src.m_pBits || sh->biWidth <= 0 || sh->biHeight <= 0 ||
        x + sh->biWidth > dh->biWidth || y + sh->biHeight > dh->biHeight) {
        return;
    }
    const int dstBits = dh->biBitCount;
    const int srcBits = sh->biBitCount;
    const dib::Rule rule = dib::RuleFor(dstBits, srcBits);
    if (rule == dib::Rule::kNone) {
        return;
    }
    const dib::Area area = dib::AreaBetween(dst.m_pBits, dh, x, y, src.m_pBits, sh, 0, sh->biHeight,
                                            sh->biWidth, sh->biHeight);
    if (rule == dib::Rule::kIndexCopy) {
        ReplacePalette(dst, dh, sh);
    }
    const RGBQUAD* colors = srcBits == 8 ? dib::ColorTable(sh) : nullptr;
    dib::RunRule(rule, area, dstBits, colors, transparent, dst.m_nGreenBits == 6);
}

}  // namespace

void CDib::Paste(CDib* source, int x, int y, int transparent) {
    if (!source || !m_hInfo || !source->m_hInfo) {
        return;
    }
    const std::int64_t dw = GetWidth();
    const std::int64_t dh = GetHeight();
    const std::int64_t sw = source->GetWidth();
    const std::int64_t sh = source->GetHeight();
    if (x >= dw || y >= dh || x + sw < 0 || y + sh < 0) {
        return;
    }
    if (x < 0 || y < 0 || x + sw > dw || y + sh > dh) {
        // The visible part of the source. The quick tests above keep every value within
        // the source's own size.
        const RECT rect{
            static_cast<LONG>(x < 0 ? -x : 0),
            static_cast<LONG>(y < 0 ? -y : 0),
            static_cast<LONG>(x + sw > dw ? dw - x : sw),
            static_cast<LONG>(y + sh > dh ? dh - y : sh),
        };
        TransferRect(source, x < 0 ? 0 : x, y < 0 ? 0 : y, rect, transparent);
        return;
    }
    auto* dstHeader = static_cast<BITMAPINFOHEADER*>(GlobalLock(m_hInfo));
    if (!dstHeader) {
        return;
    }
    const auto* srcHeader = static_cast<const BITMAPINFOHEADER*>(GlobalLock(source->m_hInfo));
    if (srcHeader) {
        PasteWhole(*this, dstHeader, *source, srcHeader, x, y, transparent);
        GlobalUnlock(source->m_hInfo);
    }
    GlobalUnlock(m_hInfo);
}
