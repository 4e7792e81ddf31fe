/*
 * Defines the display layer's shared globals and the starting state that DisplayReset gives them.
 * DisplayReset clears pointers without releasing what they refer to, so it belongs before any
 * set-up, when nothing is held yet.
 */
#include "display/display.h"
#include "image/dib.h"

IDirectDraw2* g_pDD = nullptr;
HWND g_hWndDisplay = nullptr;
DWORD g_dwSavedStyle = 0;
int g_bFullScreen = 0;
int g_nBitDepth = 0;
IDirectDrawSurface* g_pPrimary = nullptr;
IDirectDrawSurface3* g_pPrimary3 = nullptr;
IDirectDrawSurface3* g_pBack3 = nullptr;
IDirectDrawSurface3* g_pBackground3 = nullptr;
IDirectDrawClipper* g_pClipper = nullptr;
IDirectDrawPalette* g_pDDPalette = nullptr;
CDib* g_pBackgroundDib = nullptr;
CDib* g_pWork16Dib = nullptr;
CPtrArray* g_pSurfaceSlots = nullptr;
int g_nDisplayFlags = 0;
CStringArray g_strModeList;
CCriticalSection g_csDisplay;
RECT g_rcScreen = {0, 0, 0, 0};
int g_nScreenWidth = 0;
int g_nScreenHeight = 0;

void DisplayReset() {
    g_pDD = nullptr;
    g_pPrimary3 = nullptr;
    g_pBack3 = nullptr;
    g_pBackground3 = nullptr;
    g_pBackgroundDib = nullptr;
    g_dwSavedStyle = 0;
    g_pSurfaceSlots = new CPtrArray;
    // Filling element 0 makes the first slot appended number 1, which keeps 0 free to mean "no
    // slot".
    g_pSurfaceSlots->SetAtGrow(0, DISPLAY_SLOT_MARKER);
    g_pWork16Dib = nullptr;
    g_nDisplayFlags = DF_NODIRECTDRAW | DF_SCREENCLOSED | DF_NOBACKGROUND;
}
