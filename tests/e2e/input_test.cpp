// The user's side: the pointer over the player, a click that ends it, a close request that
// does not, and the screen given back.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "support/demo_fixture.h"

namespace kel::e2e {
namespace {

using namespace std::chrono_literals;

// What x_cursor_check says of the cursor the server shows now.
enum class Cursor { kBlank, kVisible, kUnreadable };

class Input : public DemoTest {
  protected:
    // XFixes hands out the image of the cursor the server would draw at the pointer (the
    // cursor of the window under it): Xvfb draws no cursor into its screen, so screenshots
    // never show it, and this is as close as a test gets to what a user would see.
    // Whether the image would really be put on a monitor is out of reach.
    Cursor CursorNow() {
        const int blank = Tool({KEL_X_CURSOR_CHECK, "--expect-blank"});
        if (blank == 0) {
            return Cursor::kBlank;
        }
        return blank == 1 ? Cursor::kVisible : Cursor::kUnreadable;
    }

    bool DesktopAsBefore() {
        const Shot shot = X().Screenshot();
        return !shot.pixels.empty() &&
               std::all_of(shot.pixels.begin(), shot.pixels.end(),
                           [](std::uint32_t p) { return p == kDesktopColour; });
    }
};

class ButtonRelease : public Input, public ::testing::WithParamInterface<int> {};

// A click anywhere on the player ends it at once with exit code 0, and leaves the screen
// as it was before the start: no window of the player, the desktop's own picture, the
// ordinary cursor; and it has written nothing into its folder.
TEST_P(ButtonRelease, EndsThePlayerAndGivesTheScreenBack) {
    ASSERT_TRUE(DesktopAsBefore());
    ASSERT_TRUE(X().TopWindows().empty());
    ASSERT_EQ(CursorNow(), Cursor::kVisible) << "the desktop's cursor must be seen first";

    MakeMovie();
    Process& demo = StartDemo();
    ASSERT_TRUE(WaitForFrame().has_value()) << "no frame of the movie on the screen";

    ClickAt(X().Width() / 3, X().Height() / 3, GetParam());
    EXPECT_TRUE(WaitUntil([&] { return !MainWindow().has_value(); }, 10s))
        << "the player's window is still there after the click";
    EXPECT_EQ(demo.WaitExit(10s), std::optional<int>(0)) << demo.Status();

    EXPECT_TRUE(X().TopWindows().empty()) << "a window of the player is left";
    EXPECT_TRUE(DesktopAsBefore()) << "the desktop's picture is not back";
    EXPECT_EQ(CursorNow(), Cursor::kVisible);

    // The player writes no file: its folder holds what the test put there and the test's
    // own records of the run (the player's output and the disk driver's sound).
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(WorkDir())) {
        files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(files,
              (std::set<std::string>{"kel_demo.avi", "runtime", "demo-0.log", "audio-0.raw"}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonRelease, ::testing::Values(1, 3), [](const auto& info) {
    return info.param == 1 ? std::string("left") : std::string("right");
});

class WideInput : public Input {
  protected:
    ScreenLayout Layout() const override { return {1280, 720, {160, 0, 960, 720}}; }
};

// The cursor is blank wherever the pointer is on the player's window: over the picture
// and over the black bars beside it, before and after the pointer moves.
TEST_F(WideInput, CursorIsBlankOverThePlayer) {
    MakeMovie();
    X().MovePointer(640, 360);
    ASSERT_EQ(CursorNow(), Cursor::kVisible) << "the desktop's cursor must be seen first";
    Process& demo = StartDemo();
    ASSERT_TRUE(WaitForFrame().has_value()) << "no frame of the movie on the screen";

    const struct {
        int x;
        int y;
        const char* where;
    } places[] = {{640, 360, "the middle of the picture"},
                  {170, 10, "the picture's top left corner"},
                  {40, 600, "the left bar"},
                  {1270, 20, "the right bar"}};
    for (const auto& p : places) {
        X().MovePointer(p.x, p.y);
        EXPECT_TRUE(WaitUntil([&] { return CursorNow() == Cursor::kBlank; }, 10s))
            << "the cursor is not blank over " << p.where;
    }
    EXPECT_TRUE(demo.Running());
}

// Without a window manager a close request is the WM_DELETE_WINDOW message. During
// playback the player drops it: the movie goes on, and a click still ends the player.
TEST_F(Input, CloseRequestDuringPlaybackIsIgnored) {
    MakeMovie();
    Process& demo = StartDemo();
    ASSERT_TRUE(WaitForFrame().has_value()) << "no frame of the movie on the screen";

    ASSERT_EQ(Tool({KEL_X_SEND_CLOSE, "--name", kWindowTitle}), 0)
        << "the player's window does not take close requests";
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(demo.Running()) << demo.Status();
    EXPECT_TRUE(MainWindow().has_value());
    const auto now = WaitForFrame();
    ASSERT_TRUE(now.has_value()) << "no frame on the screen after the close request";
    EXPECT_TRUE(WaitForOtherFrame(*now).has_value()) << "the movie stopped at frame " << *now;

    ClickAt(X().Width() / 2, X().Height() / 2);
    EXPECT_EQ(demo.WaitExit(10s), std::optional<int>(0)) << demo.Status();
}

}  // namespace
}  // namespace kel::e2e
