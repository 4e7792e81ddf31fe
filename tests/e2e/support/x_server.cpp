/*
 * Starts a private Xvfb child process, learns its display number over a pipe and opens one Xlib
 * connection, through which tests then read the screen, list windows and move the pointer. The
 * constructor ends either with that connection open or with a reason in problem_, so callers check
 * Running() first: the calls that talk to the server use x_ unchecked. Creation events queue up on
 * the connection from the constructor on, until WindowsCreated drains them. The destructor closes
 * the connection before it stops and reaps the server.
 */
#include "support/x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

namespace kel::e2e {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kStopLimit = std::chrono::seconds(5);

// A window that goes while the tree is read is simply skipped.
int IgnoreErrors(Display*, XErrorEvent*) {
    // Xlib's default handler would end the process; the value returned here is ignored.
    return 0;
}

std::string NameOf(Display* x, Window window) {
    XTextProperty name{};
    std::string title;
    if (XGetWMName(x, window, &name) != 0 && name.value != nullptr) {
        title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
        XFree(name.value);
    }
    return title;
}

}  // namespace

XServer::XServer(int width, int height) : width_(width), height_(height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        problem_ = "no pipe";
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Kills the server if the test dies without running the destructor. Linux sends the signal
        // when the forking thread ends, so that thread must outlive the object.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, and then no signal would come.
        if (getppid() != parent) {
            _exit(127);
        }
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        const int out = dup(fds[1]);  // the copy is kept across exec
        const std::string fd = std::to_string(out);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when exec fails. Leaving closes the child's pipe ends, so the parent reads
        // end-of-file at once instead of waiting out kStartLimit.
        _exit(127);
    }
    // With this end still open here, a dead child would never show as end-of-file.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        problem_ = "cannot fork";
        return;
    }
    // The server writes its display number once it takes connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // The number may come in pieces, such as "1" and then "2\n". The time left is worked out anew
    // each round, so kStartLimit bounds the whole wait.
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
    display_ = std::string(":").append(number, 0, number.find('\n'));
    x_ = XOpenDisplay(display_.c_str());
    if (x_ == nullptr) {
        problem_ = "cannot connect to Xvfb on " + display_;
        return;
    }
    XSetErrorHandler(IgnoreErrors);
    // Reports windows made directly under the root; the sync puts this in force before the
    // constructor returns.
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XSync(x_, False);
}

XServer::~XServer() {
    if (x_ != nullptr) {
        XCloseDisplay(x_);
    }
    // Without a child pid_ is -1, and kill(-1, ...) would signal every process the user may
    // signal.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void XServer::SetRootColour(std::uint32_t rgb) {
    // The server's default visual is 24-bit TrueColor: a pixel value is the colour.
    XSetWindowBackground(x_, DefaultRootWindow(x_), rgb);
    // A new background shows only once the window is cleared.
    XClearWindow(x_, DefaultRootWindow(x_));
    XSync(x_, False);
}

Shot XServer::Screenshot(int rows) {
    Shot shot;
    const int height = rows >= 0 && rows < height_ ? rows : height_;
    XImage* image = XGetImage(x_, DefaultRootWindow(x_), 0, 0, static_cast<unsigned>(width_),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // The Shot stays 0 x 0 without pixels, so At must not be called on it.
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
        // Rows may be padded, so step by bytes_per_line and not by width * 4.
        const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int x = 0; x < width_; ++x) {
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

std::vector<XWindow> XServer::WindowsCreated() {
    // False keeps the queued events, which True would throw away.
    XSync(x_, False);
    std::vector<XWindow> created;
    // Other events selected on the root, such as moves and unmaps, are dropped here.
    while (XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        if (e.type == CreateNotify) {
            created.push_back(e.xcreatewindow.window);
        }
    }
    return created;
}

}  // namespace kel::e2e
