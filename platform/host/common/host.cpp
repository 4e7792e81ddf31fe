/*
 * Keeps the process's one installed host, and answers the display mode and cursor questions that
 * need no host. Install, Current and Installed share a single slot that owns the host.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/host.h"

namespace platform::host {
namespace {
std::unique_ptr<Host>& Slot() {
    static std::unique_ptr<Host> host;
    return host;
}
}  // namespace

std::vector<DisplayMode> DisplayCapabilities::DefaultModes() {
    std::vector<DisplayMode> modes;
    for (const auto& [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}}) {
        for (const int bpp : {16, 24, 32}) {
            modes.push_back({w, h, bpp});
        }
    }
    return modes;
}

bool DisplayCapabilities::Offers(const DisplayMode& mode) const {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

bool CursorImage::IsBlank() const {
    if (andMask.empty()) {
        return false;
    }
    // XOR bytes missing at the end count as 0: an AND mask of FF FF with an XOR mask of just 00 is
    // blank.
    for (std::size_t i = 0; i < andMask.size(); ++i) {
        const std::uint8_t x = i < xorMask.size() ? xorMask[i] : 0;
        if (andMask[i] != 0xFF || x != 0) {
            return false;
        }
    }
    return true;
}

Host& Current() {
    if (!Slot()) {
        std::fputs("platform: no host installed\n", stderr);
        std::abort();
    }
    return *Slot();
}

bool Installed() {
    return Slot() != nullptr;
}

void Install(std::unique_ptr<Host> host) {
    // The slot already holds the new host when the old one is destroyed.
    Slot() = std::move(host);
}

}  // namespace platform::host
