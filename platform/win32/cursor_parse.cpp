// Reading cursor resources. The data is the program's own, but it is still checked
// against its own sizes before any byte is read.
#include <algorithm>
#include <cstring>

#include "win32/cursor_resource.h"

namespace platform::win32::detail {
namespace {

constexpr std::size_t kDirHeader = 6;
constexpr std::size_t kDirEntry = 14;
constexpr WORD kCursorDirType = 2;
constexpr int kMaxCursorSide = 256;

// Little-endian, read by bytes so that `p` needs no alignment: 0x20, 0x00 gives 32.
WORD Word(const std::uint8_t* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

bool Brighter(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed + a.rgbGreen + a.rgbBlue > b.rgbRed + b.rgbGreen + b.rgbBlue;
}

}  // namespace

std::optional<WORD> PickCursorImage(const std::uint8_t* group, std::size_t size) {
    if (group == nullptr || size < kDirHeader || Word(group) != 0 ||
        Word(group + 2) != kCursorDirType) {
        return std::nullopt;
    }
    const std::size_t count = Word(group + 4);
    // The whole directory must fit before any entry is read: two images need 6 + 2 * 14 = 34
    // bytes.
    if (count == 0 || size < kDirHeader + count * kDirEntry) {
        return std::nullopt;
    }
    std::optional<WORD> first;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = group + kDirHeader + i * kDirEntry;
        const WORD width = Word(e);
        const WORD bits = Word(e + 6);
        const WORD id = Word(e + 12);
        // The first 32-wide, 1-bit entry wins at once; otherwise the loop runs out and the first
        // entry serves.
        if (width == 32 && bits == 1) {
            return id;
        }
        if (!first) {
            first = id;
        }
    }
    return first;
}

std::optional<host::CursorImage> ParseCursorImage(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 4 + sizeof(BITMAPINFOHEADER)) {
        return std::nullopt;
    }
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, data + 4, sizeof bih);
    // biSize is bounded by the data here, before it is used as an offset below. biHeight covers
    // both masks, so it must be even, and each half is held to the side limit.
    if (bih.biSize < sizeof bih || bih.biSize > size - 4 || bih.biPlanes != 1 ||
        bih.biBitCount != 1 || bih.biCompression != BI_RGB || bih.biWidth <= 0 ||
        bih.biWidth > kMaxCursorSide || bih.biHeight <= 0 || bih.biHeight % 2 != 0 ||
        bih.biHeight / 2 > kMaxCursorSide || bih.biClrUsed > 2) {
        return std::nullopt;
    }
    const int w = bih.biWidth;
    const int h = bih.biHeight / 2;
    const std::size_t colours = 2;
    // DIB rows are padded to 4 bytes, while the image's rows are padded only to whole bytes: a
    // width of 20 gives 4 here and 3 for rowBytes.
    const std::size_t stride = static_cast<std::size_t>((w + 31) / 32) * 4;
    const std::size_t bits = 4 + bih.biSize + colours * sizeof(RGBQUAD);
    // For 32 x 32 with a 40-byte header, the masks start at 4 + 40 + 8 = 52 and take 2 * 4 * 32 =
    // 256 bytes, so 308 are needed. Testing `size < bits` first keeps the subtraction from
    // wrapping.
    if (size < bits || size - bits < 2 * stride * static_cast<std::size_t>(h)) {
        return std::nullopt;
    }
    RGBQUAD table[2];
    std::memcpy(table, data + 4 + bih.biSize, sizeof table);
    // The XOR bits are colour indexes; the image wants 1 for the light colour.
    const std::uint8_t flip = Brighter(table[0], table[1]) ? 0xFF : 0x00;

    host::CursorImage image;
    image.width = w;
    image.height = h;
    // A hot spot outside the image is pulled to its edge: x = 40 in a 32-wide cursor becomes 31.
    image.hotX = std::min<int>(Word(data), w - 1);
    image.hotY = std::min<int>(Word(data + 2), h - 1);
    const std::size_t rowBytes = static_cast<std::size_t>((w + 7) / 8);
    image.xorMask.resize(rowBytes * h);
    image.andMask.resize(rowBytes * h);
    // Bits past the right edge are transparent.
    const std::uint8_t pad = static_cast<std::uint8_t>(w % 8 ? 0xFF >> (w % 8) : 0);
    const std::uint8_t* xorRows = data + bits;
    const std::uint8_t* andRows = xorRows + stride * h;
    for (int row = 0; row < h; ++row) {
        // Stored rows run bottom-up, so row 0 of the image comes from the last stored row.
        const std::size_t src = static_cast<std::size_t>(h - 1 - row) * stride;
        std::uint8_t* x = &image.xorMask[row * rowBytes];
        std::uint8_t* a = &image.andMask[row * rowBytes];
        for (std::size_t i = 0; i < rowBytes; ++i) {
            x[i] = static_cast<std::uint8_t>(xorRows[src + i] ^ flip);
            a[i] = andRows[src + i];
        }
        // At width 20 the last byte has 4 unused bits and `pad` is 0x0F: they are cleared in XOR
        // and set in AND. This must follow the copy, since `flip` may have set them. At width 32
        // `pad` is 0 and nothing changes.
        x[rowBytes - 1] &= static_cast<std::uint8_t>(~pad);
        a[rowBytes - 1] |= pad;
    }
    return image;
}

}  // namespace platform::win32::detail
