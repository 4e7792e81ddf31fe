// The movie on the screen: where the picture goes, what it shows, and how it moves on.
#include <algorithm>
#include <chrono>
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
            3s))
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

class Playback : public DemoTest {};

// A one-second movie watched for several of its runs: every look at the screen finds a
// whole frame (no blank or torn picture, also where the movie starts over), the frames go
// up one run after another, never further between two looks than the time between them
// allows, and a run lasts about as long as the movie.
TEST_F(Playback, PlaysTheMovieInOrderAgainAndAgain) {
    auto movie = SmallMovie();
    movie.frames = 25;
    MakeMovie(movie);
    const auto frameTime = 40ms;
    Process& demo = StartDemo();
    ASSERT_TRUE(WaitForFrame().has_value()) << "no frame of the movie on the screen";

    struct Reading {
        Clock::time_point before;  // the screen was read between these two
        Clock::time_point after;
        std::optional<int> frame;
    };
    std::vector<Reading> readings;
    const auto until = Clock::now() + 3500ms;
    while (Clock::now() < until) {
        const auto before = Clock::now();
        const auto frame = FrameOnScreen();
        readings.push_back({before, Clock::now(), frame});
    }
    ASSERT_TRUE(demo.Running());

    std::ostringstream seen;
    std::vector<Clock::time_point> restarts;
    int unreadable = 0;
    int backwards = 0;
    int skips = 0;
    const Reading* previous = nullptr;
    for (const Reading& r : readings) {
        seen << ' ' << (r.frame ? std::to_string(*r.frame) : "?");
        if (!r.frame) {
            ++unreadable;
            continue;
        }
        if (previous != nullptr && *r.frame < *previous->frame) {
            // A new run starts from the top of the movie after reaching its end.
            if (*previous->frame >= movie.frames - 3 && *r.frame <= 2) {
                restarts.push_back(r.before);
            } else {
                ++backwards;
            }
        } else if (previous != nullptr) {
            const auto most = (r.after - previous->before) / frameTime + 1;
            if (*r.frame - *previous->frame > most) {
                ++skips;
            }
        }
        previous = &r;
    }
    EXPECT_EQ(unreadable, 0) << "frames seen:" << seen.str();
    EXPECT_EQ(backwards, 0) << "frames seen:" << seen.str();
    EXPECT_EQ(skips, 0) << "frames seen:" << seen.str();
    ASSERT_GE(restarts.size(), 2u) << "frames seen:" << seen.str();
    // Wide bounds: a clock at a wrong rate is far off, a busy machine only a little.
    for (std::size_t i = 1; i < restarts.size(); ++i) {
        const auto run = restarts[i] - restarts[i - 1];
        EXPECT_GT(run, 750ms) << "frames seen:" << seen.str();
        EXPECT_LT(run, 2000ms) << "frames seen:" << seen.str();
    }
}

// Without the movie the player still takes the screen, shows nothing but black and keeps
// trying; a click still ends it.
TEST_F(Playback, WithoutTheMovieTheScreenStaysBlackUntilAClick) {
    Process& demo = StartDemo();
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

}  // namespace
}  // namespace kel::e2e
