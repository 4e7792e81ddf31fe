// Device contexts, DIB sections, palettes, StretchDIBits and pixels.
// A device context draws into memory described by a PixelTarget: a DIB section, a
// DirectDraw surface (through platform::win32::CreateTargetDC), or nothing at all (the
// screen and windows, whose pixels are the display layer's business).
#pragma once

#include <cstdint>

#include "win32/types.h"

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;
constexpr DWORD SRCCOPY = 0x00CC0020;

// GetDeviceCaps indexes.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int SIZEPALETTE = 104;
// RASTERCAPS bits.
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

HDC GetDC(HWND hwnd);  // null: the whole screen
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);

// DIB_RGB_COLORS or DIB_PAL_COLORS (indexes into the context's palette); no file sections.
// Zero-filled bits of stride x height bytes; null for a planned "CreateDIBSection" fault
// and for a format or size it cannot hold (2^31 bytes of pixels or more).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// Bitmaps into memory contexts, one context at a time; returns the bitmap selected before.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// FALSE for a bitmap still selected into a context. Contexts holding a deleted palette go
// back to the default palette.
BOOL DeleteObject(HGDIOBJ object);

// Null for a planned "GdiCreatePalette" fault (DirectDraw's palettes fail by "CreatePalette").
HPALETTE CreatePalette(const LOGPALETTE* palette);
// With null `entries`, the palette's size.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);

// Draws a DIB (1, 4, 8, 16, 24 or 32 bits; BI_RGB or BI_BITFIELDS; bottom-up or top-down)
// into the context's target, converting to its pixel format and clipping to its bounds.
// Stretches by the nearest pixel; a negative width or height mirrors. The source origin
// is the image's lower-left corner for a bottom-up DIB, its upper-left for a top-down one.
// Only SRCCOPY is drawn. Returns the source's scan-line count (also when everything was
// clipped away), 0 on failure.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

// CLR_INVALID outside the target.
COLORREF GetPixel(HDC dc, int x, int y);
// Writes the target's nearest representation of the colour; returns the colour written,
// or CLR_INVALID (-1) outside the target.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

namespace platform::win32 {

// Memory that a device context can draw into. Rows are `pitch` bytes apart, top row
// first (a bottom-up DIB section is described with its last row as `pixels` and a
// negative pitch).
struct PixelTarget {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int bitsPerPixel = 0;  // 8, 16, 24 or 32
    // 16 bits: the masks tell 5-6-5 from 5-5-5. 24 and 32 bits: blue low, red high.
    DWORD redMask = 0;
    DWORD greenMask = 0;
    DWORD blueMask = 0;
    // 8 bits: the colours of the indexes, 256 entries (may be null: the default table).
    const RGBQUAD* colors = nullptr;
};

// A device context over `target`, released with ReleaseDC(nullptr, dc) or DeleteDC. The
// target's memory must outlive the context. Used by DirectDraw surfaces' GetDC.
HDC CreateTargetDC(const PixelTarget& target);

// The bits per pixel that screen and window contexts report (the display mode's depth).
void SetScreenBitsPerPixel(int bits);
int ScreenBitsPerPixel();
// The size that screen contexts report as HORZRES and VERTRES: the display mode's while one
// is set; 0 x 0 (the start) reports the host's desktop.
void SetScreenSize(int width, int height);

// GDI objects (bitmaps, palettes) and device contexts alive now, for leak checks.
int LiveGdiObjects();
int LiveDeviceContexts();

}  // namespace platform::win32
