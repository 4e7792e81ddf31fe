/*
 * Passes the text to SDL's information box and takes any nonzero result as the signal to print it
 * instead.
 */
#include "host/sdl/sdl_message_box.h"

#include <cstdio>

namespace platform::host::sdl {

void ShowMessageBox(const std::string& caption, const std::string& text, SDL_Window* parent) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(),
                                 parent) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
}

}  // namespace platform::host::sdl
