/*
 * Runs a private Xvfb server and acts on it as an ordinary X client, to look at the screen and to
 * steer pointer and focus. The constructor starts the server, learns its display number through a
 * pipe and connects; if any of this fails, it leaves the reason in problem_ and x_ null. The other
 * methods use x_ unchecked, so they need a constructor that succeeded. Those that change something
 * end with XSync, so the server has carried out the change when they return.
 */
#include "support/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

namespace kel::test {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopGrace = std::chrono::seconds(5);

// A window that goes while the tree is read is simply skipped.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

std::string NameOf(Display* x, Window window) {
    XTextProperty name{};
    std::string title;
    // The bytes are taken as they come, whatever encoding the property names.
    if (XGetWMName(x, window, &name) != 0 && name.value != nullptr) {
        title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
        XFree(name.value);
    }
    return title;
}

}  // namespace

XServer::XServer(int width, int height) : width_(width), height_(height) {
    int fds[2];
    // Close-on-exec keeps both ends out of other children. For the server, keepFd clears the flag
    // on the write end alone.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    Launch launch;
    launch.argv = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                   "-screen",   "0",          screen,
                   "-nolisten", "tcp",        "-noreset"};
    launch.keepFd = fds[1];
    server_ = std::make_unique<Process>(launch);
    // With this copy open, the read below would never see the end of the pipe if the server died
    // without writing.
    close(fds[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    // One deadline for both waits: time spent on the number is no longer available for connecting.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // The number may arrive in pieces and is complete at the newline. "99\n" becomes display
    // ":99".
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        // Time left is worked out anew each round, so slow pieces cannot stretch the limit.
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
    display_ = std::string(":").append(number, 0, number.find('\n'));
    // Ready once it answers.
    while ((x_ = XOpenDisplay(display_.c_str())) == nullptr &&
           std::chrono::steady_clock::now() < deadline && server_->Running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (x_ == nullptr) {
        problem_ = "Xvfb on " + display_ + " does not answer";
        return;
    }
    XSetErrorHandler(IgnoreErrors);
    // From here on the server reports each new child of the root window, which is what
    // WindowsCreated() reads. The XSync puts this in force before a test can start a program.
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XSync(x_, False);
}

XServer::~XServer() {
    // The connection goes before the server, because Xlib ends the whole process when it uses a
    // connection whose server has died.
    if (x_ != nullptr) {
        XCloseDisplay(x_);
    }
    if (server_) {
        server_->Stop(kStopGrace);
    }
}

void XServer::SetRootColour(std::uint32_t rgb) {
    // The server's default visual is 24-bit TrueColor: a pixel value is the colour.
    XSetWindowBackground(x_, DefaultRootWindow(x_), rgb);
    // A new background is not painted until the area is cleared.
    XClearWindow(x_, DefaultRootWindow(x_));
    XSync(x_, False);
}

Shot XServer::Screenshot(int rows) {
    Shot shot;
    // With a height of 600, rows = 10 reads the top 10 rows, while -1 or 900 reads all 600.
    const int height = rows >= 0 && rows < height_ ? rows : height_;
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), 0, 0, static_cast<unsigned>(width_),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return shot;
    }
    shot.width = width_;
    shot.height = height;
    shot.pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height));
    // Read straight from the image where its layout is the usual one: tests sample the
    // screen many times a second.
    const bool direct = std::endian::native == std::endian::little && image->bits_per_pixel == 32 &&
                        image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    std::uint32_t* out = shot.pixels.data();
    for (int y = 0; y < height; ++y) {
        // Rows are found by bytes_per_line, since the image may pad them beyond width * 4.
        const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = 0; x < width_; ++x) {
            // Whichever way it is read, a pixel loses its top byte, so that Shot holds plain
            // 0xRRGGBB values that compare equal.
            std::uint32_t p = 0;
            if (direct) {
                std::memcpy(&p, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof p);
            } else {
                p = static_cast<std::uint32_t>(XGetPixel(image, x, y));
            }
            *out++ = p & 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    return shot;
}

std::vector<TopWindow> XServer::TopWindows() {
    XSync(x_, False);
    std::vector<TopWindow> found;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count) == 0) {
        return found;
    }
    // XQueryTree lists children from the bottom of the stack to the top, and the result keeps that
    // order: the last entry is the topmost window.
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(x_, children[i], &a) == 0) {
            continue;
        }
        found.push_back({children[i],
                         NameOf(x_, children[i]),
                         a.map_state == IsViewable,
                         {a.x, a.y, a.width, a.height}});
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

void XServer::MovePointer(int x, int y) {
    XWarpPointer(x_, None, DefaultRootWindow(x_), 0, 0, 0, 0, x, y);
    XSync(x_, False);
}

// Empties the event queue, so each call returns the windows created since the previous one,
// including any from OpenCoveringWindow(). Other events are dropped. A window listed here may be
// gone already, in which case Look() returns an empty answer.
std::vector<XWindow> XServer::WindowsCreated() {
    XSync(x_, False);
    std::vector<XWindow> created;
    while (XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        if (e.type == CreateNotify) {
            created.push_back(e.xcreatewindow.window);
        }
    }
    return created;
}

WindowLook XServer::Look(XWindow window) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(x_, window, &a) == 0) {
        return {};
    }
    return {true, a.map_state == IsViewable, a.width, a.height};
}

XWindow XServer::OpenCoveringWindow() {
    const Window window =
        XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), 0, 0, 0);
    // Mapped before Focus(), because X refuses the focus to a window that is not viewable.
    XMapRaised(x_, window);
    XSync(x_, False);
    Focus(window);
    return window;
}

void XServer::CloseWindow(XWindow window) {
    XDestroyWindow(x_, window);
    XSync(x_, False);
}

void XServer::Focus(XWindow window) {
    // With 0, the focus follows the pointer instead of staying with one window.
    XSetInputFocus(x_, window != 0 ? window : PointerRoot, RevertToParent, CurrentTime);
    XSync(x_, False);
}

}  // namespace kel::test
