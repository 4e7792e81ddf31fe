/*
 * Builds the module-wide display and sound channels in the constructor and takes them down in the
 * destructor. A DirectDraw failure is reported but skips only the display setup: the sound still
 * opens, and the caller has to check for the display itself.
 */
#include "app/media_engine.h"

#include "afx/afxwin.h"
#include "display/display.h"
#include "image/dib.h"
#include "sound/sound_channels.h"

CDisplay* g_pDisplay = nullptr;
CSoundChannels* g_pSoundChannels = nullptr;

namespace {
constexpr int kSoundChannels = 8;
constexpr int kFullScreenDepth = 32;
}  // namespace

CMediaEngine::CMediaEngine(HWND hWnd, BOOL bFullScreen, BOOL bHighColor, int nWidth, int nHeight) {
    g_pDisplay = new CDisplay;
    if (!DisplayCreateDirectDraw(hWnd)) {
        // Every display step needs DirectDraw: none of them runs without it.
        AfxMessageBox("DirectDraw Initialize failed.", MB_OK, 0);
    } else {
        int nDepth = kFullScreenDepth;
        // A window shares the desktop's depth, so it is read from a screen-compatible context
        // instead of being chosen.
        if (!bFullScreen) {
            HDC hdc = CreateCompatibleDC(nullptr);
            nDepth = GetDeviceCaps(hdc, BITSPIXEL);
            DeleteDC(hdc);
        }
        DisplaySetMode(bFullScreen, nWidth, nHeight, bHighColor, nDepth);

        // Created after the mode is set, because its depth is the one the display reports then.
        CDib* pDib = new CDib;
        pDib->Create(nWidth, nHeight, DisplayGetBitDepth(), 0);
        DisplaySetBackground(pDib);
        pDib->Destroy();
        delete pDib;
    }

    g_pSoundChannels = new CSoundChannels;
    g_pSoundChannels->Open(hWnd, kSoundChannels, nullptr);
}

CMediaEngine::~CMediaEngine() {
    if (g_pSoundChannels != nullptr) {
        g_pSoundChannels->Close();
        delete g_pSoundChannels;
        g_pSoundChannels = nullptr;
    }
    if (g_pDisplay != nullptr) {
        delete g_pDisplay;
        g_pDisplay = nullptr;
    }
}
