/*
 * Keeps a palette's 256 entries as the caller gave them, next to two resolved copies: XRGB words
 * and RGBQUADs. The constructor and SetEntries store entries and then run Resolve over the same
 * range, which keeps the three tables in step. GetEntries returns the stored entries, not the
 * resolved colours. The system palette tables are built on first use and then shared.
 */
#include "ddraw/palette.h"

#include <algorithm>

namespace platform::ddraw {

const std::array<std::uint32_t, 256>& SystemPaletteXrgb() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        constexpr std::uint32_t kLow[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                            0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
        constexpr std::uint32_t kHigh[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                             0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        std::copy(std::begin(kLow), std::end(kLow), t.begin());
        // Ten entries from 246 end exactly at 255. Entries 10 to 245 keep the zero that t began
        // with.
        std::copy(std::begin(kHigh), std::end(kHigh), t.begin() + 246);
        return t;
    }();
    return table;
}

namespace {

// RGBQUAD holds blue first, so the low byte leads: 0xA6CAF0 becomes blue F0, green CA, red A6.
RGBQUAD Quad(std::uint32_t xrgb) {
    return {static_cast<BYTE>(xrgb), static_cast<BYTE>(xrgb >> 8), static_cast<BYTE>(xrgb >> 16),
            0};
}

}  // namespace

const std::array<RGBQUAD, 256>& SystemPaletteColors() {
    static const std::array<RGBQUAD, 256> table = [] {
        std::array<RGBQUAD, 256> t{};
        const auto& xrgb = SystemPaletteXrgb();
        for (std::size_t i = 0; i < t.size(); ++i) {
            t[i] = Quad(xrgb[i]);
        }
        return t;
    }();
    return table;
}

Palette::Palette(DWORD caps, const PALETTEENTRY* entries) : RefCounted("ddraw"), caps_(caps) {
    std::copy(entries, entries + 256, entries_.begin());
    Resolve(0, 256);
}

HRESULT Palette::QueryInterface(REFIID riid, void** object) {
    return com::QueryInterfaceAs<IDirectDrawPalette>(this, riid, object, {IID_IDirectDrawPalette});
}

HRESULT Palette::GetCaps(LPDWORD caps) {
    if (caps == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *caps = caps_;
    return DD_OK;
}

HRESULT Palette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY entries) {
    // Subtracting after the first test cannot wrap. From base 250 a count of 6 passes and 7 fails;
    // base 256 passes only with count 0.
    if (entries == nullptr || base > 256 || count > 256 - base) {
        return DDERR_INVALIDPARAMS;
    }
    std::copy_n(entries_.begin() + base, count, entries);
    return DD_OK;
}

HRESULT Palette::SetEntries(DWORD, DWORD start, DWORD count, LPPALETTEENTRY entries) {
    if (entries == nullptr || start > 256 || count > 256 - start) {
        return DDERR_INVALIDPARAMS;
    }
    std::copy_n(entries, count, entries_.begin() + start);
    Resolve(start, count);
    return DD_OK;
}

// The range must already lie within 256 entries, which both callers see to.
void Palette::Resolve(DWORD first, DWORD count) {
    const auto& system = SystemPaletteXrgb();
    for (DWORD i = first; i < first + count; ++i) {
        const PALETTEENTRY& e = entries_[i];
        std::uint32_t xrgb;
        // The index is red plus green shifted up 8, and the mask then keeps only red. A red of 249
        // picks system entry 249, which is 0xFF0000.
        if (e.peFlags & PC_EXPLICIT) {
            // The low word names an entry of the system palette.
            xrgb = system[(e.peRed | (e.peGreen << 8)) & 0xFF];
        } else {
            xrgb = (static_cast<std::uint32_t>(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
        }
        xrgb_[i] = xrgb;
        colors_[i] = Quad(xrgb);
    }
}

}  // namespace platform::ddraw
