// DisplayState: the display layer's module-global state and its state bits.
#pragma once

#include "afx/afxwin.h"
#include "ddraw/ddraw.h"
#include "win32/windows.h"

class CDib;

// State bits of g_nDisplayFlags.
constexpr int DF_NODIRECTDRAW = 1;
constexpr int DF_SCREENCLOSED = 2;
constexpr int DF_NOBACKGROUND = 4;

// The value element 0 of the registry holds; it is never a slot.
inline void* const DISPLAY_SLOT_MARKER = reinterpret_cast<void*>(static_cast<UINT_PTR>(0xFFFFF));

extern IDirectDraw2* g_pDD;
extern HWND g_hWndDisplay;
extern DWORD g_dwSavedStyle;
extern int g_bFullScreen;
extern int g_nBitDepth;
extern IDirectDrawSurface* g_pPrimary;
extern IDirectDrawSurface3* g_pPrimary3;
extern IDirectDrawSurface3* g_pBack3;
extern IDirectDrawSurface3* g_pBackground3;
extern IDirectDrawClipper* g_pClipper;
extern IDirectDrawPalette* g_pDDPalette;
extern CDib* g_pBackgroundDib;
extern CDib* g_pWork16Dib;
extern CPtrArray* g_pSurfaceSlots;
extern int g_nDisplayFlags;
extern CStringArray g_strModeList;
extern CCriticalSection g_csDisplay;
extern RECT g_rcScreen;
extern int g_nScreenWidth;
extern int g_nScreenHeight;
