// The program's main window on the desktop, and what it shows.
//
// In exclusive mode the virtual display mode is shown in a borderless full-screen window at
// the desktop's own size, letterboxed; the desktop's mode is never switched. Otherwise the
// window is an ordinary window of the client size the window layer reports. The SDL window
// is made only when it is to be seen, and made again when it changes between the two kinds:
// without a window manager a window turned full screen afterwards shows a wrong picture.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/common/letterbox.h"
#include "host/host.h"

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
    // Draws the last frame again (after the window was uncovered).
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
    bool Create();
    void Destroy();
    bool EnsureTexture();
    Viewport PictureRect() const;

    WindowState state_;
    bool exclusive_ = false;
    DisplayMode mode_;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool windowExclusive_ = false;  // the kind of window_ now made
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    bool textureCurrent_ = false;  // texture_ holds frame_

    // The last frame presented, kept to draw again when the window is made or uncovered.
    std::vector<std::uint32_t> frame_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

}  // namespace platform::host::sdl
