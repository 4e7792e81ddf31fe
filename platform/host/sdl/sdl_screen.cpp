#include "host/sdl/sdl_screen.h"

#include <algorithm>
#include <cstring>

#include "fault/fault.h"
#include "host/sdl/display_failure.h"
#include "host/sdl/window_picture.h"
#include "host/sdl/x11_fullscreen.h"

namespace platform::host::sdl {
namespace {

// The size an ordinary window gets when the window layer has not said one yet.
constexpr int kDefaultClientWidth = 640;
constexpr int kDefaultClientHeight = 480;

}  // namespace

Screen::~Screen() {
    Destroy();
}

void Screen::Update(const WindowState& state) {
    state_ = state;
    Apply();
}

void Screen::Enter(const DisplayMode& mode) {
    exclusive_ = true;
    mode_ = mode;
    Apply();
}

void Screen::Leave() {
    exclusive_ = false;
    Apply();
}

bool Screen::Shown() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
}

bool Screen::Owns(std::uint32_t windowId) const {
    return window_ != nullptr && SDL_GetWindowID(window_) == windowId;
}

void Screen::Apply() {
    if (window_ != nullptr && (!state_.exists || windowExclusive_ != exclusive_)) {
        Destroy();
    }
    if (!state_.exists || !state_.visible) {
        if (window_ != nullptr) {
            SDL_HideWindow(window_);
        }
        return;
    }
    bool appeared = false;
    if (window_ == nullptr) {
        Create();
        appeared = true;
    } else {
        if (state_.title != SDL_GetWindowTitle(window_)) {
            SDL_SetWindowTitle(window_, state_.title.c_str());
        }
        if (!exclusive_) {
            const int w = state_.clientWidth > 0 ? state_.clientWidth : kDefaultClientWidth;
            const int h = state_.clientHeight > 0 ? state_.clientHeight : kDefaultClientHeight;
            int cw = 0;
            int ch = 0;
            SDL_GetWindowSize(window_, &cw, &ch);
            if (cw != w || ch != h) {
                SDL_SetWindowSize(window_, w, h);
                SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            }
            SDL_SetWindowBordered(window_, state_.captioned ? SDL_TRUE : SDL_FALSE);
        }
        if (!Shown()) {
            SDL_ShowWindow(window_);
            appeared = true;
        }
    }
    // Only when it appears: raising it on every change would take the focus back from
    // whatever the user went to.
    if (exclusive_ && appeared) {
        SDL_RaiseWindow(window_);
    }
    Redraw();
}

void Screen::Create() {
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int w = state_.clientWidth > 0 ? state_.clientWidth : kDefaultClientWidth;
    int h = state_.clientHeight > 0 ? state_.clientHeight : kDefaultClientHeight;
    Uint32 flags = state_.captioned ? 0 : SDL_WINDOW_BORDERLESS;
    if (exclusive_) {
        // Made at the desktop's size from the start: resizing into full screen later is
        // what goes wrong without a window manager.
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(0, &bounds) != 0) {
            EndForDisplayFailure("no display bounds", SDL_GetError());
        }
        x = bounds.x;
        y = bounds.y;
        w = bounds.w;
        h = bounds.h;
        // On X11 the window manager is asked for full screen through the window's state
        // before it is mapped. SDL's own full screen asks once the window is mapped and then
        // waits up to 100 ms for the window to move and change size, which a window made at
        // the desktop's size never does; it waits the same again when the window goes.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool x11 = driver != nullptr && std::strcmp(driver, "x11") == 0;
        flags = SDL_WINDOW_BORDERLESS | (x11 ? SDL_WINDOW_HIDDEN : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    window_ = fault::Take("SDL_CreateWindow")
                  ? nullptr
                  : SDL_CreateWindow(state_.title.c_str(), x, y, w, h, flags);
    if (window_ == nullptr) {
        EndForDisplayFailure("cannot make the window", SDL_GetError());
    }
    if ((flags & SDL_WINDOW_HIDDEN) != 0) {
        if (!MarkFullScreenBeforeMap(window_)) {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        SDL_ShowWindow(window_);
    }
    windowExclusive_ = exclusive_;
    shareable_ = true;
}

void Screen::Destroy() {
    shared_.reset();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);  // its surface goes with it
        window_ = nullptr;
    }
    pixels_ = nullptr;
}

