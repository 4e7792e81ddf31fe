// SurfaceSlot: one entry of the surface registry.
#pragma once

#include "ddraw/ddraw.h"
#include "win32/types.h"

class CDib;

struct SurfaceSlot {
    IDirectDrawSurface3* pSurface;  // one reference
    CDib* pDib;                     // the entry's own copy of the image
    COLORREF crColorKey;            // the colour that is to be transparent
};
