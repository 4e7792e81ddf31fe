// Logical palettes made from an image's colour table.
#include "image/dib.h"

WORD DibColorCount(const BITMAPINFOHEADER* header) {
    switch (header->biBitCount) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

CPalette* CreateDibPalette(const BITMAPINFOHEADER* header) {
    const WORD count = DibColorCount(header);
    if (count == 0) {
        return nullptr;
    }
    auto* logPalette = static_cast<LOGPALETTE*>(
        LocalAlloc(LMEM_ZEROINIT, static_cast<SIZE_T>(count) * sizeof(PALETTEENTRY) + 8));
    if (!logPalette) {
        return nullptr;
    }
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = count;
    const auto* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    // The places of the static system colours (0-9, 246-255) may be matched to them; the
    // rest must keep their own entries.
    PALETTEENTRY* entries = logPalette->palPalEntry;
    for (int i = 0; i < count; ++i) {
        entries[i].peRed = table[i].rgbRed;
        entries[i].peGreen = table[i].rgbGreen;
        entries[i].peBlue = table[i].rgbBlue;
        entries[i].peFlags = (i >= 10 && i <= 245) ? PC_NOCOLLAPSE : 0;
    }
    auto* palette = new CPalette;
    palette->CreatePalette(logPalette);
    LocalFree(logPalette);
    return palette;
}