SDL_Surface* Screen::MakePixels() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    if (shared_ != nullptr && (shared_->Surface()->w != width || shared_->Surface()->h != height)) {
        shared_.reset();
    }
    if (shared_ == nullptr && shareable_) {
        shared_ = SharedPixels::Make(window_, width, height);
        // Not asked again for this window: what failed once fails again.
        shareable_ = shared_ != nullptr;
    }
    if (shared_ != nullptr) {
        shared_->Writable();
        return shared_->Surface();
    }
    return fault::Take("SDL_GetWindowSurface") ? nullptr : SDL_GetWindowSurface(window_);
}

SDL_Surface* Screen::Pixels() {
    SDL_Surface* pixels = MakePixels();
    if (pixels == nullptr) {
        EndForDisplayFailure("cannot make the window's pixels", SDL_GetError());
    }
    if (pixels != pixels_ || pixels->w != pixelsWidth_ || pixels->h != pixelsHeight_) {
        pixels_ = pixels;
        pixelsWidth_ = pixels->w;
        pixelsHeight_ = pixels->h;
        barsFor_ = Viewport{};
        PaintBlack(pixels);
    }
    return pixels;
}

Viewport Screen::PictureRect(const SDL_Surface* pixels) const {
    if (exclusive_) {
        return FitViewport(mode_.width, mode_.height, pixels->w, pixels->h);
    }
    return FitViewport(frameWidth_, frameHeight_, pixels->w, pixels->h);
}

void Screen::Present(const std::uint32_t* xrgb, int width, int height, int pitch) {
    if (xrgb == nullptr || width <= 0 || height <= 0 || pitch < width) {
        return;
    }
    frameWidth_ = width;
    frameHeight_ = height;
    if (!Shown()) {
        return;
    }
    SDL_Surface* pixels = Pixels();
    const Viewport place = PictureRect(pixels);
    const bool newBars = place.x != barsFor_.x || place.y != barsFor_.y ||
                         place.width != barsFor_.width || place.height != barsFor_.height;
    if (SDL_MUSTLOCK(pixels) && SDL_LockSurface(pixels) != 0) {
        return;
    }
    if (newBars) {
        PaintBars(pixels, place);
        barsFor_ = place;
    }
    const bool drawn = DrawPicture(xrgb, width, height, pitch, pixels, place, scaler_, scratch_);
    if (SDL_MUSTLOCK(pixels)) {
        SDL_UnlockSurface(pixels);
    }
    if (newBars) {
        Show(nullptr);
    } else if (drawn) {
        const SDL_Rect rect{place.x, place.y, place.width, place.height};
        Show(&rect);
    }
}

void Screen::Show(const SDL_Rect* rect) {
    if (shared_ == nullptr) {
        if (rect == nullptr) {
            SDL_UpdateWindowSurface(window_);
        } else {
            SDL_UpdateWindowSurfaceRects(window_, rect, 1);
        }
        return;
    }
    const SDL_Surface* pixels = shared_->Surface();
    shared_->Show(rect != nullptr ? *rect : SDL_Rect{0, 0, pixels->w, pixels->h});
}

void Screen::Redraw() {
    if (!Shown()) {
        return;
    }
    Pixels();
    Show(nullptr);
}

void Screen::ToClient(int wx, int wy, int& cx, int& cy) const {
    cx = wx;
    cy = wy;
    if (!exclusive_ || window_ == nullptr) {
        return;
    }
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Viewport v = FitViewport(mode_.width, mode_.height, ww, wh);
    if (v.width <= 0 || v.height <= 0) {
        return;
    }
    const int px = std::clamp(wx, v.x, v.x + v.width - 1);
    const int py = std::clamp(wy, v.y, v.y + v.height - 1);
    DesktopToVirtual(v, mode_.width, mode_.height, px, py, cx, cy);
}

}  // namespace platform::host::sdl
