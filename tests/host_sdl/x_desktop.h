// A private X desktop for a test: an Xvfb server of a chosen size started for the test
// alone (on a display number the server picks itself, so tests may run side by side), a
// fresh SDL host on it, and an X connection of the test's own for looking at the screen.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/sdl_host.h"

struct _XDisplay;

namespace kel::test {

// An X window id (Xlib's own header stays out of the tests: its macros clash with
// GoogleTest's names).
using XWindow = unsigned long;

struct WindowLook {
    bool exists = false;
    bool viewable = false;
    int width = 0;
    int height = 0;
};

class XvfbServer {
  public:
    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return !display_.empty(); }
    const std::string& DisplayName() const { return display_; }
    const std::string& Problem() const { return problem_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
    std::string problem_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

struct DesktopSize {
    int width = 1024;
    int height = 768;
};

// The window title the tests give the main window.
inline constexpr const char* kTitle = "kel host test";

class XDesktop : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    virtual DesktopSize Size() const { return {}; }

    platform::host::SdlHost& Host() { return *host_; }
    // Destroys the host, as the program's end does.
    void CloseHost() { host_.reset(); }

    // The main window shown, full screen at 640 x 480 x 32 (or as an ordinary window of
    // 640 x 480 client area), with `frame` presented when given.
    void ShowWindow(bool exclusive, const std::vector<std::uint32_t>* frame = nullptr);

    // Pumps the host's events until `stop` accepts one or the time is up; all events seen.
    std::vector<platform::host::Event> PumpUntil(
        const std::function<bool(const platform::host::Event&)>& stop,
        std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Runs a shell command on this desktop: its exit status, and its standard output.
    int Run(const std::string& command, std::string* output = nullptr);

    // Top-level windows of that title, bottom to top, once the server has done all that
    // was asked of it so far.
    std::vector<XWindow> WindowsTitled(const std::string& title);
    WindowLook Look(XWindow window);
    // The whole screen as 0xRRGGBB pixels, row by row.
    std::vector<std::uint32_t> Screenshot();
    // Another program's window covering the screen, which takes the input focus.
    XWindow OpenCoveringWindow();
    void CloseWindow(XWindow window);
    // Gives the input focus to a window, or (0) back to whatever is under the pointer.
    void Focus(XWindow window);

  private:
    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<ScopedEnv> display_;
    std::unique_ptr<platform::host::SdlHost> host_;
    _XDisplay* x_ = nullptr;
};

// A 640 x 480 frame in which every pixel's colour tells its position.
std::vector<std::uint32_t> PositionFrame();
std::uint32_t PositionColour(int x, int y);

}  // namespace kel::test
