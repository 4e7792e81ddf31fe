// StretchDIBits, GetPixel and SetPixel into targets of every depth.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "support/headless_test.h"
#include "win32/gdi.h"

namespace {

using platform::win32::PixelTarget;

// Three bytes without padding, which lets Expected compare colours by memcmp. The order is the
// reverse of RGBQUAD's.
struct Color {
    BYTE r, g, b;
};
// Exactly representable in 5-bit channels, and in 6-bit green (0 and 255 only).
const Color kColors[6] = {{0, 0, 0},      {255, 255, 255}, {255, 0, 0},
                          {132, 255, 66}, {0, 0, 255},     {66, 0, 132}};

// Masks are given only at 16 bits, where the depth alone does not tell 5-6-5 from 5-5-5.
struct TargetKind {
    const char* name;
    int bits;
    DWORD red, green, blue;
};
const TargetKind kTargets[] = {
    {"8", 8, 0, 0, 0},
    {"16 (5-6-5)", 16, 0xF800, 0x07E0, 0x001F},
    {"16 (5-5-5)", 16, 0x7C00, 0x03E0, 0x001F},
    {"24", 24, 0, 0, 0},
    {"32", 32, 0, 0, 0},
};

// An 8-bit target's colours: the six test colours at 20 to 25, a grey far from all of
// them elsewhere.
std::vector<RGBQUAD> TargetColors() {
    // RGBQUAD stores blue first, so this grey is red 110, green 100, blue 90.
    std::vector<RGBQUAD> c(256, RGBQUAD{90, 100, 110, 0});
    for (int i = 0; i < 6; ++i) {
        // These places differ from the source slots (0 to 5, or 200 to 205), so an index copied
        // without a colour lookup would be noticed.
        c[20 + i] = RGBQUAD{kColors[i].b, kColors[i].g, kColors[i].r, 0};
    }
    return c;
}

// Target memory, top row first, with a guard value in every byte not drawn.
struct Surface {
    // `target` points into `colors` and `memory`, and `dc` draws through it. Neither vector may be
    // resized while the context lives, and a Surface must not be copied.
    Surface(const TargetKind& kind, int width, int height) : kind(kind), colors(TargetColors()) {
        target.width = width;
        target.height = height;
        target.bitsPerPixel = kind.bits;
        // Rounds up to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, so the pitch is
        // 16.
        target.pitch = (width * kind.bits / 8 + 3) & ~3;
        target.redMask = kind.red;
        target.greenMask = kind.green;
        target.blueMask = kind.blue;
        target.colors = colors.data();
        memory.assign(static_cast<size_t>(target.pitch) * height, kGuard);
        target.pixels = memory.data();
        dc = platform::win32::CreateTargetDC(target);
    }
    ~Surface() { ReleaseDC(nullptr, dc); }

    std::vector<BYTE> Raw(int x, int y) const {
        // Pixel (2, 1) at 24 bits and width 3 has pitch 12, so its three bytes start at 12 + 6 =
        // 18.
        const BYTE* p = memory.data() + y * target.pitch + x * kind.bits / 8;
        return std::vector<BYTE>(p, p + kind.bits / 8);
    }
    // The bytes the target holds for the colour, worked out from its format.
    std::vector<BYTE> Expected(Color c) const {
        DWORD v = 0;
        switch (kind.bits) {
            // Gives the index at which TargetColors placed the colour. Any colour outside kColors
            // would leave 0, so callers at this depth must pass one of the six.
            case 8:
                for (int i = 0; i < 6; ++i) {
                    if (std::memcmp(&kColors[i], &c, 3) == 0) {
                        v = static_cast<DWORD>(20 + i);
                    }
                }
                break;
            case 16:
                // The green mask tells the two layouts apart. Colour 132, 255, 66 becomes 16, 63,
                // 8 in 5-6-5 and 16, 31, 8 in 5-5-5.
                v = kind.green == 0x07E0 ? ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)
                                         : ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
                break;
            default:
                v = static_cast<DWORD>(c.b | (c.g << 8) | (c.r << 16));
        }
        std::vector<BYTE> out(static_cast<size_t>(kind.bits / 8));
        // Takes the low bytes of `v`, which relies on a little-endian machine: 24 bits give blue,
        // green, red, and 32 bits add a zero.
        std::memcpy(out.data(), &v, out.size());
        return out;
    }

    // None of the bytes Expected returns for kColors has this value, so an undrawn pixel cannot
    // pass for a drawn one.
    static constexpr BYTE kGuard = 0xA5;
    TargetKind kind;
    std::vector<RGBQUAD> colors;
    std::vector<BYTE> memory;
    PixelTarget target;
    HDC dc = nullptr;
};

