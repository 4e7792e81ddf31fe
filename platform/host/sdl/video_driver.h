// Whether SDL's video driver is a display a person can see.
#pragma once

#include <string>

namespace platform::host::sdl {

// False for the drivers that draw nowhere (offscreen, dummy), which SDL falls back to when
// no window system answers, unless the user asked for that very driver by SDL_VIDEODRIVER.
bool IsDisplay(const char* driver);

// One line on why there is no display, naming DISPLAY and the driver SDL chose.
std::string NoDisplayReason(const char* driver);

}  // namespace platform::host::sdl
