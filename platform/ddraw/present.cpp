/*
 * Shows a surface's pixels on the host as 32-bit XRGB. A 32-bit view whose pitch is a whole number
 * of pixels is handed over in place; other views are converted row by row into the caller's
 * buffer, packed without padding.
 */
#include "ddraw/present.h"

#include <cstring>

#include "host/host.h"

namespace platform::ddraw {
namespace {

void ConvertRow(const std::uint8_t* s, std::uint32_t* d, int width, const View& view) {
    switch (view.format.kind) {
        case PixelKind::kIndexed8:
            for (int x = 0; x < width; ++x) {
                d[x] = view.palette[s[x]];
            }
            return;
        case PixelKind::kRgb565:
            for (int x = 0; x < width; ++x) {
                std::uint16_t v;
                // Copying the two bytes needs no alignment of the source. Full red, 0xF800,
                // becomes 0xFF0000.
                std::memcpy(&v, s + 2 * x, 2);
                d[x] = Xrgb565(v);
            }
            return;
        case PixelKind::kRgb555:
            for (int x = 0; x < width; ++x) {
                std::uint16_t v;
                std::memcpy(&v, s + 2 * x, 2);
                d[x] = Xrgb555(v);
            }
            return;
        case PixelKind::kRgb24:
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = s + 3 * x;
                d[x] = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
            }
            return;
        case PixelKind::kRgb32:
            std::memcpy(d, s, static_cast<std::size_t>(width) * 4);
            return;
    }
}

}  // namespace

void PresentView(const View& view, std::vector<std::uint32_t>& buffer) {
    auto& host = host::Current();
    // The host is given its pitch in pixels, so a byte pitch must divide by 4: three pixels padded
    // to 16 bytes give 4.
    if (view.format.kind == PixelKind::kRgb32 && view.pitch % 4 == 0) {
        host.Present(reinterpret_cast<const std::uint32_t*>(view.pixels), view.width, view.height,
                     view.pitch / 4);
        return;
    }
    const std::size_t size = static_cast<std::size_t>(view.width) * view.height;
    // The buffer does not shrink for a smaller view; rows are packed from its start, so the
    // leftover tail is not shown.
    if (buffer.size() < size) {
        buffer.resize(size);
    }
    for (int y = 0; y < view.height; ++y) {
        ConvertRow(view.pixels + static_cast<std::ptrdiff_t>(y) * view.pitch,
                   buffer.data() + static_cast<std::size_t>(y) * view.width, view.width, view);
    }
    host.Present(buffer.data(), view.width, view.height, view.width);
}

}  // namespace platform::ddraw
