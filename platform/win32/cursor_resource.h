// Inside the window system: cursor resources in their published binary form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/host.h"
#include "win32/types.h"

namespace platform::win32::detail {

// The RT_CURSOR id that a RT_GROUP_CURSOR directory offers for the standard cursor size
// (32 x 32 at 1 bit, else its first image); nothing for a directory that is not one.
std::optional<WORD> PickCursorImage(const std::uint8_t* group, std::size_t size);

// A RT_CURSOR entry: WORD hot-spot x and y, then a monochrome DIB of doubled height (the
// XOR mask, then the AND mask, rows bottom-up). Nothing for data that is not one.
std::optional<host::CursorImage> ParseCursorImage(const std::uint8_t* data, std::size_t size);

}  // namespace platform::win32::detail
