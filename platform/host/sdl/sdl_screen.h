// The program's main window on the desktop, and what it shows.
//
// In exclusive mode the virtual display mode is shown in a borderless full-screen window at
// the desktop's own size, letterboxed; the desktop's mode is never switched. Otherwise the
// window is an ordinary window of the client size the window layer reports. The SDL window
// is made only when it is to be seen, and made again when it changes between the two kinds:
// without a window manager a window turned full screen afterwards shows a wrong picture.
//
// Each presented frame is scaled once, straight into the window's own pixels, and only the
// picture's rectangle goes to the X server; the black bars are painted when the window's
// pixels are new. On X11 those pixels are an image shared with the server
// (x11_shared_pixels.h), elsewhere SDL's window surface. They keep the last picture, so an
// uncovered window is drawn again from them. A window or pixels that cannot be made end
// the program (display_failure.h).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/common/letterbox.h"
#include "host/host.h"
#include "host/sdl/picture_scale.h"
#include "host/sdl/x11_shared_pixels.h"

namespace platform::host::sdl {

class Screen {
  public:
    Screen() = default;
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void Update(const WindowState& state);
    void Enter(const DisplayMode& mode);
    void Leave();
    void Present(const std::uint32_t* xrgb, int width, int height, int pitch);
    // Sends the window's pixels to the screen again (after the window was uncovered).
    void Redraw();

    bool Exclusive() const { return exclusive_; }
    // The window exists and is shown.
    bool Shown() const;
    SDL_Window* Window() const { return window_; }
    bool Owns(std::uint32_t windowId) const;
    // Maps a point in the SDL window to the main window's client area, in virtual pixels
    // in exclusive mode. A point over the black bars goes to the nearest picture pixel.
    void ToClient(int wx, int wy, int& cx, int& cy) const;

  private:
    void Apply();
    void Create();
    void Destroy();
    // The window's pixels, ready to be written; a new set (first use, new size) is painted
    // black first.
    SDL_Surface* Pixels();
    // The shared image (made again at a new size), else SDL's window surface; null when
    // neither can be had.
    SDL_Surface* MakePixels();
    // Puts the pixels in `rect` (null: all of them) on the screen.
    void Show(const SDL_Rect* rect);
    Viewport PictureRect(const SDL_Surface* pixels) const;

    WindowState state_;
    bool exclusive_ = false;
    DisplayMode mode_;

    SDL_Window* window_ = nullptr;
    bool windowExclusive_ = false;  // the kind of window_ now made
    // Pixels shared with the X server, while the window can have them.
    std::unique_ptr<SharedPixels> shared_;
    bool shareable_ = true;
    SDL_Surface* pixels_ = nullptr;  // the window's pixels last painted black
    int pixelsWidth_ = 0;
    int pixelsHeight_ = 0;
    Viewport barsFor_;  // the picture rectangle the black bars were painted around

    int frameWidth_ = 0;  // of the last frame presented
    int frameHeight_ = 0;
    PictureScaler scaler_;
    std::vector<std::uint32_t> scratch_;  // only for a window that is not 32-bit XRGB
};

}  // namespace platform::host::sdl
