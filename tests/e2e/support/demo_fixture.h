// The real player on a private X screen: each test gets its own Xvfb (skipped only when
// none can be started), a working folder holding its movie, a private runtime folder (the
// player's single-instance lock lives there, so tests never see each other's copies) and
// SDL's disk audio driver, so that no sound card is needed and the sound can be read back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "movie/movie_writer.h"
#include "support/movie_screen.h"
#include "support/process.h"
#include "support/x_server.h"

namespace kel::e2e {

// The shared child-process helper, under the names used here.
using kel::test::EnvVars;
using kel::test::Launch;
using kel::test::Process;
using kel::test::RunTool;

inline constexpr const char* kWindowTitle = "kel_Demo";
// The desktop's colour: no picture of a test movie and no black bar has it.
inline constexpr std::uint32_t kDesktopColour = 0xFF00FF;

struct ScreenLayout {
    int width = 1024;
    int height = 768;
    Rect viewport{0, 0, 1024, 768};  // where the 640 x 480 picture must land
};

// Small and uncompressed, so that the colours on the screen are exactly the movie's.
kel::movie::MovieOptions SmallMovie();

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    virtual ScreenLayout Layout() const { return {}; }

    XServer& X() { return *x_; }
    const std::string& WorkDir() const { return work_; }
    MovieLook Look() const { return {movie_.width, movie_.height, Layout().viewport}; }

    // Writes the working folder's kel_demo.avi.
    void MakeMovie(const kel::movie::MovieOptions& options = SmallMovie());
    // Starts the player (`program`: another copy of it) in the working folder. `env` comes
    // on top of what every start gets (the display, the runtime folder, disk audio into
    // AudioFile(n) for the n-th start, counted from 0).
    Process& StartDemo(const EnvVars& env = {}, const std::string& program = KEL_DEMO_PROGRAM);
    std::string AudioFile(int start) const;
    // Runs a helper or xdotool on this screen: its exit code (-1: did not end in time).
    int Tool(const std::vector<std::string>& argv, std::string* out = nullptr);
    // xdotool's click of a button, with the pointer first moved to (x, y).
    void ClickAt(int x, int y, int button = 1);

    // Polls `condition` every few milliseconds; whether it came true within `limit`.
    static bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
    // The player's main window, when it is on the screen.
    std::optional<TopWindow> MainWindow();
    // The frame the screen shows now, if any.
    std::optional<int> FrameOnScreen();
    // Waits for the screen to show a frame: the first one read.
    std::optional<int> WaitForFrame(std::chrono::milliseconds limit = kStartLimit);
    // Waits for the screen to show a frame other than `frame`.
    std::optional<int> WaitForOtherFrame(
        int frame, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // Start-up of the player under the sanitizers on a busy machine takes a few seconds.
    static constexpr std::chrono::milliseconds kStartLimit{15000};

  private:
    std::unique_ptr<XServer> x_;
    std::string work_;
    std::string runtime_;
    kel::movie::MovieOptions movie_ = SmallMovie();
    std::vector<std::unique_ptr<Process>> demos_;
};

}  // namespace kel::e2e
