/*
 * Creates DirectDraw for a window, saving the window's handle and style first, and returns 1, or 0
 * when creation fails.
 */
#include "display/display.h"

int DisplayCreateDirectDraw(HWND hWnd) {
    g_hWndDisplay = hWnd;
    g_dwSavedStyle = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));

    IDirectDraw* pDD = nullptr;
    if (DirectDrawCreate(nullptr, &pDD, nullptr) != DD_OK) {
        return 0;
    }
    pDD->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&g_pDD));
    pDD->Release();
    g_nDisplayFlags &= ~DF_NODIRECTDRAW;
    return 1;
}
