// SDL's events turned into the host's, and the loss of exclusive mode that they tell of.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "host/host.h"
#include "host/sdl/sdl_screen.h"

namespace platform::host::sdl {

class EventQueue {
  public:
    explicit EventQueue(Screen& screen) : screen_(screen) {}

    bool Poll(Event& event);
    void Wait(std::uint64_t timeoutMicros);
    bool DisplayAvailable() const { return available_; }
    std::uint64_t DisplayLossCount() const { return lossCount_; }
    // Entering or leaving exclusive mode starts with the display available.
    void ResetDisplay() { available_ = true; }

  private:
    // Takes in everything SDL has pending.
    void Drain();
    void Translate(const SDL_Event& e);
    void OnWindowEvent(const SDL_WindowEvent& e);
    void PushMouse(Event::Type type, std::uint32_t windowId, int button, int x, int y);
    void PushFocus(bool gained);
    void LoseDisplay();

    Screen& screen_;
    std::deque<Event> pending_;
    bool available_ = true;
    std::uint64_t lossCount_ = 0;
    std::optional<bool> focused_;                     // the last focus change passed on
    std::chrono::steady_clock::time_point lastRead_;  // of the window system, by Drain
};

}  // namespace platform::host::sdl
