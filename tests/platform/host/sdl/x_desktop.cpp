#include "x_desktop.h"

#include <cstdlib>

#include "support/process.h"

namespace kel::test {

using platform::host::Event;

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied, as setenv may invalidate what getenv returned; had_ tells an unset
    // variable from an empty one.
    if (const char* old = std::getenv(name); old != nullptr) {
        had_ = true;
        old_ = old;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_) {
        setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

void XDesktop::SetUp() {
    const DesktopSize size = Size();
    server_ = std::make_unique<XServer>(size.width, size.height);
    if (!server_->Running()) {
        GTEST_SKIP() << "no X server could be started: " << server_->Problem();
    }
    display_ = std::make_unique<ScopedEnv>("DISPLAY", server_->DisplayName());
    host_ = std::make_unique<platform::host::SdlHost>();
}

void XDesktop::TearDown() {
    // The host goes first, while its server still runs. After a skipped SetUp it is null and the
    // reset does nothing.
    host_.reset();
    display_.reset();
    server_.reset();
}

void XDesktop::ShowWindow(bool exclusive, const std::vector<std::uint32_t>* frame) {
    platform::host::WindowState state;
    state.exists = true;
    state.title = kTitle;
    state.clientWidth = 640;
    state.clientHeight = 480;
    state.captioned = !exclusive;
    // As the program does it: the window made hidden, the display taken, the window shown.
    Host().UpdateWindow(state);
    if (exclusive) {
        ASSERT_TRUE(Host().EnterExclusiveMode({640, 480, 32}));
    }
    state.visible = true;
    Host().UpdateWindow(state);
    if (frame != nullptr) {
        Host().Present(frame->data(), 640, 480, 640);
    }
}

std::size_t XDesktop::WrongUntilSettled(
    const std::function<std::size_t(const std::vector<std::uint32_t>&)>& wrongIn) {
    std::size_t wrong = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        PumpUntil([](const Event&) { return false; }, std::chrono::milliseconds(50));
        wrong = wrongIn(Screenshot());
    } while (wrong != 0 && std::chrono::steady_clock::now() < deadline);
    return wrong;
}

std::vector<Event> XDesktop::PumpUntil(const std::function<bool(const Event&)>& stop,
                                       std::chrono::milliseconds limit) {
    std::vector<Event> seen;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        Event e;
        while (Host().PollEvent(e)) {
            seen.push_back(e);
            // The match is the last event returned; events queued behind it stay for the next
            // call.
            if (stop(e)) {
                return seen;
            }
        }
        Host().WaitEvent(20000);
    }
    return seen;
}

int XDesktop::Run(const std::string& command, std::string* output) {
    Launch shell;
    shell.argv = {"sh", "-c", command};
    return RunTool(shell, output, std::chrono::seconds(60));
}

std::vector<XWindow> XDesktop::WindowsTitled(const std::string& title) {
    std::vector<XWindow> found;
    // The server's order is kept: the message box test takes the last entry as the topmost window.
    for (const TopWindow& w : server_->TopWindows()) {
        if (w.title == title) {
            found.push_back(w.id);
        }
    }
    return found;
}

std::uint32_t PositionColour(int x, int y) {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    // Low bytes go to red and green, the high bits share blue: 639,479 gives 0x7FDF12. No two
    // pixels of the frame are alike, so a shifted one shows.
    return (ux & 0xFF) << 16 | (uy & 0xFF) << 8 | (ux >> 8) | (uy >> 8) << 4;
}

std::vector<std::uint32_t> PositionFrame() {
    std::vector<std::uint32_t> frame(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            frame[static_cast<std::size_t>(y) * 640 + x] = PositionColour(x, y);
        }
    }
    return frame;
}

}  // namespace kel::test