// `masks` count only with BI_BITFIELDS. At 16 bits BI_RGB means 5-5-5.
struct SourceKind {
    const char* name;
    int bits;
    DWORD compression;
    DWORD masks[3];
};
const SourceKind kSources[] = {
    {"1", 1, BI_RGB, {}},
    {"4", 4, BI_RGB, {}},
    {"8", 8, BI_RGB, {}},
    {"16 rgb", 16, BI_RGB, {}},
    {"16 fields 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
    {"24", 24, BI_RGB, {}},
    {"32 rgb", 32, BI_RGB, {}},
    {"32 fields swapped", 32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}},
};

// A DIB of `width` x `height` whose pixel n (top-left first, row by row) has colour
// kColors[n % 6] (n % 2 at 1 bit).
struct Dib {
    Dib(const SourceKind& kind, int width, int height, bool topDown) : kind(kind) {
        // Room for the 40-byte header and a full table of 256 four-byte entries.
        info.assign(40 + 1024, 0);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = topDown ? -height : height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(kind.bits);
        h.biCompression = kind.compression;
        std::memcpy(info.data(), &h, 40);
        if (kind.compression == BI_BITFIELDS) {
            // The masks take the place where the colour table would begin.
            std::memcpy(info.data() + 40, kind.masks, 12);
        }
        // Indexed: colour k at table entry Slot(k).
        for (int k = 0; k < 6; ++k) {
            // The reserved byte is non-zero on purpose: if it were carried into a 32-bit target,
            // the comparison would fail.
            const RGBQUAD q{kColors[k].b, kColors[k].g, kColors[k].r, 0x33};
            // At 1 bit only colours 0 and 1 fit the table; at 4 and 8 bits all six do.
            if (kind.bits <= 8 && Slot(k) < (1 << kind.bits)) {
                std::memcpy(info.data() + 40 + 4 * Slot(k), &q, 4);
            }
        }
        // Rounds the row up to whole 32-bit units: 3 pixels at 24 bits are 72 bits, so 3 units or
        // 12 bytes.
        stride = ((width * kind.bits + 31) / 32) * 4;
        bits.assign(static_cast<size_t>(stride) * height, 0);
        for (int y = 0; y < height; ++y) {
            // Pixels are numbered from the top in both orders; only the place of the row changes.
            // With two bottom-up rows, row 0 is stored second.
            BYTE* row = bits.data() + (topDown ? y : height - 1 - y) * stride;
            for (int x = 0; x < width; ++x) {
                Put(row, x, ColorIndex(y * width + x));
            }
        }
    }
    int ColorIndex(int n) const { return kind.bits == 1 ? n % 2 : n % 6; }
    // High slots at 8 bits also exercise index bytes above 127, which would go negative if read as
    // signed.
    int Slot(int k) const { return kind.bits == 8 ? 200 + k : k; }
    void Put(BYTE* row, int x, int k) const {
        const Color c = kColors[k];
        switch (kind.bits) {
            case 1:
                // The leftmost pixel is the highest bit, so colour 1 at x = 1 sets 0x40. Combining
                // with OR relies on the rows starting zeroed.
                row[x / 8] |= static_cast<BYTE>(k << (7 - x % 8));
                return;
            case 4:
                // Even x takes the high half of the byte: colours 0 and 1 side by side make 0x01,
                // and colour 2 after them starts the next byte as 0x20.
                row[x / 2] |= static_cast<BYTE>(k << (x % 2 ? 0 : 4));
                return;
            case 8:
                row[x] = static_cast<BYTE>(Slot(k));
                return;
            case 16: {
                const WORD v =
                    static_cast<WORD>(kind.compression == BI_RGB
                                          ? ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)
                                          : ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
                std::memcpy(row + 2 * x, &v, 2);
                return;
            }
            case 24:
                row[3 * x] = c.b;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.r;
                return;
            default: {
                // The top byte of a BI_RGB pixel is unused; 0xEE there must not reach the target.
                // The other layout has red lowest, so ignoring the masks would swap red and blue.
                const DWORD v = kind.compression == BI_RGB
                                    ? 0xEE000000u | (c.r << 16) | (c.g << 8) | c.b
                                    : (c.b << 16) | (c.g << 8) | c.r;
                std::memcpy(row + 4 * x, &v, 4);
            }
        }
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }

    SourceKind kind;
    std::vector<BYTE> info;
    std::vector<BYTE> bits;
    int stride = 0;
};

