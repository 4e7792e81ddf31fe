/*
 * Gives each test its own X server, runs an SdlHost against it and looks at the outcome through a
 * second, plain Xlib connection. SetUp builds server, DISPLAY setting, connection and host in that
 * order, each step needing the ones before it, and TearDown undoes them in reverse. Tests then
 * drive the host with ShowWindow and PumpUntil and compare what Screenshot, WindowsTitled and Look
 * report. PositionColour is both the source of the presented frame and the expected value for
 * pixels read back.
 */
#include "x_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kel::test {

using platform::host::Event;

// Blocks until Xvfb has reported its display number or 20 seconds have passed. On failure display_
// stays empty, which is what Running() tests, and problem_ says why. pid_ stays set even after a
// failed start, so the destructor still reaps the child.
XvfbServer::XvfbServer(int width, int height) {
    int fds[2];
    // Close-on-exec keeps both original ends out of the server. It receives only the duplicate
    // made below, whose number goes to -displayfd.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
        // The server goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        const int out = dup(fds[1]);  // without close-on-exec
        const std::string fd = std::to_string(out);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and stdio buffers copied from
        // the test process.
        _exit(127);
    }
    // The child must hold the only write end, so that its early death shows as end of file at once
    // rather than after the full timeout.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        problem_ = "cannot fork";
        return;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may come in pieces, and only the newline proves it whole: "9" followed by "9\n"
    // is display 99, not 9. Each poll gets just the time left, so the pieces share one deadline.
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        problem_ = "Xvfb did not start (is it installed?)";
        return;
    }
    number.erase(number.find('\n'));
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    // Also covers -1, which kill would take as every process the user may signal.
    if (pid_ <= 0) {
        return;
    }
    // Xvfb now and then does not act on SIGTERM: a moment's grace, then SIGKILL.
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits up to 250 times 10 ms, 2.5 seconds. Once the loop has reaped the child, the waitpid
    // after it returns -1 rather than 0, so no SIGKILL goes to a process id that may have been
    // reused.
    for (int i = 0; i < 250 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name); old != nullptr) {
        // A flag of its own tells a variable that was unset from one set to an empty string. The
        // value is copied because setenv may invalidate the pointer from getenv.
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
    server_ = std::make_unique<XvfbServer>(size.width, size.height);
    if (!server_->Running()) {
        // The skip returns from SetUp with x_ and host_ still null. GoogleTest calls TearDown all
        // the same, which copes with both.
        GTEST_SKIP() << "no X server could be started: " << server_->Problem();
    }
    display_ = std::make_unique<ScopedEnv>("DISPLAY", server_->DisplayName());
    x_ = XOpenDisplay(server_->DisplayName().c_str());
    ASSERT_NE(x_, nullptr) << "cannot connect to " << server_->DisplayName();
    host_ = std::make_unique<platform::host::SdlHost>();
}

void XDesktop::TearDown() {
    // The host and the connection go while the server still runs, because Xlib ends the whole
    // process when its server vanishes. A host already closed by CloseHost is no problem here.
    host_.reset();
    if (x_ != nullptr) {
        XCloseDisplay(x_);
        x_ = nullptr;
    }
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
        // A failed assertion leaves only this function; the calling test carries on unless it
        // checks for the failure.
        ASSERT_TRUE(Host().EnterExclusiveMode({640, 480, 32}));
    }
    state.visible = true;
    Host().UpdateWindow(state);
    if (frame != nullptr) {
        Host().Present(frame->data(), 640, 480, 640);
    }
}

std::vector<Event> XDesktop::PumpUntil(const std::function<bool(const Event&)>& stop,
                                       std::chrono::milliseconds limit) {
    std::vector<Event> seen;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        Event e;
        while (Host().PollEvent(e)) {
            // Recorded before the test, so an accepted event is the last in the result, and later
            // ones stay queued for the next call. A stop that accepts nothing makes this pump for
            // the whole limit.
            seen.push_back(e);
            if (stop(e)) {
                return seen;
            }
        }
        Host().WaitEvent(20000);
    }
    return seen;
}

// The shell inherits DISPLAY from the ScopedEnv. The result is -1 both when the command cannot be
// started and when a signal ended the shell.
int XDesktop::Run(const std::string& command, std::string* output) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::string text;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        text += buffer.data();
    }
    const int status = pclose(pipe);
    if (output != nullptr) {
        *output = text;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<XWindow> XDesktop::WindowsTitled(const std::string& title) {
    XSync(x_, False);
    std::vector<XWindow> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are searched. That is enough as no window manager is
    // started here to wrap windows in frames.
    if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XTextProperty name{};
        if (XGetWMName(x_, children[i], &name) != 0 && name.value != nullptr) {
            if (title == reinterpret_cast<const char*>(name.value)) {
                found.push_back(children[i]);
            }
            XFree(name.value);
        }
    }
    XFree(children);
    return found;
}

WindowLook XDesktop::Look(XWindow window) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(x_, window, &a) == 0) {
        return {};
    }
    // IsViewable means mapped along with all its ancestors; a window wholly covered by another
    // still counts.
    return {true, a.map_state == IsViewable, a.width, a.height};
}

XWindow XDesktop::OpenCoveringWindow() {
    const int w = DisplayWidth(x_, DefaultScreen(x_));
    const int h = DisplayHeight(x_, DefaultScreen(x_));
    const Window window =
        XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), 0, 0, 0);
    // Mapping has to precede Focus, since X refuses the input focus to a window that is not
    // viewable.
    XMapRaised(x_, window);
    XSync(x_, False);
    Focus(window);
    return window;
}

void XDesktop::CloseWindow(XWindow window) {
    XDestroyWindow(x_, window);
    XSync(x_, False);
}

void XDesktop::Focus(XWindow window) {
    XSetInputFocus(x_, window != 0 ? window : PointerRoot, RevertToParent, CurrentTime);
    XSync(x_, False);
}

std::vector<std::uint32_t> XDesktop::Screenshot() {
    const int w = DisplayWidth(x_, DefaultScreen(x_));
    const int h = DisplayHeight(x_, DefaultScreen(x_));
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    if (image == nullptr) {
        // An empty result shows up in the callers' check of the pixel count.
        return pixels;
    }
    pixels.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The mask drops bits above the 24 colour bits, so that black compares equal to 0.
            pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

// Red and green take the low bytes of x and y; blue takes the rest, x in its low half and y in its
// high half. For (300, 400), 0x12C and 0x190, this gives 0x2C9011. Within 640 x 480 no two
// positions share a colour, and only (0, 0) is black.
std::uint32_t PositionColour(int x, int y) {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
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
