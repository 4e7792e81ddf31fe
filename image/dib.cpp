// CDib's life: construction, creation with its header block, release, and measuring.
#include "image/dib.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "image/dib_layout.h"

int g_nDibCount = 0;
WORD g_aGreenTable[64];
BOOL g_bSharedPalette = 0;
CPalette* g_pSharedPalette = nullptr;
RGBQUAD g_aSharedColors[256];
HMODULE g_hImageLibrary = nullptr;

// The display layer reads these fields directly; their order is part of the record.
static_assert(offsetof(CDib, m_bSharedPaletteOwner) < offsetof(CDib, m_pLockedDib) &&
              offsetof(CDib, m_pLockedDib) < offsetof(CDib, m_nGreenBits) &&
              offsetof(CDib, m_nGreenBits) < offsetof(CDib, m_hBitmap) &&
              offsetof(CDib, m_hBitmap) < offsetof(CDib, m_pPalette) &&
              offsetof(CDib, m_pPalette) < offsetof(CDib, m_pBits) &&
              offsetof(CDib, m_pBits) < offsetof(CDib, m_hInfo) &&
              offsetof(CDib, m_hInfo) < offsetof(CDib, m_bOwnPalette));

namespace {

constexpr LONG kPelsPerMeter = 3410;

// The default 8-bit colour table: the twenty static colours at both ends, two fixed
// colours at 10 and 11, black between. Entries are red, green, blue.
struct Rgb {
    int index;
    BYTE red;
    BYTE green;
    BYTE blue;
};
// Index 0 and the indexes 12 to 245 are not listed; they keep the black that WriteDefaultColors
// fills in first.
constexpr Rgb kDefaultColors[] = {
    {1, 128, 0, 0},       {2, 0, 128, 0},       {3, 128, 128, 0},   {4, 0, 0, 128},
    {5, 128, 0, 128},     {6, 0, 128, 128},     {7, 192, 192, 192}, {8, 192, 220, 192},
    {9, 166, 202, 240},   {10, 0, 28, 202},     {11, 138, 43, 0},   {246, 255, 251, 240},
    {247, 160, 160, 164}, {248, 128, 128, 128}, {249, 255, 0, 0},   {250, 0, 255, 0},
    {251, 255, 255, 0},   {252, 0, 0, 255},     {253, 255, 0, 255}, {254, 0, 255, 255},
    {255, 255, 255, 255},
};

void WriteDefaultColors(RGBQUAD* table) {
    std::memset(table, 0, dib::kColorTableBytes);
    for (const Rgb& c : kDefaultColors) {
        // RGBQUAD stores blue first, so the components are passed in the reverse of the table's
        // order.
        table[c.index] = RGBQUAD{c.blue, c.green, c.red, 0};
    }
}

// The block has to hold what follows the header: the whole colour table at 8 bits, and three masks
// at 16 bits, which makes 40 + 12 = 52 bytes. The other depths need the header alone.
std::size_t HeaderBlockSize(int bitCount) {
    switch (bitCount) {
        case 8:
            return sizeof(BITMAPINFOHEADER) + dib::kColorTableBytes;
        case 16:
            return sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD);
        default:
            return sizeof(BITMAPINFOHEADER);
    }
}

// The depth that Create will build, or 0 for arguments it refuses.
int EffectiveBitCount(int bitCount, int greenBits) {
    switch (bitCount) {
        case 0:
        case 8:
            return 8;
        case 1:
        case 24:
            return 24;
        case 16:
            return greenBits == 0 ? 32 : 16;
        case 32:
            return 32;
        default:
            return 0;
    }
}

// Null while there is no application object or main window; GetDC then gives the device context of
// the whole screen.
HWND MainWindow() {
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
}

}  // namespace

CDib::CDib()
    : m_bSharedPaletteOwner(0),
      m_pLockedDib(nullptr),
      m_nGreenBits(0),
      m_hBitmap(nullptr),
      m_pPalette(nullptr),
      m_pBits(nullptr),
      m_hInfo(nullptr),
      m_bOwnPalette(1) {
    // Paired with the decrement in Destroy. An image deleted without Destroy would keep the count
    // above zero and the image library loaded.
    ++g_nDibCount;
    for (int i = 0; i < 64; ++i) {
        // Each construction writes the same values, so the table is ready before an image can be
        // converted. Entry 63 is 0x7E0, the full green field of 5-6-5, and entry 31 is 0x3E0, that
        // of 5-5-5.
        g_aGreenTable[i] = static_cast<WORD>(i << 5);
    }
}