class GdiDraw : public kel::test::HeadlessTest {
  protected:
    void TearDown() override {
        // Surface and Target32 release their contexts in their destructors, which have run by now,
        // so a remaining context is one a test failed to end.
        EXPECT_EQ(platform::win32::LiveDeviceContexts(), 0);
        HeadlessTest::TearDown();
    }
};

TEST_F(GdiDraw, EverySourceIntoEveryTarget) {
    for (const TargetKind& tk : kTargets) {
        for (const SourceKind& sk : kSources) {
            for (const bool topDown : {false, true}) {
                SCOPED_TRACE(testing::Message() << sk.name << " into " << tk.name
                                                << (topDown ? ", top-down" : ", bottom-up"));
                // The 3 x 2 image goes to (1, 1) of a 5 x 4 target, leaving a one-pixel border of
                // guard bytes on every side that shows any write outside the rectangle.
                Surface s(tk, 5, 4);
                const Dib dib(sk, 3, 2, topDown);
                EXPECT_EQ(StretchDIBits(s.dc, 1, 1, 3, 2, 0, 0, 3, 2, dib.bits.data(), dib.Info(),
                                        DIB_RGB_COLORS, SRCCOPY),
                          2);
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < 5; ++x) {
                        const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                        // Target pixel (2, 2) is image pixel 1 * 3 + 1 = 4, so it has colour 4, or
                        // colour 0 at 1 bit.
                        const auto want =
                            inside ? s.Expected(kColors[dib.ColorIndex((y - 1) * 3 + (x - 1))])
                                   : std::vector<BYTE>(static_cast<size_t>(tk.bits / 8),
                                                       Surface::kGuard);
                        EXPECT_EQ(s.Raw(x, y), want) << "pixel " << x << ", " << y;
                    }
                }
            }
        }
    }
}

// 32-bit source and target: one DWORD a pixel, 0x00RRGGBB.
struct Plain {
    Plain(int width, int height, bool topDown = true) : w(width), h(height) {
        std::memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = topDown ? -height : height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        for (int i = 0; i < width * height; ++i) {
            // Each value names its source pixel, and starting from 1 keeps 0 free to mean "not
            // drawn" in a Target32.
            pixels.push_back(static_cast<DWORD>(i + 1));
        }
    }
    int w, h;
    BITMAPINFO info;
    std::vector<DWORD> pixels;  // in memory order
};

struct Target32 {
    // Rows of DWORDs need no padding, so the pitch is simply width * 4. As in Surface, the context
    // draws straight into `memory`, which must keep its place.
    Target32(int width, int height) : memory(static_cast<size_t>(width) * height, 0) {
        t.pixels = reinterpret_cast<BYTE*>(memory.data());
        t.width = width;
        t.height = height;
        t.pitch = width * 4;
        t.bitsPerPixel = 32;
        dc = platform::win32::CreateTargetDC(t);
    }
    ~Target32() { ReleaseDC(nullptr, dc); }
    DWORD At(int x, int y) const { return memory[static_cast<size_t>(y) * t.width + x]; }
    std::vector<DWORD> memory;
    PixelTarget t;
    HDC dc;
};

