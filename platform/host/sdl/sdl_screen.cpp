#include "host/sdl/sdl_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
        if (!Create()) {
            return;
        }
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

bool Screen::Create() {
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
            std::fprintf(stderr, "sdl host: no display bounds: %s\n", SDL_GetError());
            return false;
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
    window_ = SDL_CreateWindow(state_.title.c_str(), x, y, w, h, flags);
    if (window_ == nullptr) {
        std::fprintf(stderr, "sdl host: cannot make the window: %s\n", SDL_GetError());
        return false;
    }
    if ((flags & SDL_WINDOW_HIDDEN) != 0) {
        if (!MarkFullScreenBeforeMap(window_)) {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        SDL_ShowWindow(window_);
    }
    // The software renderer works on any X server and scales pixel-exactly; a user may
    // still choose another with SDL_RENDER_DRIVER.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
    if (renderer_ == nullptr) {
        std::fprintf(stderr, "sdl host: cannot make a renderer: %s\n", SDL_GetError());
        Destroy();
        return false;
    }
    windowExclusive_ = exclusive_;
    return true;
}

void Screen::Destroy() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    textureWidth_ = 0;
    textureHeight_ = 0;
    textureCurrent_ = false;
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

void Screen::Present(const std::uint32_t* xrgb, int width, int height, int pitch) {
    if (xrgb == nullptr || width <= 0 || height <= 0 || pitch < width) {
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    frame_.resize(w * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        std::memcpy(&frame_[static_cast<std::size_t>(row) * w],
                    xrgb + static_cast<std::size_t>(row) * static_cast<std::size_t>(pitch),
                    w * sizeof(std::uint32_t));
    }
    frameWidth_ = width;
    frameHeight_ = height;
    textureCurrent_ = false;
    Redraw();
}

bool Screen::EnsureTexture() {
    if (texture_ != nullptr && textureWidth_ == frameWidth_ && textureHeight_ == frameHeight_) {
        return true;
    }
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 frameWidth_, frameHeight_);
    if (texture_ == nullptr) {
        textureWidth_ = 0;
        textureHeight_ = 0;
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    textureWidth_ = frameWidth_;
    textureHeight_ = frameHeight_;
    return true;
}

Viewport Screen::PictureRect() const {
    int ow = 0;
    int oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    if (exclusive_) {
        return FitViewport(mode_.width, mode_.height, ow, oh);
    }
    return FitViewport(frameWidth_, frameHeight_, ow, oh);
}

void Screen::Redraw() {
    if (renderer_ == nullptr || !Shown()) {
        return;
    }
    if (frameWidth_ > 0 && !textureCurrent_ && EnsureTexture()) {
        SDL_UpdateTexture(texture_, nullptr, frame_.data(),
                          frameWidth_ * static_cast<int>(sizeof(std::uint32_t)));
        textureCurrent_ = true;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (textureCurrent_) {
        const Viewport v = PictureRect();
        const SDL_Rect dst{v.x, v.y, v.width, v.height};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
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
