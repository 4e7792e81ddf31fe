/*
 * Judges SDL's driver by name, ignoring case, and builds the failure text from the environment as
 * it stands at each call.
 */
#include "host/sdl/video_driver.h"

#include <strings.h>

#include <cstdlib>
#include <string_view>

namespace platform::host::sdl {

bool IsDisplay(const char* driver) {
    if (driver == nullptr) {
        return false;
    }
    if (strcasecmp(driver, "offscreen") != 0 && strcasecmp(driver, "dummy") != 0) {
        return true;
    }
    // With SDL_VIDEODRIVER set to "dummy", the dummy driver counts as a display; unset, it does
    // not.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && strcasecmp(asked, driver) == 0;
}

std::string NoDisplayReason(const char* driver) {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY is reported as unset.
    std::string reason =
        display == nullptr || *display == '\0'
            ? std::string("DISPLAY is not set")
            : "the X server at DISPLAY=" + std::string(display) + " does not answer";
    if (driver != nullptr) {
        reason += std::string(", and the ") + driver + " video driver shows nothing";
    }
    return reason;
}

}  // namespace platform::host::sdl