// Builds the header block first, then the DIB section from it, then the palette. m_hInfo is set
// only at the very end, so the measuring methods report 0 until everything has succeeded.
int CDib::Create(int width, int height, int bitCount, int greenBits) {
    const int bits = EffectiveBitCount(bitCount, greenBits);
    // Sizes whose pixels would not fit a signed 32-bit byte count are refused before
    // anything is allocated, so no short buffer can ever stand for a large image.
    const bool valid =
        bits != 0 && width > 0 && height > 0 &&
        dib::Stride(width, bits) * height <= std::numeric_limits<std::int32_t>::max();
    // A refused request also empties the image, so an earlier bitmap does not outlive the failed
    // call.
    if (!valid) {
        Free();
        return 0;
    }
    // Free leaves m_nGreenBits alone, which is why the layout lasts: an image first created with 6
    // and later asked for 5 is still built as 5-6-5.
    if (bitCount == 16 && m_nGreenBits == 0 && greenBits != 0) {
        m_nGreenBits = greenBits;
    }
    if (m_hInfo) {
        Free();
    }

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, HeaderBlockSize(bits));
    if (!block) {
        return 0;
    }
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (!header) {
        GlobalFree(block);
        return 0;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    // BI_BITFIELDS makes GDI read the three masks behind the header; under BI_RGB, 16 bits would
    // mean 5-5-5 whatever the masks say.
    header->biCompression = bits == 16 ? BI_BITFIELDS : BI_RGB;
    header->biSizeImage = 0;
    header->biXPelsPerMeter = kPelsPerMeter;
    header->biYPelsPerMeter = kPelsPerMeter;
    // At 16 bits the block ends with the masks, so no colour-table entry may be claimed.
    header->biClrUsed = 0;
    header->biClrImportant = 0;

    if (bits == 8) {
        if (g_bSharedPalette) {
            std::memcpy(dib::ColorTable(header), g_aSharedColors, dib::kColorTableBytes);
        } else {
            WriteDefaultColors(dib::ColorTable(header));
        }
    } else if (bits == 16) {
        const DWORD masks565[3] = {0xF800, 0x07E0, 0x001F};
        const DWORD masks555[3] = {0x7C00, 0x03E0, 0x001F};
        // header + 1 is the first byte after the header, where HeaderBlockSize has left room for
        // exactly these three DWORDs.
        std::memcpy(header + 1, m_nGreenBits == 6 ? masks565 : masks555, sizeof masks565);
    }

    const HWND window = MainWindow();
    HDC dc = GetDC(window);
    void* pixels = nullptr;
    // With no section handle given, the system allocates the pixel memory itself and frees it with
    // the bitmap, so m_pBits is never freed separately.
    m_hBitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS,
                                 &pixels, nullptr, 0);
    if (m_hBitmap) {
        m_pBits = static_cast<BYTE*>(pixels);
        if (bits == 8) {
            if (g_bSharedPalette) {
                m_pPalette = g_pSharedPalette;
                // Marks the palette as borrowed, which keeps Free from deleting an object other
                // images may be using.
                m_bOwnPalette = 0;
            } else {
                m_pPalette = CreateDibPalette(header);
                m_bOwnPalette = 1;
            }
        }
        std::memset(m_pBits, 0, static_cast<std::size_t>(dib::Stride(width, bits) * height));
    }
    ReleaseDC(window, dc);
    GlobalUnlock(block);

    if (!m_hBitmap) {
        GlobalFree(block);
        return 0;
    }
    m_hInfo = block;
    return 1;
}

void CDib::Free() {
    if (m_hBitmap) {
        DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
        m_pBits = nullptr;
    }
    if (m_bOwnPalette && m_pPalette) {
        delete m_pPalette;
        m_pPalette = nullptr;
    }
    if (m_hInfo) {
        GlobalFree(m_hInfo);
        m_hInfo = nullptr;
    }
    // The lock is held on the other image's header block, so that image must still exist when this
    // one is freed, as its m_hInfo is read here.
    if (m_pLockedDib) {
        GlobalUnlock(m_pLockedDib->m_hInfo);
        m_pLockedDib = nullptr;
    }
}

// Meant to run once per image, right before delete: a second call would lower g_nDibCount twice
// and could unload the image library while other images remain.
void CDib::Destroy() {
    // The shared palette goes with the image that made it; the rest as Free releases it.
    if (!m_bOwnPalette && m_bSharedPaletteOwner && g_pSharedPalette) {
        delete g_pSharedPalette;
        g_pSharedPalette = nullptr;
        g_bSharedPalette = 0;
        m_bSharedPaletteOwner = 0;
    }
    Free();
    --g_nDibCount;
    if (g_nDibCount == 0 && g_hImageLibrary) {
        FreeLibrary(g_hImageLibrary);
        g_hImageLibrary = nullptr;
    }
}

namespace {

// The header reference is valid only while the block is locked, so `read` must return a plain
// value and not keep the reference. An empty image, or a block that cannot be locked, gives 0.
template <typename Read>
int ReadHeader(HGLOBAL block, Read read) {
    if (!block) {
        return 0;
    }
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
    if (!header) {
        return 0;
    }
    const int value = read(*header);
    GlobalUnlock(block);
    return value;
}

}  // namespace

int CDib::GetBitCount() const {
    return ReadHeader(m_hInfo, [](const BITMAPINFOHEADER& h) { return int{h.biBitCount}; });
}

int CDib::GetWidth() const {
    return ReadHeader(m_hInfo, [](const BITMAPINFOHEADER& h) { return int{h.biWidth}; });
}

int CDib::GetHeight() const {
    return ReadHeader(m_hInfo, [](const BITMAPINFOHEADER& h) { return int{h.biHeight}; });
}
