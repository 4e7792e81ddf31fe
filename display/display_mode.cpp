/*
 * Sets up the screen for full-screen or windowed display and leaves the result in the display
 * globals. DisplaySetMode runs the helpers in a fixed order: window style and cooperative level,
 * then the colour depth, which a full-screen mode change needs, then the primary surface, from
 * which the full-screen back buffer or the windowed clipper follows. The background and the 16-bit
 * work image come last because both need the back surface. Depth probing goes through
 * DisplayModeEnumCallback, which fills g_strModeList.
 */
#include "display/display.h"
#include "display/display_draw.h"
#include "image/dib.h"

namespace {

// Whether the display offers (w, h) at d bits per pixel; g_strModeList ends holding the
// modes found.
bool ProbeMode(int nWidth, int nHeight, int nDepth) {
    // Emptied first, so that a nonzero size afterwards can only come from this probe.
    g_strModeList.SetSize(0, -1);
    DDSURFACEDESC ddsd{};
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    ddsd.dwWidth = static_cast<DWORD>(nWidth);
    ddsd.dwHeight = static_cast<DWORD>(nHeight);
    ddsd.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    ddsd.ddpfPixelFormat.dwFlags = DDPF_RGB;
    ddsd.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(nDepth);
    const HRESULT hr = g_pDD->EnumDisplayModes(0, &ddsd, nullptr, DisplayModeEnumCallback);
    return hr == DD_OK && g_strModeList.GetSize() != 0;
}

void PrepareWindow(int bFullScreen) {
    if (bFullScreen) {
        const DWORD dwStyle = static_cast<DWORD>(GetWindowLongA(g_hWndDisplay, GWL_STYLE));
        // Clears the bits 0x00CB0000 of the current style and leaves the others; the windowed
        // branch puts g_dwSavedStyle back whole.
        SetWindowLongA(g_hWndDisplay, GWL_STYLE, static_cast<LONG>(dwStyle & 0xFF34FFFF));
        SetWindowPos(g_hWndDisplay, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return;
    }
    SetWindowLongA(g_hWndDisplay, GWL_STYLE, static_cast<LONG>(g_dwSavedStyle));
    ShowWindow(g_hWndDisplay, SW_SHOW);
    // The client area is 800 by 600 whatever size was asked for. AdjustWindowRect widens the
    // rectangle by the frame and may make left and top negative, hence the differences below.
    RECT rc = {0, 0, 800, 600};
    AdjustWindowRect(&rc, g_dwSavedStyle, FALSE);
    SetWindowPos(g_hWndDisplay, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(g_hWndDisplay, HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// A call with nDepth 16 takes 16 when the requested size offers it; otherwise 32, 24 and 16 are
// tried in turn at 800 by 600 and the first one found wins. With none found, g_nBitDepth stays 0.
void ChooseDepth(int nWidth, int nHeight, int bHighColor, int nDepth) {
    if (!bHighColor) {
        g_nBitDepth = 8;
        return;
    }
    g_nBitDepth = 0;
    if ((nDepth == 16 || nDepth == 24 || nDepth == 32) && ProbeMode(nWidth, nHeight, nDepth)) {
        g_nBitDepth = nDepth;
    }
    for (int nProbe : {32, 24, 16}) {
        if (g_nBitDepth != 0) {
            break;
        }
        if (ProbeMode(800, 600, nProbe)) {
            g_nBitDepth = nProbe;
        }
    }
}

// The back surface; its result is DisplaySetMode's. An earlier set-up's reference is
// given up first.
HRESULT MakeBackSurface(int bFullScreen, int nWidth, int nHeight) {
    if (g_pBack3 != nullptr) {
        g_pBack3->Release();
        g_pBack3 = nullptr;
    }
    // The flipping chain already has its back buffer, so full screen only fetches it;
    // GetAttachedSurface adds a reference that has to be released like a created surface's.
    if (bFullScreen) {
        DDSCAPS ddscaps = {DDSCAPS_BACKBUFFER};
        return g_pPrimary3->GetAttachedSurface(&ddscaps, &g_pBack3);
    }
    DDSURFACEDESC ddsd;
    IDirectDrawSurface* pBack = nullptr;
    const HRESULT hr =
        DisplayCreateOffscreen(nWidth, nHeight, DDSCAPS_OFFSCREENPLAIN, ddsd, &pBack);
    if (hr == DD_OK) {
        // QueryInterface takes a reference of its own, so the first interface can be released
        // without losing the surface.
        pBack->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&g_pBack3));
        pBack->Release();
    }
    return hr;
}

// Windowed output shares the desktop's primary surface, so the clipper confines blits to the
// visible part of g_hWndDisplay.
void MakeClipper() {
    if (g_pClipper != nullptr) {
        g_pClipper->Release();
        g_pClipper = nullptr;
    }
    g_pDD->CreateClipper(0, &g_pClipper, nullptr);
    g_pPrimary3->SetClipper(g_pClipper);
    if (g_pClipper != nullptr) {
        g_pClipper->SetHWnd(0, g_hWndDisplay);
    }
}

void RebuildBackground() {
    CDib* pCopy = new CDib;
    pCopy->Create(g_pBackgroundDib->GetWidth(), g_pBackgroundDib->GetHeight(),
                  g_pBackgroundDib->GetBitCount(), 0);
    pCopy->Paste(g_pBackgroundDib, 0, 0, 0);
    DisplaySetBackground(pCopy);
    pCopy->Destroy();
    delete pCopy;
    DisplayRestoreSurfaces();
}

void MakeWork16Image() {
    DDSURFACEDESC ddsd{};
    ddsd.dwSize = sizeof(ddsd);
    // Locked only to have the pixel format filled in; no pixel is touched.
    g_pBack3->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr);
    g_pBack3->Unlock(ddsd.lpSurface);
    if (g_pWork16Dib != nullptr) {
        g_pWork16Dib->Destroy();
        delete g_pWork16Dib;
    }
    g_pWork16Dib = new CDib;
    // A green mask of 0x7E0 has six bits and gives 5-6-5; another mask gives 5-5-5.
    g_pWork16Dib->Create(800, 600, 16, ddsd.ddpfPixelFormat.dwGBitMask == 0x7E0 ? 6 : 5);
}

}  // namespace

// From the cooperative level up to the primary surface, a failure returns at once, with
// g_bFullScreen and the window style already changed.
HRESULT DisplaySetMode(int bFullScreen, int nWidth, int nHeight, int bHighColor, int nDepth) {
    if (g_pDD == nullptr) {
        return DDERR_NOTINITIALIZED;
    }
    g_bFullScreen = bFullScreen;
    PrepareWindow(bFullScreen);

    HRESULT hr = g_pDD->SetCooperativeLevel(
        g_hWndDisplay, bFullScreen ? DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE : DDSCL_NORMAL);
    if (hr != DD_OK) {
        return hr;
    }
    ChooseDepth(nWidth, nHeight, bHighColor, nDepth);
    if (bFullScreen) {
        hr = g_pDD->SetDisplayMode(static_cast<DWORD>(nWidth), static_cast<DWORD>(nHeight),
                                   static_cast<DWORD>(g_nBitDepth), 0, 0);
        if (hr != DD_OK) {
            return hr;
        }
    }

    DDSURFACEDESC ddsd{};
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwBackBufferCount = 1;
    if (bFullScreen) {
        ddsd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    } else {
        ddsd.dwFlags = DDSD_CAPS;
        ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    }
    // Made aside: a screen still set up keeps its primary surface when no second one can
    // be had, so that closing it still releases it.
    IDirectDrawSurface* pPrimary = nullptr;
    hr = g_pDD->CreateSurface(&ddsd, &pPrimary, nullptr);
    if (hr != DD_OK) {
        return hr;
    }
    g_pPrimary = pPrimary;
    g_pPrimary->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&g_pPrimary3));

    // Kept aside rather than returned on failure, so the clipper, screen size and flags are still
    // set.
    const HRESULT hrBack = MakeBackSurface(bFullScreen, nWidth, nHeight);
    if (!bFullScreen) {
        MakeClipper();
    }
    g_rcScreen = {0, 0, nWidth, nHeight};
    g_nScreenWidth = nWidth;
    g_nScreenHeight = nHeight;

    if ((g_nDisplayFlags & DF_NOBACKGROUND) == 0 && g_pBackgroundDib != nullptr) {
        RebuildBackground();
    }
    g_nDisplayFlags &= ~DF_SCREENCLOSED;

    if (g_nBitDepth == 16 && g_pBack3 != nullptr) {
        MakeWork16Image();
    }
    return hrBack;
}

HRESULT DisplayModeEnumCallback(LPDDSURFACEDESC pDesc, LPVOID) {
    CString strMode;
    strMode.Format("%d*%d %dBPP", static_cast<int>(pDesc->dwWidth),
                   static_cast<int>(pDesc->dwHeight),
                   static_cast<int>(pDesc->ddpfPixelFormat.dwRGBBitCount));
    // Index GetSize() is one past the end, so each mode is appended, for example as "800*600
    // 16BPP".
    g_strModeList.SetAtGrow(g_strModeList.GetSize(), strMode);
    return DDENUMRET_OK;
}

int DisplayGetBitDepth() {
    return g_nBitDepth;
}
