#include "display/display.h"
#include "display/display_draw.h"
#include "image/dib.h"

void DisplayRestoreSurfaces() {
    if (g_pPrimary3 == nullptr || g_pBack3 == nullptr || g_pBackground3 == nullptr) {
        return;
    }
    if (g_pPrimary3->IsLost() != DD_OK) {
        g_pPrimary3->Restore();
    }
    // A full-screen back buffer comes back with its primary surface.
    if (g_bFullScreen == 0 && g_pBack3->IsLost() != DD_OK) {
        g_pBack3->Restore();
    }
    if (g_pBackground3->IsLost() != DD_OK) {
        g_pBackground3->Restore();
    }
    if (g_pBackgroundDib != nullptr) {
        DisplayDrawImage(g_pBackground3, g_pBackgroundDib);
    }

    if (g_pSurfaceSlots == nullptr) {
        return;
    }
    for (int i = 1; i < g_pSurfaceSlots->GetSize(); ++i) {
        auto* pSlot = static_cast<SurfaceSlot*>(g_pSurfaceSlots->GetAt(i));
        if (pSlot == nullptr) {
            continue;
        }
        // An entry registered without a surface is rebuilt like one that cannot be
        // restored; one without an image can be neither rebuilt nor refilled.
        const bool bNoSurface = pSlot->pSurface == nullptr;
        if (!bNoSurface && pSlot->pSurface->IsLost() == DD_OK) {
            continue;
        }
        if (bNoSurface || pSlot->pSurface->Restore() != DD_OK) {
            // Rebuilt from its image, under the same slot number.
            const int nNew =
                pSlot->pDib != nullptr ? DisplayCreateSurface(pSlot->pDib, pSlot->crColorKey) : -1;
            if (nNew == -1) {
                continue;
            }
            DisplayFreeSurface(i);
            DisplayMoveSurface(i, nNew);
            pSlot = static_cast<SurfaceSlot*>(g_pSurfaceSlots->GetAt(i));
        }
        if (pSlot->pDib == nullptr) {
            continue;
        }
        const HRESULT hr = DisplayDrawImage(pSlot->pSurface, pSlot->pDib);
        if (hr != DD_OK) {
            DisplayReportFailure(hr, DISPLAY_NAMES_RESTORE);
        }
    }
}
