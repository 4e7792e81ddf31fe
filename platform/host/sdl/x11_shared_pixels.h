// The window's pixels on X11 in a shared-memory image of the host's own, put on the window
// with one request and no round trip. SDL's window surface shares memory with the server
// as well, but waits for the server after every update. Here the server reports when it
// has read the image (a completion event, which the event pump reads in with the others),
// and only a write that comes before that report waits for it.
#pragma once

#include <SDL.h>

#include <memory>

namespace platform::host::sdl {

class SharedPixels {
  public:
    // Null where the window is not on X11, the server cannot share memory with this process
    // (another machine's or another user's server), the window's visual is not 24-bit
    // XRGB, or the image cannot be made: SDL's window surface serves there.
    static std::unique_ptr<SharedPixels> Make(SDL_Window* window, int width, int height);
    ~SharedPixels();
    SharedPixels(const SharedPixels&) = delete;
    SharedPixels& operator=(const SharedPixels&) = delete;

    // 32-bit XRGB pixels (SDL_PIXELFORMAT_RGB888). Call Writable before writing to them.
    SDL_Surface* Surface() const { return surface_; }
    // Returns once the server has read what was shown last.
    void Writable();
    // Puts `rect` of the pixels on the window.
    void Show(const SDL_Rect& rect);

  private:
    struct X;
    SharedPixels();

    std::unique_ptr<X> x_;
    SDL_Surface* surface_ = nullptr;
};

}  // namespace platform::host::sdl
