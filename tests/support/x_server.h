// A private Xvfb server for one test, on a display number the server picks itself (so
// tests run side by side), ready once it answers a connection; and the test's own
// connection to it for looking at the screen and the windows on it and for moving the
// pointer. When the object goes, the server gets SIGTERM, and SIGKILL after a grace period
// (Xvfb now and then does not act on SIGTERM). Xlib's header stays out: its macros clash
// with GoogleTest's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"

struct _XDisplay;

namespace kel::test {

using XWindow = unsigned long;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Pixels as 0xRRGGBB, row by row.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

struct TopWindow {
    XWindow id = 0;
    std::string title;
    bool viewable = false;
    Rect geometry;
};

struct WindowLook {
    bool exists = false;
    bool viewable = false;
    int width = 0;
    int height = 0;
};

class XServer {
  public:
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return x_ != nullptr; }
    const std::string& DisplayName() const { return display_; }
    pid_t ServerPid() const { return server_ ? server_->Pid() : -1; }
    const std::string& Problem() const { return problem_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Paints the root window in one colour, so that the desktop shows where nothing else
    // covers it (the server's own root is black, like the program's bars).
    void SetRootColour(std::uint32_t rgb);
    // The whole screen, or only its top `rows` rows.
    Shot Screenshot(int rows = -1);
    // Children of the root window, bottom to top, once the server has done all that its
    // clients asked of it so far.
    std::vector<TopWindow> TopWindows();
    void MovePointer(int x, int y);
    // Windows made on the screen (by any client) since the last call, or since the server
    // started.
    std::vector<XWindow> WindowsCreated();
    WindowLook Look(XWindow window);
    // Another program's window covering the screen, which takes the input focus.
    XWindow OpenCoveringWindow();
    void CloseWindow(XWindow window);
    // Gives the input focus to a window, or (0) back to whatever is under the pointer.
    void Focus(XWindow window);

  private:
    std::unique_ptr<Process> server_;
    _XDisplay* x_ = nullptr;
    std::string display_;
    std::string problem_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace kel::test
