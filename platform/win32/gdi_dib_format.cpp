/*
 * Checks a BITMAPINFO, flattens it into a DibFormat and turns its colour table into RGB. ParseDib
 * has to succeed first, because ReadColorTable uses the table pointer and count as it finds them.
 * That pointer leads into the caller's BITMAPINFO, so a format is good only while that memory
 * lives. FieldOf serves the pixel codec, which needs masks as shift and width.
 */
#include "win32/gdi_dib_format.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "win32/gdi.h"
#include "win32/gdi_state.h"

namespace platform::win32::gdi {

namespace {

// Shifts the mask down to bit 0, where a solid run plus one shares no bit with itself: 0x07E0
// becomes 0x3F, and 0x3F & 0x40 is 0. A gap shows, as in 5 & 6 = 4.
bool Contiguous(DWORD mask) {
    if (mask == 0) {
        return false;
    }
    const DWORD shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

}  // namespace

// The bit count equals the width only for a contiguous mask: 0x03E0 gives shift 5, bits 5. An
// empty mask gives 0 and 0.
MaskField FieldOf(DWORD mask) {
    if (mask == 0) {
        return {};
    }
    const int shift = std::countr_zero(mask);
    return {shift, std::popcount(mask)};
}

// On false `f` may be half filled and must not be used.
bool ParseDib(const BITMAPINFO* info, DibFormat& f) {
    if (!info) {
        return false;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The lowest LONG is refused because the negation below would overflow on it.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == std::numeric_limits<LONG>::min()) {
        return false;
    }
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    const auto* base = reinterpret_cast<const BYTE*>(info);
    f = DibFormat{};
    f.width = h.biWidth;
    f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    f.topDown = h.biHeight < 0;
    f.bitsPerPixel = bits;

    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3, so 12
    // bytes. The product needs 64 bits, as 2^26 pixels of 32 bits already pass an int.
    const std::int64_t stride = ((static_cast<std::int64_t>(f.width) * bits + 31) / 32) * 4;
    const std::int64_t bytes = stride * f.height;
    if (bytes > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    f.stride = static_cast<int>(stride);
    f.imageBytes = static_cast<std::size_t>(bytes);

    if (h.biCompression == BI_BITFIELDS) {
        if (bits != 16 && bits != 32) {
            return false;
        }
        // Longer headers carry the masks inside; the basic one has them right after it.
        const BYTE* masks = base + (h.biSize >= 52 ? sizeof(BITMAPINFOHEADER) : h.biSize);
        DWORD m[3];
        // Copied bytewise, since a header of odd size can leave the masks unaligned.
        std::memcpy(m, masks, sizeof m);
        if (!Contiguous(m[0]) || !Contiguous(m[1]) || !Contiguous(m[2])) {
            return false;
        }
        f.redMask = m[0];
        f.greenMask = m[1];
        f.blueMask = m[2];
    } else if (h.biCompression == BI_RGB) {
        if (bits == 16) {
            f.redMask = 0x7C00;
            f.greenMask = 0x03E0;
            f.blueMask = 0x001F;
        } else if (bits >= 24) {
            f.redMask = 0xFF0000;
            f.greenMask = 0x00FF00;
            f.blueMask = 0x0000FF;
        }
    } else {
        return false;
    }

    if (bits <= 8) {
        const int full = 1 << bits;
        // A count of 0 or one too large means a full table, so at 8 bits 300 becomes 256.
        // ReadColorTable relies on this to stay inside its 256 entries.
        f.colorCount = (h.biClrUsed == 0 || h.biClrUsed > static_cast<DWORD>(full))
                           ? full
                           : static_cast<int>(h.biClrUsed);
        f.colorTable = base + h.biSize;
    }
    return true;
}

bool ReadColorTable(const DibFormat& f, UINT usage, const Palette& palette,
                    std::array<RGBQUAD, 256>& colors) {
    // Filled first, so entries past the table and palette indexes out of range stay black.
    colors.fill(RGBQUAD{0, 0, 0, 0});
    if (usage == DIB_RGB_COLORS) {
        std::memcpy(colors.data(), f.colorTable, static_cast<std::size_t>(f.colorCount) * 4);
        for (RGBQUAD& c : colors) {
            c.rgbReserved = 0;
        }
        return true;
    }
    if (usage == DIB_PAL_COLORS) {
        for (int i = 0; i < f.colorCount; ++i) {
            WORD index;
            std::memcpy(&index, f.colorTable + 2 * i, 2);
            if (index < palette.entries.size()) {
                const PALETTEENTRY& e = palette.entries[index];
                colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
            }
        }
        return true;
    }
    return false;
}

}  // namespace platform::win32::gdi
