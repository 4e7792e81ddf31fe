/*
 * Helpers that carry a CDib to DirectDraw: drawing it on a surface through GDI, building the
 * shared palette from its colours, copying it and creating off-screen surfaces. Palettes and
 * surfaces come from g_pDD, which must exist first.
 */
#include "display/display_draw.h"

#include <cstring>

#include "display/display.h"
#include "image/dib.h"

HRESULT DisplayDrawImage(IDirectDrawSurface3* pSurface, CDib* pDib) {
    HDC hdc = nullptr;
    const HRESULT hr = pSurface->GetDC(&hdc);
    if (hr != DD_OK) {
        return hr;
    }
    const int nWidth = pDib->GetWidth();
    const int nHeight = pDib->GetHeight();
    auto* pInfo = static_cast<BITMAPINFO*>(GlobalLock(pDib->m_hInfo));
    StretchDIBits(hdc, 0, 0, nWidth, nHeight, 0, 0, nWidth, nHeight, pDib->m_pBits, pInfo,
                  DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(pDib->m_hInfo);
    // The DC must be given back before the surface can be blitted again.
    pSurface->ReleaseDC(hdc);
    return DD_OK;
}

void DisplayMakePalette(CDib* pDib) {
    PALETTEENTRY aEntries[256];
    auto* pHeader = static_cast<BYTE*>(GlobalLock(pDib->m_hInfo));
    // The colour table follows the header directly, and 256 entries are assumed, so this suits
    // 8-bit images only.
    const auto* pColors = reinterpret_cast<const RGBQUAD*>(pHeader + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 256; ++i) {
        // Entries 0 to 9 and 246 to 255 stay with the system, which leaves 236 for the image's own
        // colours.
        if (i < 10 || i > 245) {
            // The system palette's own entry at the same place.
            aEntries[i] = {static_cast<BYTE>(i), 0, 0, PC_EXPLICIT};
        } else {
            aEntries[i] = {pColors[i].rgbRed, pColors[i].rgbGreen, pColors[i].rgbBlue,
                           PC_NOCOLLAPSE};
        }
    }
    GlobalUnlock(pDib->m_hInfo);

    IDirectDrawPalette* pPalette = nullptr;
    if (g_pDD->CreatePalette(DDPCAPS_8BIT, aEntries, &pPalette, nullptr) != DD_OK) {
        DisplayReportError(CString("CreatePalette Failed"));
        return;
    }
    // The old palette is dropped only once the new one exists, so a failed creation leaves it in
    // use.
    if (g_pDDPalette != nullptr) {
        g_pDDPalette->Release();
    }
    g_pDDPalette = pPalette;
}

// The caller owns the returned copy; null means that its bitmap could not be created.
CDib* DisplayCopyImage(CDib* pDib) {
    CDib* pCopy = new CDib;
    if (!pCopy->Create(pDib->GetWidth(), pDib->GetHeight(), pDib->GetBitCount(), 0)) {
        pCopy->Destroy();
        delete pCopy;
        return nullptr;
    }
    pCopy->Paste(pDib, 0, 0, 0);
    return pCopy;
}

HRESULT DisplayCreateOffscreen(int nWidth, int nHeight, DWORD dwCaps, DDSURFACEDESC& ddsd,
                               IDirectDrawSurface** ppSurface) {
    // Whatever the caller had put in ddsd is lost; it comes back holding this request.
    std::memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.dwWidth = static_cast<DWORD>(nWidth);
    ddsd.dwHeight = static_cast<DWORD>(nHeight);
    ddsd.ddsCaps.dwCaps = dwCaps;
    const HRESULT hr = g_pDD->CreateSurface(&ddsd, ppSurface, nullptr);
    if (hr != DD_OK) {
        *ppSurface = nullptr;
    }
    return hr;
}
