// The media engine's start and stop: the display and the sound channel set on the main
// window. Its state is module-wide, so the object itself carries nothing.
#pragma once

#include "win32/windows.h"

class CDisplay;
class CSoundChannels;

extern CDisplay* g_pDisplay;
extern CSoundChannels* g_pSoundChannels;

class CMediaEngine {
  public:
    CMediaEngine(HWND hWnd, BOOL bFullScreen, BOOL bHighColor, int nWidth, int nHeight);
    // MediaEngineStop: sound first, then the display, which restores the display mode.
    ~CMediaEngine();
};
