// CDib: the engine's device-independent bitmap image. A header block (BITMAPINFO in a
// movable global block, locked only for the length of one operation), the pixel bits in a
// DIB section, and for an 8-bit image a palette object. Rows are stored bottom-up.
#pragma once

#include "afx/afxwin.h"
#include "win32/windows.h"

class CDib {
  public:
    CDib();

    // Bit count 0 means 8 and 1 means 24; 16 means 16 bits in the layout `greenBits` asks
    // for (6: 5-6-5, other nonzero: 5-5-5), or 32 bits when `greenBits` is 0. An image keeps
    // the layout of its first 16-bit creation. Returns 1, or 0 with the image left empty.
    int Create(int width, int height, int bitCount, int greenBits);
    // Releases bitmap, owned palette and header block; the image can be created again.
    void Free();
    // Releases everything and ends the image's place in g_nDibCount; delete follows.
    void Destroy();

    // 0 for an empty image.
    int GetBitCount() const;
    int GetWidth() const;
    int GetHeight() const;

    // Copies the whole source with its top-left pixel at (x, y). `transparent`'s low byte
    // is a colour index of an 8-bit source that leaves the destination alone (0: none).
    void Paste(CDib* source, int x, int y, int transparent);
    // Copies `rect` of the source (right and bottom exclusive; -1 stands for the source's
    // width or height) with its top-left corner at (x, y), clipped to both images.
    void TransferRect(CDib* source, int x, int y, RECT rect, int transparent);

    BOOL m_bSharedPaletteOwner;
    CDib* m_pLockedDib;
    int m_nGreenBits;
    HBITMAP m_hBitmap;
    CPalette* m_pPalette;
    BYTE* m_pBits;
    HGLOBAL m_hInfo;
    BOOL m_bOwnPalette;
};

// Images constructed and not yet destroyed.
extern int g_nDibCount;
// Entry i is i << 5: green value i in the green field of a 16-bit pixel.
extern WORD g_aGreenTable[64];
// The shared screen palette: while the flag is set, new 8-bit images take these colours
// and this palette without owning it.
extern BOOL g_bSharedPalette;
extern CPalette* g_pSharedPalette;
extern RGBQUAD g_aSharedColors[256];
// Released when the last image is destroyed.
extern HMODULE g_hImageLibrary;

// Colour-table entries implied by the header's bit count: 2, 16, 256, or 0.
WORD DibColorCount(const BITMAPINFOHEADER* header);
// A new palette object from the header's colour table (null when there is none). The
// object may hold no GDI palette if the platform refused one.
CPalette* CreateDibPalette(const BITMAPINFOHEADER* header);
