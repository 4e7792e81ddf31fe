// Inside DirectDraw, not part of the platform's outward face.
// Showing the primary surface: its pixels as 32-bit XRGB, handed to the host.
#pragma once

#include <cstdint>
#include <vector>

#include "ddraw/blit.h"

namespace platform::ddraw {

// Converts `view` into `buffer` (grown once, then reused) and presents it; a 32-bit view
// is presented from its own memory.
void PresentView(const View& view, std::vector<std::uint32_t>& buffer);

}  // namespace platform::ddraw
