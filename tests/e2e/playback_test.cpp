// The movie on the screen: where the picture goes, what it shows, and how it moves on.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>

#include "support/demo_fixture.h"

namespace kel::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct ScreenCase {
    const char* name;
    ScreenLayout layout;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

class Picture : public DemoTest, public ::testing::WithParamInterface<ScreenCase> {
  protected:
    ScreenLayout Layout() const override { return GetParam().layout; }
};

// The window takes the whole screen; the 320 x 240 movie is stretched to the 640 x 480
// picture, which is scaled to the largest 4:3 area in the middle of the screen, black
// around it. Compared pixel for pixel with the frame whose number the screen shows.
TEST_P(Picture, ShowsEachFrameScaledToTheScreenWithBlackBars) {
    MakeMovie();
    Process& demo = StartDemo();
    const auto first = WaitForFrame();
    ASSERT_TRUE(first.has_value()) << "no frame of the movie on the screen";
    const auto window = MainWindow();
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->geometry, (Rect{0, 0, X().Width(), X().Height()}));

    // Two more frames after the first, each the whole picture as it should be.
    int previous = *first;
    for (int i = 0; i < 2; ++i) {
        Shot shot;
        std::optional<int> frame;
        ASSERT_TRUE(WaitUntil(
            [&] {
                shot = X().Screenshot();
                frame = ReadFrame(shot, Look());
                return frame.has_value() && *frame != previous;
            },
            10s))
            << "the screen stays at frame " << previous;
        const Difference d = CompareWithFrame(shot, Look(), *frame, 0x000000);
        EXPECT_EQ(d.pixels, 0) << "frame " << *frame << ": " << d.first;
        previous = *frame;
    }
    EXPECT_TRUE(demo.Running());
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Picture,
    ::testing::Values(ScreenCase{"same_aspect_1024x768", {1024, 768, {0, 0, 1024, 768}}},
                      ScreenCase{"wide_1280x720", {1280, 720, {160, 0, 960, 720}}},
                      ScreenCase{"wide_1920x1080", {1920, 1080, {240, 0, 1440, 1080}}},
                      ScreenCase{"tall_800x1000", {800, 1000, {0, 200, 800, 600}}}),
    [](const auto& info) { return std::string(info.param.name); });

class Playback : public DemoTest {
  protected:
    // The player's window stays black for a while and a click then ends it.
    void StaysBlackUntilAClick(Process& demo) {
        const auto allBlack = [&] {
            const Shot shot = X().Screenshot();
            return !shot.pixels.empty() && std::all_of(shot.pixels.begin(), shot.pixels.end(),
                                                       [](std::uint32_t p) { return p == 0; });
        };
        ASSERT_TRUE(WaitUntil([&] { return MainWindow().has_value() && allBlack(); }, kStartLimit))
            << "the player's black screen did not appear";
        const auto since = Clock::now();
        while (Clock::now() - since < 1500ms) {
            ASSERT_TRUE(allBlack()) << "something other than black on the screen";
            ASSERT_TRUE(demo.Running());
        }
        ClickAt(X().Width() / 2, X().Height() / 2);
        EXPECT_EQ(demo.WaitExit(10s), std::optional<int>(0)) << demo.Status();
    }
};

// A one-second movie watched for several of its runs. What the player guarantees however
// busy the machine is: every look at the screen finds a whole frame (no blank or torn
// picture, also where the movie starts over); within a run the frames only go up; each new
// run starts again from frame 0; a frame is passed over only when it is late, so no frame is
// ever on the screen before its time; and the picture keeps changing. How smoothly it plays
// on an idle machine is a benchmark's figure (scripts/bench.sh pacing), not this test's.
TEST_F(Playback, PlaysTheMovieInOrderAgainAndAgain) {
    auto movie = SmallMovie();
    movie.frames = 25;
    MakeMovie(movie);
    const auto frameTime = 40ms;
    // How far the stream clock may run ahead of the wall clock: the sound device reports its
    // position a buffer at a time.
    const auto aheadAllowed = 3 * frameTime;
    const auto started = Clock::now();
    Process& demo = StartDemo();
    ASSERT_TRUE(WaitForFrame().has_value()) << "no frame of the movie on the screen";

    struct Reading {
        Clock::time_point before;  // the screen was read between these two
        Clock::time_point after;
        std::optional<int> frame;
    };
    std::ostringstream seen;
    int unreadable = 0;
    int backwards = 0;
    int early = 0;
    int restarts = 0;
    std::optional<Reading> previous;
    // The earliest the run on the screen can have started: the first run after the start of
    // the program, each later one after the last look that still saw the run before it.
    Clock::time_point runStart = started;
    const auto until = Clock::now() + 60s;
    while (restarts < 3 && Clock::now() < until) {
        Reading r;
        r.before = Clock::now();
        r.frame = FrameOnScreen();
        r.after = Clock::now();
        seen << ' ' << (r.frame ? std::to_string(*r.frame) : "?");
        if (!r.frame) {
            ++unreadable;
            continue;
        }
        if (previous && *r.frame < *previous->frame) {
            // Only a new run goes back, and it starts from frame 0: since the last look it
            // cannot have come further than the time allows.
            runStart = previous->before;
            ++restarts;
            if (*r.frame * frameTime > r.after - runStart + aheadAllowed) {
                ++backwards;
                seen << "(back)";
            }
        } else if (*r.frame * frameTime > r.after - runStart + aheadAllowed) {
            ++early;
            seen << "(early)";
        }
        previous = r;
    }
    ASSERT_TRUE(demo.Running());
    EXPECT_EQ(unreadable, 0) << "frames seen:" << seen.str();
    EXPECT_EQ(backwards, 0) << "frames seen:" << seen.str();
    EXPECT_EQ(early, 0) << "frames seen:" << seen.str();
    EXPECT_EQ(restarts, 3) << "the movie did not start over three times; frames seen:"
                           << seen.str();
}

// Without the movie the player still takes the screen, shows nothing but black and keeps
// trying; a click still ends it.
TEST_F(Playback, WithoutTheMovieTheScreenStaysBlackUntilAClick) {
    StaysBlackUntilAClick(StartDemo());
}

// A copy of the player without its streaming module beside it: the movie cannot play, the
// player says why once and otherwise behaves as without a movie.
TEST_F(Playback, WithoutItsStreamingModuleThePlayerSaysSoAndStaysBlackUntilAClick) {
    MakeMovie();
    const std::string copy = WorkDir() + "/kel_demo";
    std::filesystem::copy_file(KEL_DEMO_PROGRAM, copy);
    Process& demo = StartDemo({}, copy);
    StaysBlackUntilAClick(demo);
    const std::string said = demo.Output();
    const auto first = said.find("cannot load a server module");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("cannot load a server module", first + 1), std::string::npos) << said;
}

}  // namespace
}  // namespace kel::e2e
