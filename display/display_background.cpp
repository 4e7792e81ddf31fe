/*
 * Replaces the display's background, which is held twice: as a private copy of the caller's image
 * and as an 800 x 600 system-memory surface with that copy drawn on it. It needs g_pDD to exist
 * and returns 0 or an error code.
 */
#include "display/display.h"
#include "display/display_draw.h"
#include "image/dib.h"

int DisplaySetBackground(CDib* pDib) {
    if (g_pDD == nullptr) {
        return DDERR_NOTINITIALIZED;
    }
    // The copy is made first: when it cannot be, the current background stays as it is.
    CDib* pCopy = DisplayCopyImage(pDib);
    if (pCopy == nullptr) {
        return DDERR_OUTOFMEMORY;
    }
    if (g_pBackgroundDib != nullptr) {
        // The flag stays set until the new surface has been drawn and keyed.
        g_nDisplayFlags |= DF_NOBACKGROUND;
        g_pBackgroundDib->Destroy();
        delete g_pBackgroundDib;
    }
    g_pBackgroundDib = pCopy;

    DDSURFACEDESC ddsd{};
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.dwWidth = 800;
    ddsd.dwHeight = 600;
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* pSurface = nullptr;
    const HRESULT hr = g_pDD->CreateSurface(&ddsd, &pSurface, nullptr);
    if (hr != DD_OK) {
        DisplayReportFailure(hr, DISPLAY_NAMES_BACKGROUND);
        return hr;
    }
    // The old surface is released only now that its replacement has been created.
    if (g_pBackground3 != nullptr) {
        g_pBackground3->Release();
        g_pBackground3 = nullptr;
    }
    pSurface->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&g_pBackground3));
    // The queried interface holds its own reference, so the surface outlives this release.
    pSurface->Release();

    if (g_pBackgroundDib->GetBitCount() == 8) {
        DisplayMakePalette(g_pBackgroundDib);
        // A background set before the screen has no primary surface to take the palette.
        if (g_pPrimary3 != nullptr) {
            g_pPrimary3->SetPalette(g_pDDPalette);
        }
    }

    DisplayDrawImage(g_pBackground3, g_pBackgroundDib);

    DDCOLORKEY ddck = {0xFFFFFFFF, 0xFFFFFFFF};
    g_pBackground3->SetColorKey(DDCKEY_SRCBLT, &ddck);
    g_nDisplayFlags &= ~DF_NOBACKGROUND;
    return 0;
}
