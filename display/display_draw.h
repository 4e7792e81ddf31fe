// Steps shared by the background, the registry and the mode set-up: drawing an image into
// a surface, the DirectDraw palette of an 8-bit image, and off-screen surfaces.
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

// Creates an off-screen surface of that size with the capabilities given, from a
// description filled here (and kept in `ddsd`). Returns CreateSurface's result; the
// surface is null when it failed.
HRESULT DisplayCreateOffscreen(int nWidth, int nHeight, DWORD dwCaps, DDSURFACEDESC& ddsd,
                               IDirectDrawSurface** ppSurface);
