// A private X desktop for a test: an X server of a chosen size started for the test alone
// (support/x_server.h), a fresh SDL host on it, and the server's connection for looking at
// the screen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/sdl_host.h"
#include "support/x_server.h"

namespace kel::test {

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
    // Looks at the screen (Screenshot), pumping the host's events between looks, until
    // `wrongIn` counts no wrong pixel in it or five seconds pass: its last count. The X
    // server draws asynchronously to this connection.
    std::size_t WrongUntilSettled(
        const std::function<std::size_t(const std::vector<std::uint32_t>&)>& wrongIn);
    // Runs a shell command on this desktop: its exit status, and its standard output.
    int Run(const std::string& command, std::string* output = nullptr);

    // Top-level windows of that title, bottom to top, once the server has done all that
    // was asked of it so far.
    std::vector<XWindow> WindowsTitled(const std::string& title);
    WindowLook Look(XWindow window) { return server_->Look(window); }
    // The whole screen as 0xRRGGBB pixels, row by row.
    std::vector<std::uint32_t> Screenshot() { return server_->Screenshot().pixels; }
    // Another program's window covering the screen, which takes the input focus.
    XWindow OpenCoveringWindow() { return server_->OpenCoveringWindow(); }
    void CloseWindow(XWindow window) { server_->CloseWindow(window); }
    // Gives the input focus to a window, or (0) back to whatever is under the pointer.
    void Focus(XWindow window) { server_->Focus(window); }

  private:
    std::unique_ptr<XServer> server_;
    std::unique_ptr<ScopedEnv> display_;
    std::unique_ptr<platform::host::SdlHost> host_;
};

// A 640 x 480 frame in which every pixel's colour tells its position.
std::vector<std::uint32_t> PositionFrame();
std::uint32_t PositionColour(int x, int y);

}  // namespace kel::test
