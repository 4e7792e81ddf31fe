#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "host/posix/instance_lock.h"
#include "host/sdl/display_failure.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_cursor.h"
#include "host/sdl/sdl_events.h"
#include "host/sdl/sdl_message_box.h"
#include "host/sdl/sdl_screen.h"
#include "host/sdl/video_driver.h"

namespace platform::host {
namespace {

// How long a wait without any event source sleeps before giving the caller another look.
constexpr std::uint64_t kIdleWaitMicros = 10000;

// No exception leaves a host call. The window system's calls run short of memory only
// when the machine can no longer show the picture: that ends the program with a message.
template <typename Call>
decltype(auto) Shielded(const char* what, Call&& call) noexcept {
    try {
        return call();
    } catch (const std::exception& e) {
        sdl::EndForDisplayFailure(what, e.what());
    }
}

// The device left open at the process's end: kept reachable and never destroyed, so that
// its thread, running until the process is gone, only ever mixes silence into a live object.
sdl::AudioOut* g_audioLeftOpen = nullptr;

}  // namespace

SdlHost::SdlHost()
    : screen_(std::make_unique<sdl::Screen>()),
      events_(std::make_unique<sdl::EventQueue>(*screen_)),
      cursor_(std::make_unique<sdl::CursorSlot>()) {
    // SIGINT and SIGTERM keep their default: they end the process. SDL would turn them into
    // a quit event, which reaches the program as a close request, and the player drops
    // close requests while it plays, so it could not be stopped that way.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Set before SDL starts, where the session has not set them. Without a session bus,
    // libdbus would look for dbus-launch along PATH, which may name the movie's folder;
    // "disabled:" launches nothing. The player takes no text, so no compose table is read.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    setenv("XCOMPOSEFILE", "/dev/null", 0);
}

SdlHost::~SdlHost() {
    if (leaveAudio_ && audio_) {
        audio_->RemoveAllSources();
        g_audioLeftOpen = audio_.release();
        cursor_.reset();
        events_.reset();
        screen_.reset();
        return;
    }
    // The device first: its thread stops before anything else goes.
    audio_.reset();
    cursor_.reset();
    events_.reset();
    screen_.reset();
    SDL_Quit();
}

bool SdlHost::VideoReady() {
    if (video_ == VideoState::kNotTried) {
        // A window close is passed on as the window's own close event; SDL's extra quit
        // event for the last window would be a second request.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // SDL drops a press that comes with the focus; a click on the player always counts.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // The window's pixels go straight to the X server, not through an OpenGL texture:
        // exact, and the same on any server. (The environment may still say otherwise.)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "sdl host: no window system: %s\n", SDL_GetError());
        } else if (!sdl::IsDisplay(SDL_GetCurrentVideoDriver())) {
            std::fprintf(stderr, "sdl host: no display to show the picture on: %s\n",
                         sdl::NoDisplayReason(SDL_GetCurrentVideoDriver()).c_str());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        } else {
            video_ = VideoState::kReady;
            if (displayReady_) {
                std::exchange(displayReady_, nullptr)();
            }
        }
        if (video_ != VideoState::kReady) {
            video_ = VideoState::kFailed;
            eventsOnly_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
        }
    }
    return video_ == VideoState::kReady;
}

std::uint64_t SdlHost::NowMicros() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void SdlHost::SleepMicros(std::uint64_t micros) {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

bool SdlHost::PollEvent(Event& event) {
    return Shielded("polling events", [&] {
        if (!VideoReady() && !eventsOnly_) {
            return false;
        }
        return events_->Poll(event);
    });
}

void SdlHost::WaitEvent(std::uint64_t timeoutMicros) {
    return Shielded("waiting for events", [&] {
        if (!VideoReady() && !eventsOnly_) {
            SleepMicros(std::min(timeoutMicros, kIdleWaitMicros));
            return;
        }
        events_->Wait(timeoutMicros);
    });
}

int SdlHost::DesktopWidth() {
    SDL_DisplayMode mode{};
    if (!VideoReady() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return 0;
    }
    return mode.w;
}

int SdlHost::DesktopHeight() {
    SDL_DisplayMode mode{};
    if (!VideoReady() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return 0;
    }
    return mode.h;
}

void SdlHost::UpdateWindow(const WindowState& state) {
    return Shielded("updating the window", [&] {
        if (VideoReady()) {
            screen_->Update(state);
        }
    });
}

void SdlHost::SetCursor(const CursorImage* image) {
    return Shielded("setting the cursor", [&] {
        if (VideoReady()) {
            cursor_->Set(image);
        }
    });
}

void SdlHost::ShowMessageBox(const std::string& caption, const std::string& text) {
    return Shielded("showing a message", [&] {
        SDL_Window* parent = VideoReady() && screen_->Shown() ? screen_->Window() : nullptr;
        sdl::ShowMessageBox(caption, text, parent);
        if (parent != nullptr) {
            screen_->Redraw();
        }
    });
}

// Virtual modes, scaled to the desktop: every one is on offer whatever the desktop, and
// none without a display.
const DisplayCapabilities& SdlHost::Capabilities() {
    static const DisplayCapabilities kNoDisplay{{}};
    return Shielded("starting the window system", [&]() -> const DisplayCapabilities& {
        return VideoReady() ? display_ : kNoDisplay;
    });
}

bool SdlHost::EnterExclusiveMode(const DisplayMode& mode) {
    return Shielded("entering full screen", [&] {
        if (!Capabilities().Offers(mode)) {
            return false;
        }
        screen_->Enter(mode);
        events_->ResetDisplay();
        return true;
    });
}

void SdlHost::LeaveExclusiveMode() {
    return Shielded("leaving full screen", [&] {
        if (VideoReady()) {
            screen_->Leave();
            events_->ResetDisplay();
        }
    });
}

// The loss state is as of the last event poll: the window system is looked at once per
// pump pass, not on every surface check.
bool SdlHost::DisplayAvailable() {
    return events_->DisplayAvailable();
}

std::uint64_t SdlHost::DisplayLossCount() {
    return events_->DisplayLossCount();
}

void SdlHost::Present(const std::uint32_t* xrgb, int width, int height, int pitch) {
    return Shielded("presenting", [&] {
        if (VideoReady()) {
            screen_->Present(xrgb, width, height, pitch);
        }
    });
}

std::unique_ptr<InstanceLock> SdlHost::TryLockInstance(const std::string& name) {
    return Shielded("taking the single-instance lock", [&] { return posix::LockInstance(name); });
}

AudioDevice* SdlHost::Audio() {
    std::lock_guard lock(audioMutex_);
    if (!audioTried_) {
        audioTried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "sdl host: no audio: %s\n", SDL_GetError());
            return audio_.get();
        }
        // Short of memory for the device's buffers, the player plays without sound.
        try {
            audio_ = sdl::AudioOut::Open();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sdl host: no audio: %s\n", e.what());
        }
    }
    return audio_.get();
}

}  // namespace platform::host
