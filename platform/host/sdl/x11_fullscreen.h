// Full screen asked of an X11 window manager through the window's own state, before the
// window is first mapped.
#pragma once

#include <SDL.h>

namespace platform::host::sdl {

// True when the window is on X11 and now carries the full-screen state; it must not have
// been shown yet.
bool MarkFullScreenBeforeMap(SDL_Window* window);

}  // namespace platform::host::sdl
