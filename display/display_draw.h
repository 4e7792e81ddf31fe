// Steps shared by the background and the registry: drawing an image into a surface and
// the DirectDraw palette of an 8-bit image.
#pragma once

#include "ddraw/ddraw.h"

class CDib;

// Draws the image unscaled into the surface's top-left corner through the surface's
// device context. Returns GetDC's result; nothing is drawn when it failed.
HRESULT DisplayDrawImage(IDirectDrawSurface3* pSurface, CDib* pDib);

// Makes the DirectDraw palette of an 8-bit image: system entries at 0-9 and 246-255, the
// image's colours between. It replaces g_pDDPalette (the earlier one is released); when
// CreatePalette fails, "CreatePalette Failed" is reported and g_pDDPalette stays.
void DisplayMakePalette(CDib* pDib);

// A copy of the image made as the display keeps its images (a 16-bit image at 32 bits);
// null when it cannot be created.
CDib* DisplayCopyImage(CDib* pDib);
