// A private Xvfb server for one test, on a display number the server picks itself (so
// tests run side by side), and the test's own connection to it for looking at the screen
// and moving the pointer. Xlib's header stays out: its macros clash with GoogleTest's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace kel::e2e {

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

class XServer {
  public:
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return x_ != nullptr; }
    const std::string& DisplayName() const { return display_; }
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

  private:
    pid_t pid_ = -1;
    _XDisplay* x_ = nullptr;
    std::string display_;
    std::string problem_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace kel::e2e
