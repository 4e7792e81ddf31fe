/*
 * Keeps the off-screen surfaces in numbered slots, each pairing a surface with its own copy of the
 * image and its key colour. Element 0 of the array is a marker, so slot numbers start at 1.
 * DisplayCreateSurface builds the surface, registers it, draws the image and only then derives the
 * colour key, undoing the registration if that fails. To give a rebuilt surface its old number,
 * the old slot is freed first and the new entry moved into it.
 */
#include <cstring>

#include "display/display.h"
#include "display/display_draw.h"
#include "image/dib.h"

namespace {

// The key colour as the surface's own pixel value: the colour is written to the top-left
// pixel through GDI, read back raw through a lock, and the pixel given its colour again.
// False when the surface cannot be locked.
bool DeriveColorKey(IDirectDrawSurface3* pSurface, COLORREF crColorKey, DDSURFACEDESC& ddsd,
                    DWORD& dwKey) {
    HDC hdc = nullptr;
    COLORREF crOld = 0;
    const bool bHaveDC = pSurface->GetDC(&hdc) == DD_OK;
    if (bHaveDC) {
        crOld = GetPixel(hdc, 0, 0);
        SetPixel(hdc, 0, 0, crColorKey);
        pSurface->ReleaseDC(hdc);
    }

    // The device context has to be released before this point, since a surface cannot be locked
    // while one is held.
    if (pSurface->Lock(nullptr, &ddsd, DDLOCK_WAIT, nullptr) != DD_OK) {
        return false;
    }
    // Four bytes, or fewer if the locked memory is smaller.
    dwKey = 0;
    const auto nLocked = static_cast<std::size_t>(ddsd.lPitch) * ddsd.dwHeight;
    std::memcpy(&dwKey, ddsd.lpSurface, nLocked < sizeof(dwKey) ? nLocked : sizeof(dwKey));
    const DWORD dwBits = ddsd.ddpfPixelFormat.dwRGBBitCount;
    // The four bytes read may cover more than one pixel: at 16 bits the mask is 0xFFFF and drops
    // the second pixel. At 32 bits nothing needs masking, and a shift by 32 would be undefined.
    if (dwBits < 32) {
        dwKey &= (1u << dwBits) - 1;
    }
    pSurface->Unlock(nullptr);

    if (bHaveDC && pSurface->GetDC(&hdc) == DD_OK) {
        SetPixel(hdc, 0, 0, crOld);
        pSurface->ReleaseDC(hdc);
    }
    return true;
}

}  // namespace

int DisplayCreateSurface(CDib* pDib, COLORREF crColorKey) {
    if (g_pDD == nullptr || g_pSurfaceSlots == nullptr) {
        return -1;
    }
    const int nWidth = pDib->GetWidth();
    const int nHeight = pDib->GetHeight();
    DDSURFACEDESC ddsd;
    IDirectDrawSurface* pSurface = nullptr;
    // When the first request is refused, a second one asks for system memory explicitly.
    if (DisplayCreateOffscreen(nWidth, nHeight, DDSCAPS_OFFSCREENPLAIN, ddsd, &pSurface) != DD_OK &&
        DisplayCreateOffscreen(nWidth, nHeight, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, ddsd,
                               &pSurface) != DD_OK) {
        return -1;
    }
    // An entry whose image cannot be kept could never be rebuilt after a loss.
    CDib* pCopy = DisplayCopyImage(pDib);
    if (pCopy == nullptr) {
        pSurface->Release();
        return -1;
    }

    auto* pSlot = new SurfaceSlot{nullptr, pCopy, crColorKey};
    pSurface->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&pSlot->pSurface));
    pSurface->Release();
    const int nSlot = DisplayAllocSlot(pSlot);

    if (pDib->GetBitCount() == 8) {
        DisplayMakePalette(pDib);
    }
    DisplayDrawImage(pSlot->pSurface, pDib);

    DWORD dwKey = 0;
    // Runs after the drawing, because it saves and puts back the image's own corner pixel. On
    // failure, freeing the slot releases both the surface and the image copy.
    if (!DeriveColorKey(pSlot->pSurface, crColorKey, ddsd, dwKey)) {
        DisplayFreeSurface(nSlot);
        return -1;
    }
    // Equal low and high values make the key a single colour rather than a range.
    DDCOLORKEY ddck = {dwKey, dwKey};
    pSlot->pSurface->SetColorKey(DDCKEY_SRCBLT, &ddck);
    return nSlot;
}

// Takes over the entry and returns its number. With size 5 and slots 2 and 4 empty it returns 4;
// with none empty it appends at 5. The value 0 can mean "none found" because the search starts at
// 1.
int DisplayAllocSlot(SurfaceSlot* pSlot) {
    const int n = g_pSurfaceSlots->GetSize();
    int nFree = 0;
    for (int i = 1; i < n; ++i) {
        if (g_pSurfaceSlots->GetAt(i) == nullptr) {
            nFree = i;  // the last free slot wins
        }
    }
    if (nFree != 0) {
        g_pSurfaceSlots->SetAt(nFree, pSlot);
        return nFree;
    }
    g_pSurfaceSlots->SetAtGrow(n, pSlot);
    return n;
}

int DisplayFreeSurface(int nSlot) {
    if (g_pSurfaceSlots == nullptr || nSlot < 1 || nSlot >= g_pSurfaceSlots->GetSize()) {
        return 0;
    }
    auto* pSlot = static_cast<SurfaceSlot*>(g_pSurfaceSlots->GetAt(nSlot));
    if (pSlot == nullptr) {
        return 0;
    }
    if (pSlot->pDib != nullptr) {
        pSlot->pDib->Destroy();
        delete pSlot->pDib;
    }
    if (pSlot->pSurface != nullptr) {
        pSlot->pSurface->Release();
    }
    // The array is not shrunk, so the other slot numbers stay valid and this one can be reused.
    g_pSurfaceSlots->SetAt(nSlot, nullptr);
    delete pSlot;
    return 1;
}

int DisplayMoveSurface(int nDest, int nSource) {
    if (g_pSurfaceSlots == nullptr) {
        return 0;
    }
    const int n = g_pSurfaceSlots->GetSize();
    if (nDest <= 0 || nDest >= n || nSource <= 0 || nSource >= n || nDest == nSource ||
        g_pSurfaceSlots->GetAt(nDest) != nullptr || g_pSurfaceSlots->GetAt(nSource) == nullptr) {
        return 0;
    }
    // Only the pointer moves; ownership goes with it and no reference count changes.
    g_pSurfaceSlots->SetAt(nDest, g_pSurfaceSlots->GetAt(nSource));
    g_pSurfaceSlots->SetAt(nSource, nullptr);
    return 1;
}
