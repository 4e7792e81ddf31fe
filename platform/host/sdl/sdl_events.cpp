#include "host/sdl/sdl_events.h"

#include <climits>

namespace platform::host::sdl {

namespace {

// A pump pass asks for input several times within well under a millisecond (each message
// look-up does); the window system is read on the first of them only.
constexpr auto kReadGap = std::chrono::milliseconds(1);

}  // namespace

bool EventQueue::Poll(Event& event) {
    if (pending_.empty() && std::chrono::steady_clock::now() - lastRead_ >= kReadGap) {
        Drain();
    }
    if (pending_.empty()) {
        return false;
    }
    event = pending_.front();
    pending_.pop_front();
    return true;
}

void EventQueue::Wait(std::uint64_t timeoutMicros) {
    Drain();
    if (!pending_.empty()) {
        return;
    }
    SDL_Event e;
    int got = 0;
    if (timeoutMicros == kWaitForever) {
        got = SDL_WaitEvent(&e);
    } else {
        // Rounded up, so that a short wait is a wait and not a busy poll.
        const std::uint64_t ms = (timeoutMicros + 999) / 1000;
        got = SDL_WaitEventTimeout(&e, ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
    }
    if (got != 0) {
        Translate(e);
    }
}

void EventQueue::Drain() {
    // One read of the connection, then what it brought: SDL_PollEvent would read it again
    // for every event taken.
    SDL_PumpEvents();
    lastRead_ = std::chrono::steady_clock::now();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        Translate(e);
    }
}

void EventQueue::Translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            pending_.push_back(Event{Event::Type::kCloseRequest});
            break;
        case SDL_WINDOWEVENT:
            OnWindowEvent(e.window);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            PushMouse(e.type == SDL_MOUSEBUTTONDOWN ? Event::Type::kMouseButtonDown
                                                    : Event::Type::kMouseButtonUp,
                      e.button.windowID, e.button.button, e.button.x, e.button.y);
            break;
        case SDL_MOUSEMOTION:
            PushMouse(Event::Type::kMouseMove, e.motion.windowID, 0, e.motion.x, e.motion.y);
            break;
        default:
            break;
    }
}

void EventQueue::OnWindowEvent(const SDL_WindowEvent& e) {
    if (!screen_.Owns(e.windowID)) {
        return;
    }
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            pending_.push_back(Event{Event::Type::kCloseRequest});
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            screen_.Redraw();
            pending_.push_back(Event{Event::Type::kExpose});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            LoseDisplay();
            PushFocus(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            available_ = true;
            PushFocus(true);
            break;
        default:
            break;
    }
}

void EventQueue::PushMouse(Event::Type type, std::uint32_t windowId, int button, int x, int y) {
    if (!screen_.Owns(windowId)) {
        return;
    }
    if (type != Event::Type::kMouseMove &&
        (button < SDL_BUTTON_LEFT || button > SDL_BUTTON_RIGHT)) {
        return;  // wheel-side buttons have no meaning here
    }
    Event event{type};
    // SDL numbers the buttons as the host does: 1 left, 2 middle, 3 right.
    event.button = button;
    screen_.ToClient(x, y, event.x, event.y);
    pending_.push_back(event);
}

void EventQueue::PushFocus(bool gained) {
    // SDL reports a minimised window's focus twice (minimised, focus lost); pass one on.
    if (focused_ == gained) {
        return;
    }
    focused_ = gained;
    pending_.push_back(Event{gained ? Event::Type::kFocusGained : Event::Type::kFocusLost});
}

void EventQueue::LoseDisplay() {
    if (screen_.Exclusive() && available_) {
        available_ = false;
        ++lossCount_;
    }
}

}  // namespace platform::host::sdl
