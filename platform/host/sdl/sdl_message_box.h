// A blocking message box with an OK button.
#pragma once

#include <SDL.h>

#include <string>

namespace platform::host::sdl {

// Shown above `parent` when there is one (null: on its own). Falls back to standard error
// when no box can be shown, so that the text is never lost.
void ShowMessageBox(const std::string& caption, const std::string& text, SDL_Window* parent);

}  // namespace platform::host::sdl
