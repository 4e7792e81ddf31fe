/*
 * Takes the display down in two stages. DisplayCloseScreen gives up the primary surface and the
 * work image and puts the display mode and window style back, while DirectDraw, the back surface
 * and the registry stay. DisplayDestroy closes the screen first and then releases those too, with
 * DirectDraw after the objects made from it. Released pointers are cleared, so a repeated call
 * finds nothing left to release.
 */
#include "display/display.h"
#include "image/dib.h"

namespace {

template <typename T>
void ReleaseAndClear(T*& p) {
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}

// CDib declares no destructor, so Destroy has to come before delete; it also lowers g_nDibCount.
void DestroyImage(CDib*& pDib) {
    if (pDib != nullptr) {
        pDib->Destroy();
        delete pDib;
        pDib = nullptr;
    }
}

}  // namespace

void DisplayCloseScreen() {
    EnterCriticalSection(&g_csDisplay.m_sect);
    // Assigned rather than added, so the other state bits are cleared as well.
    g_nDisplayFlags = DF_SCREENCLOSED;
    if (g_pDD != nullptr) {
        ReleaseAndClear(g_pPrimary3);
        if (g_bFullScreen) {
            g_pDD->RestoreDisplayMode();
            SetWindowPos(g_hWndDisplay, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            CWnd* pWnd = CWnd::FromHandle(g_hWndDisplay);
            if (pWnd != nullptr) {
                pWnd->CenterWindow(nullptr);
            }
        }
        DestroyImage(g_pWork16Dib);
        ReleaseAndClear(g_pPrimary);
        SetWindowLongA(g_hWndDisplay, GWL_STYLE, static_cast<LONG>(g_dwSavedStyle));
    }
    LeaveCriticalSection(&g_csDisplay.m_sect);
}

void DisplayDestroy() {
    DisplayCloseScreen();
    // The back surface goes in both modes: in full screen it is the reference that
    // GetAttachedSurface gave, which would otherwise keep the flipping chain's buffer.
    ReleaseAndClear(g_pBack3);
    if (g_pSurfaceSlots != nullptr) {
        // Starts at 1 because element 0 holds DISPLAY_SLOT_MARKER, which does not point to an
        // entry.
        for (int i = 1; i < g_pSurfaceSlots->GetSize(); ++i) {
            auto* pSlot = static_cast<SurfaceSlot*>(g_pSurfaceSlots->GetAt(i));
            if (pSlot != nullptr) {
                DestroyImage(pSlot->pDib);
                ReleaseAndClear(pSlot->pSurface);
                delete pSlot;
            }
        }
        delete g_pSurfaceSlots;
        g_pSurfaceSlots = nullptr;
    }
    // What the display made on DirectDraw goes before DirectDraw itself.
    ReleaseAndClear(g_pBackground3);
    ReleaseAndClear(g_pClipper);
    ReleaseAndClear(g_pDDPalette);
    ReleaseAndClear(g_pDD);
    DestroyImage(g_pBackgroundDib);
}

CDisplay::CDisplay() {
    DisplayReset();
}

CDisplay::~CDisplay() {
    DisplayDestroy();
}