TEST_F(GdiDraw, StretchMirrorAndSourceRectangle) {
    Plain src(2, 2);  // 1 2 / 3 4
    {
        Target32 t(4, 4);
        StretchDIBits(t.dc, 0, 0, 4, 4, 0, 0, 2, 2, src.pixels.data(), &src.info, DIB_RGB_COLORS,
                      SRCCOPY);
        const DWORD want[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
        EXPECT_EQ(std::memcmp(t.memory.data(), want, sizeof want), 0) << "doubled";
    }
    {
        Plain row(4, 1);  // 1 2 3 4
        Target32 t(2, 1);
        StretchDIBits(t.dc, 0, 0, 2, 1, 0, 0, 4, 1, row.pixels.data(), &row.info, DIB_RGB_COLORS,
                      SRCCOPY);
        // The centre of cell 0 falls at source position 0.5 * 4 / 2 = 1 and that of cell 1 at 1.5
        // * 4 / 2 = 3, which are the pixels holding 2 and 4.
        EXPECT_EQ(t.At(0, 0), 2u) << "nearest to the cell centre";
        EXPECT_EQ(t.At(1, 0), 4u);
    }
    {
        Target32 t(2, 2);
        // Width -2 from x = 2 runs leftwards over columns 1 and 0, so source column 0 lands in
        // column 1. The rows become 2 1 / 4 3.
        StretchDIBits(t.dc, 2, 0, -2, 2, 0, 0, 2, 2, src.pixels.data(), &src.info, DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(t.At(0, 0), 2u) << "mirrored";
        EXPECT_EQ(t.At(1, 1), 3u);
    }
    {
        // Bottom-up: the rectangle's origin is the image's lower-left corner.
        Plain up(2, 2, false);  // memory order bottom row first: bottom 1 2, top 3 4
        Target32 t(2, 1);
        StretchDIBits(t.dc, 0, 0, 2, 1, 0, 0, 2, 1, up.pixels.data(), &up.info, DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(t.At(0, 0), 1u) << "bottom row";
        StretchDIBits(t.dc, 0, 0, 2, 1, 0, 0, 2, 1, src.pixels.data(), &src.info, DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(t.At(0, 0), 1u) << "top-down: top row";
        // In a top-down image the source y counts from the top, so 1 picks the row 3 4.
        StretchDIBits(t.dc, 0, 0, 2, 1, 0, 1, 2, 1, src.pixels.data(), &src.info, DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(t.At(1, 0), 4u);
    }
}

TEST_F(GdiDraw, ClippingAndHugeRectangles) {
    Plain src(3, 3);  // 1 2 3 / 4 5 6 / 7 8 9
    Target32 t(3, 3);
    // The image is shifted up and left by one, so target (0, 0) shows source (1, 1), which holds
    // 5. Target (2, 2) lies outside the shifted rectangle and keeps its 0.
    StretchDIBits(t.dc, -1, -1, 3, 3, 0, 0, 3, 3, src.pixels.data(), &src.info, DIB_RGB_COLORS,
                  SRCCOPY);
    EXPECT_EQ(t.At(0, 0), 5u);
    EXPECT_EQ(t.At(1, 1), 9u);
    EXPECT_EQ(t.At(2, 2), 0u);
    // Source rectangles reaching off the image draw only what lies on it.
    std::fill(t.memory.begin(), t.memory.end(), 0);
    // Target (2, 2) would need source (3, 3), one past the image, so it stays as it was.
    StretchDIBits(t.dc, 0, 0, 3, 3, 1, 1, 3, 3, src.pixels.data(), &src.info, DIB_RGB_COLORS,
                  SRCCOPY);
    EXPECT_EQ(t.At(0, 0), 5u);
    EXPECT_EQ(t.At(2, 2), 0u);
    // Extreme values neither overflow nor reach outside either buffer.
    const int extremes[][8] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 3, 3},
        {0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, 3, 3},
        {0, 0, 3, 3, INT_MAX, INT_MAX, -1, -1},
        {-2, -2, -INT_MAX, INT_MIN + 1, 0, 0, INT_MIN, 3},
    };
    // INT_MIN has no positive counterpart in an int, and the sum of two INT_MAX does not fit one,
    // so origins and extents need wider arithmetic. A positive result is expected even where no
    // pixel can be drawn.
    for (const auto& e : extremes) {
        EXPECT_GT(StretchDIBits(t.dc, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7],
                                src.pixels.data(), &src.info, DIB_RGB_COLORS, SRCCOPY),
                  0);
    }
}

TEST_F(GdiDraw, StretchRefusals) {
    Plain src(2, 2);
    Target32 t(2, 2);
    const void* bits = src.pixels.data();
    // Each call spoils one argument: the bits, the header, the raster operation, the target width,
    // the source height, then the context.
    EXPECT_EQ(StretchDIBits(t.dc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, &src.info, 0, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(t.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, nullptr, 0, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(t.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &src.info, 0, 0x00EE0086), 0);
    EXPECT_EQ(StretchDIBits(t.dc, 0, 0, 0, 2, 0, 0, 2, 2, bits, &src.info, 0, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(t.dc, 0, 0, 2, 2, 0, 0, 2, 0, bits, &src.info, 0, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 2, 2, 0, 0, 2, 2, bits, &src.info, 0, SRCCOPY), 0);
    // The source has no zero pixel, so a 0 here shows that no refused call drew at the origin.
    EXPECT_EQ(t.At(0, 0), 0u);
    // The screen accepts the drawing and shows nothing of it here.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(StretchDIBits(screen, 0, 0, 2, 2, 0, 0, 2, 2, bits, &src.info, 0, SRCCOPY), 2);
    ReleaseDC(nullptr, screen);
}

TEST_F(GdiDraw, PaletteIndexesThroughTheSelectedPalette) {
    std::vector<BYTE> lp(8 + 4 * 4, 0);
    auto* log = reinterpret_cast<LOGPALETTE*>(lp.data());
    log->palVersion = 0x300;
    log->palNumEntries = 4;
    log->palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
    // Entry 3 starts after the 4-byte version and count, at 4 + 4 * 3 = 16. It is written as bytes
    // because palPalEntry is declared with a single element.
    std::memcpy(lp.data() + 4 + 4 * 3, "\x10\x20\x30\x00",
                4);  // entry 3: red 16, green 32, blue 48
    HPALETTE pal = CreatePalette(log);
    Target32 t(1, 1);
    SelectPalette(t.dc, pal, FALSE);
    struct {
        BITMAPINFOHEADER h;
        // With DIB_PAL_COLORS the table holds 16-bit indexes into the context's selected palette
        // instead of colours.
        WORD indexes[256];
    } info{};
    info.h.biSize = 40;
    info.h.biWidth = 1;
    info.h.biHeight = 1;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    // The pixel byte 7 leads to table entry 7, that to palette entry 3, and that to 0x102030.
    info.indexes[7] = 3;
    // One 8-bit pixel is padded to a 4-byte row, so a single DWORD is the whole image, with its
    // low byte first.
    const DWORD pixel = 7;
    StretchDIBits(t.dc, 0, 0, 1, 1, 0, 0, 1, 1, &pixel, reinterpret_cast<BITMAPINFO*>(&info),
                  DIB_PAL_COLORS, SRCCOPY);
    EXPECT_EQ(t.At(0, 0), 0x102030u);
    // A palette may be deleted while selected; the context itself ends later, with `t`.
    DeleteObject(pal);
}

TEST_F(GdiDraw, SetPixelWritesTheNearestAndGetPixelReadsIt) {
    // 8 bits: the target's nearest entry; 16 bits: channels cut to the field, read back
    // with their top bits repeated; 24 and 32 bits: exact.
    const auto widen = [](int v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
    const COLORREF asked = RGB(200, 100, 50);
    for (const TargetKind& tk : kTargets) {
        SCOPED_TRACE(tk.name);
        Surface s(tk, 3, 2);
        // Set after the context was made, yet it counts, because the target reads `colors` through
        // its pointer. In red, green, blue it is 210, 90, 60, off by 10 in each channel.
        s.colors[40] = RGBQUAD{60, 90, 210, 0};  // the nearest to what is asked
        COLORREF want = asked;
        std::vector<BYTE> raw;
        if (tk.bits == 8) {
            want = RGB(210, 90, 60);
            raw = {40};
        } else if (tk.green == 0x07E0) {
            // Red 200 is cut to 25 and widened to 25 << 3 | 25 >> 2 = 206; green 100 comes back as
            // 101 and blue 50 as 49.
            want = RGB(widen(25, 5), widen(25, 6), widen(6, 5));
            raw = {0x26, 0xCB};  // 25 << 11 | 25 << 5 | 6
        } else if (tk.bits == 16) {
            // Green has only 5 bits here: 100 is cut to 12 and read back as 12 << 3 | 12 >> 2 =
            // 99.
            want = RGB(widen(25, 5), widen(12, 5), widen(6, 5));
            raw = {0x86, 0x65};  // 25 << 10 | 12 << 5 | 6
        } else {
            raw = {50, 100, 200};
            if (tk.bits == 32) {
                // The unused fourth byte is written as 0, not left at the guard value.
                raw.push_back(0);
            }
        }
        // SetPixel returns the colour actually stored, which is why it equals what GetPixel reads
        // and not always what was asked.
        EXPECT_EQ(SetPixel(s.dc, 2, 1, asked), want);
        EXPECT_EQ(s.Raw(2, 1), raw);
        EXPECT_EQ(GetPixel(s.dc, 2, 1), want);
        EXPECT_EQ(s.Raw(1, 1), std::vector<BYTE>(raw.size(), Surface::kGuard));
        // One step past each edge of the 3 x 2 surface, then the extremes, where computing an
        // address before checking the range could overflow.
        for (const auto& [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}, {INT_MIN, INT_MAX}}) {
            EXPECT_EQ(GetPixel(s.dc, x, y), CLR_INVALID) << x << ", " << y;
            EXPECT_EQ(SetPixel(s.dc, x, y, asked), CLR_INVALID) << x << ", " << y;
        }
    }
}

TEST_F(GdiDraw, TargetContextDescribesItsSurface) {
    const TargetKind k16 = kTargets[1];
    Surface s(k16, 7, 5);
    EXPECT_EQ(GetDeviceCaps(s.dc, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(s.dc, HORZRES), 7);
    EXPECT_EQ(GetDeviceCaps(s.dc, VERTRES), 5);
    // A second context on the same pixels; the Surface still releases its own with ReleaseDC.
    HDC other = platform::win32::CreateTargetDC(s.target);
    EXPECT_EQ(DeleteDC(other), TRUE) << "a target context may also end with DeleteDC";
}

}  // namespace
