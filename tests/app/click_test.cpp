// A released button ends the program soon whatever the movie does: frames far apart, a
// frame held long, or a read of the movie that does not return.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "amstream/stream_reader.h"
#include "fault/fault.h"
#include "program_fixture.h"

namespace {

using kel::test::ProgramTest;
using kel::test::SmallMovie;

constexpr std::uint64_t kClickToEndMicros = 150'000;

// Readers left behind end once their read returns; waits (in real time) until they have.
void ExpectLeftBehindToEnd() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (platform::amstream::StreamReader::LeftBehind() > 0 &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(platform::amstream::StreamReader::LeftBehind(), 0);
}

struct ClickCase {
    const char* name;
    const char* fps;
    int frames;
    int holdAt;
    int holdFrames;
    std::uint64_t clickAt;
};

void PrintTo(const ClickCase& c, std::ostream* os) {
    *os << c.name;
}

const ClickCase kClicks[] = {
    // Between the second frame (10 s) and the third (20 s).
    {"OneFrameInTenSeconds", "0.1", 3, -1, 0, 15'000'000},
    {"OneFrameASecond", "1", 4, -1, 0, 2'500'000},
    // Frame 3 (at 120 ms) stays until 2.16 s.
    {"AFrameHeldForTwoSeconds", "25", 10, 3, 50, 1'120'000},
    {"TwentyFiveFramesASecond", "25", 50, -1, 0, 1'015'000},
    // Each update waits about a frame: early and late in frame 15's time (1 s to 1.067 s).
    {"FifteenFramesASecondEarlyInAFrame", "15", 30, -1, 0, 1'003'000},
    {"FifteenFramesASecondLateInAFrame", "15", 30, -1, 0, 1'060'000},
};

class Click : public ProgramTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(Click, EndsTheProgramWithin150Milliseconds) {
    const ClickCase& c = GetParam();
    kel::movie::MovieOptions options = SmallMovie(c.frames);
    options.frameRate = c.fps;
    options.holdAt = c.holdAt;
    options.holdFrames = c.holdFrames;
    options.sampleRate = 8000;
    MakeMovie(options);
    Host().ScheduleMouseUp(c.clickAt);
    EXPECT_EQ(Run(), 0);
    EXPECT_LE(Host().NowMicros(), c.clickAt + kClickToEndMicros);
    EXPECT_GE(ShownNumbers().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Movies, Click, ::testing::ValuesIn(kClicks),
                         [](const auto& info) { return std::string(info.param.name); });

class StuckRead : public ProgramTest {};

TEST_F(StuckRead, MidMovieTheClickStillEndsTheProgramWithin150Milliseconds) {
    MakeMovie(SmallMovie(100));
    onShown_ = [](const kel::test::ShownFrame& f) {
        if (f.number == 5) {
            platform::fault::Hold("ReadMovieFile");
        }
    };
    const std::uint64_t click = 2'000'000;
    Host().ScheduleMouseUp(click);
    EXPECT_EQ(Run(), 0);
    EXPECT_LE(Host().NowMicros(), click + kClickToEndMicros);
    ASSERT_FALSE(ShownNumbers().empty());
    EXPECT_LT(ShownNumbers().back(), 30) << "the picture stopped where the reading did";
    // The picture stays on the screen while the reader hangs: the same picture blitted again
    // is not shown again, and nothing blank replaces it.
    EXPECT_GE(Shown().back().number, 5);
    EXPECT_EQ(platform::fault::Held("ReadMovieFile"), 1);
    platform::fault::Unhold("ReadMovieFile");
    ExpectLeftBehindToEnd();
}

TEST_F(StuckRead, AtTheOpenTheClickStillEndsTheProgramWithin150Milliseconds) {
    MakeMovie(SmallMovie(10));
    platform::fault::Hold("ReadMovieFile");
    const std::uint64_t click = 100'000;
    Host().ScheduleMouseUp(click);
    EXPECT_EQ(Run(), 0);
    EXPECT_LE(Host().NowMicros(), click + kClickToEndMicros);
    EXPECT_TRUE(ShownNumbers().empty());
    platform::fault::Unhold("ReadMovieFile");
    ExpectLeftBehindToEnd();
}

}  // namespace
