// The DirectDraw display layer: free functions over DisplayState, and the display object
// whose construction resets and whose deletion destroys the display.
#pragma once

#include "afx/afxwin.h"
#include "display/display_state.h"
#include "display/surface_slot.h"

class CDib;

// State, DirectDraw creation and error reporting.
void DisplayReset();
int DisplayCreateDirectDraw(HWND hWnd);
void DisplayReportError(CString text);

// Which operation's subset of the DirectDraw failure names applies.
constexpr int DISPLAY_NAMES_RESTORE = 1;     // a registry surface's GetDC during a refill
constexpr int DISPLAY_NAMES_BACKGROUND = 2;  // the background surface's CreateSurface
// The published name of `code` if the subset names it, else null.
LPCSTR DisplayFailureName(HRESULT code, int subset);
// Reports `code` by its name through DisplayReportError when the subset names it.
void DisplayReportFailure(HRESULT code, int subset);

// Background surface.
int DisplaySetBackground(CDib* pDib);

// Surface registry and restore.
int DisplayCreateSurface(CDib* pDib, COLORREF crColorKey);
int DisplayAllocSlot(SurfaceSlot* pSlot);
int DisplayFreeSurface(int nSlot);
int DisplayMoveSurface(int nDest, int nSource);
void DisplayRestoreSurfaces();

// Display mode set-up.
HRESULT DisplaySetMode(int bFullScreen, int nWidth, int nHeight, int bHighColor, int nDepth);
HRESULT DisplayModeEnumCallback(LPDDSURFACEDESC pDesc, LPVOID pContext);
int DisplayGetBitDepth();

// Shutdown.
void DisplayCloseScreen();
void DisplayDestroy();

class CDisplay {
  public:
    CDisplay();
    ~CDisplay();
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;
};
