// The movie as the program plays it: every frame in order and then again, the stop on a
// released button, the close request dropped while playing, a lost primary surface, and
// movies that cannot be played.
#include <gtest/gtest.h>

#include <numeric>

#include "afx/afxwin.h"
#include "com/com.h"
#include "fault/fault.h"
#include "program_fixture.h"
#include "win32/memory.h"
#include "win32/message.h"

namespace {

using kel::test::ProgramTest;
using kel::test::SmallMovie;
using platform::host::Event;

// Host time is in microseconds: 1,000,000 / 25 = 40,000. Frame n of the first pass is due at about
// n periods, and the tests add 15,000 to land an event between two frames rather than on one.
constexpr std::uint64_t kFrameMicros = 40'000;  // 25 frames a second
constexpr int kFrames = 10;

// The end is exclusive: Sequence(0, 3) gives 0, 1, 2. `to` must not be below `from`, as a negative
// difference would become a huge vector size.
std::vector<int> Sequence(int from, int to) {
    std::vector<int> v(static_cast<std::size_t>(to - from));
    std::iota(v.begin(), v.end(), from);
    return v;
}

class Playback : public ProgramTest {};

TEST_F(Playback, ShowsEveryFrameInOrderAndStartsOverUntilAButtonIsReleased) {
    MakeMovie(SmallMovie(kFrames));
    // 800,000 + 200,000 + 15,000 = 1,015,000: two whole passes, then 15 ms after frame 5 of the
    // third is due.
    const std::uint64_t click = 2 * kFrames * kFrameMicros + 5 * kFrameMicros + 15'000;
    Host().ScheduleMouseUp(click);
    EXPECT_EQ(Run(), 0);

    const auto numbers = ShownNumbers();
    ASSERT_GE(numbers.size(), 2u * kFrames);
    std::vector<int> expected = Sequence(0, kFrames);
    const auto again = Sequence(0, kFrames);
    expected.insert(expected.end(), again.begin(), again.end());
    // The third pass is as long as what was shown beyond twenty frames; the assertion above keeps
    // that length from going negative.
    const auto third = Sequence(0, static_cast<int>(numbers.size()) - 2 * kFrames);
    expected.insert(expected.end(), third.begin(), third.end());
    EXPECT_EQ(numbers, expected) << "two whole passes, then the third up to the release";

    // The release is seen by the pump pass after the next frame at the latest; the frame
    // decoded after that pass is not shown.
    int afterClick = 0;
    for (const auto& f : Shown()) {
        afterClick += f.timeMicros > click ? 1 : 0;
    }
    EXPECT_LE(afterClick, 1);
    // The last frame may be at most one period older than the release, so a playback that stalled
    // early fails. Adding on the left avoids an unsigned subtraction that could wrap.
    EXPECT_GE(Shown().back().timeMicros + kFrameMicros, click);
    EXPECT_EQ(platform::com::LiveObjects(), 0);
    EXPECT_EQ(platform::win32::TotalGlobalLocks(), 0);
}

TEST_F(Playback, FramesAreShownOnTime) {
    MakeMovie(SmallMovie(kFrames));
    // The release comes at 535 ms, well into the second pass, so all ten frames of the first are
    // there to be measured.
    Host().ScheduleMouseUp(kFrames * kFrameMicros + 3 * kFrameMicros + 15'000);
    EXPECT_EQ(Run(), 0);
    ASSERT_GE(Shown().size(), static_cast<std::size_t>(kFrames));
    // Within a pass, each frame follows the one before by one frame period.
    for (std::size_t i = 1; i < static_cast<std::size_t>(kFrames); ++i) {
        const auto gap = Shown()[i].timeMicros - Shown()[i - 1].timeMicros;
        EXPECT_NEAR(static_cast<double>(gap), static_cast<double>(kFrameMicros), 1000.0)
            << "frame " << i;
    }
}

TEST_F(Playback, AReleaseBeforeAPlaybackStopsItAfterItsFirstUpdateWithoutAFrame) {
    MakeMovie(SmallMovie(kFrames));
    Host().ScheduleMouseUp(0);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(ShownNumbers().empty());
}

TEST_F(Playback, ACloseRequestWhilePlayingIsDropped) {
    MakeMovie(SmallMovie(kFrames));
    // 135 ms, between frame 3 (120 ms) and frame 4 (160 ms); the button release that really ends
    // the run follows at 575 ms.
    const std::uint64_t close = 3 * kFrameMicros + 15'000;
    Host().ScheduleClose(close);
    Host().ScheduleMouseUp(kFrames * kFrameMicros + 4 * kFrameMicros + 15'000);
    EXPECT_EQ(Run(), 0);
    ASSERT_FALSE(Shown().empty());
    EXPECT_GT(Shown().back().timeMicros, close + 5 * kFrameMicros) << "played on";
    EXPECT_GT(ShownNumbers().size(), static_cast<std::size_t>(kFrames));
}

TEST_F(Playback, ALostPrimarySurfaceCostsOneFrameAndIsRestored) {
    MakeMovie(SmallMovie(kFrames));
    Event lost;
    lost.type = Event::Type::kFocusLost;
    Event back;
    back.type = Event::Type::kFocusGained;
    // The focus goes at 175 ms and is back at 176 ms, both between frame 4 (160 ms) and frame 5
    // (200 ms), so frame 5 is the first to be drawn after the loss.
    Host().ScheduleEvent(4 * kFrameMicros + 15'000, lost);
    Host().ScheduleEvent(4 * kFrameMicros + 16'000, back);
    // 395 ms is just before a second pass could begin at 400 ms, so one sequence is enough to
    // compare with.
    Host().ScheduleMouseUp(kFrames * kFrameMicros - 5'000);
    EXPECT_EQ(Run(), 0);

    const auto numbers = ShownNumbers();
    std::vector<int> expected = Sequence(0, kFrames);
    expected.erase(expected.begin() + 5);
    // How many of the last frames get out before the release is left open; only the order and the
    // gap at 5 are compared.
    expected.resize(numbers.size());
    EXPECT_EQ(numbers, expected) << "frame 5 met the lost surface";
    EXPECT_GE(platform::fault::Calls("Restore"), 1);
}

TEST_F(Playback, AQuitTakenByAPumpPassIsPostedAgainAndPlaybackGoesOn) {
    MakeMovie(SmallMovie(kFrames));
    int shown = 0;
    // The quit is posted from inside the third present, while the movie is playing, so a pump pass
    // of the playback takes it before the main loop can.
    Host().OnPresent([&](const platform::host::PresentedFrame&, const std::uint32_t*, int) {
        if (++shown == 3) {
            ::PostQuitMessage(0);
        }
    });
    // No button release is scheduled here, so the quit that was posted again is what ends the
    // loop.
    EXPECT_EQ(AfxWinMain(), 0) << "the loop ends on the quit message once the movie has ended";
    EXPECT_GE(shown, kFrames) << "the playback went on after the quit was taken";
    // The program ended on a quit nobody closed the window for: close it as the user would.
    ASSERT_NE(AfxGetMainWnd(), nullptr);
    AfxGetMainWnd()->SendMessage(WM_CLOSE);
    EXPECT_EQ(platform::com::LiveObjects(), 0);
}

struct BadMovie {
    const char* name;
    std::string bytes;
};

class UnplayableMovie : public ProgramTest, public ::testing::WithParamInterface<BadMovie> {};

TEST_P(UnplayableMovie, LeavesTheScreenBlankKeepsTryingAndAReleaseEndsIt) {
    if (GetParam().bytes != "<none>") {
        WriteFile("kel_demo.avi", GetParam().bytes);
    }
    Host().ScheduleMouseUp(200'000);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(ShownNumbers().empty());
    EXPECT_EQ(platform::com::LiveObjects(), 0);
}

// The two RIFF entries give their lengths, 12 and 16, because their size fields hold zero bytes at
// which a string built from the bare literal would end.
INSTANTIATE_TEST_SUITE_P(
    Files, UnplayableMovie,
    ::testing::Values(BadMovie{"missing", "<none>"}, BadMovie{"empty", ""},
                      BadMovie{"riff_header_only", std::string("RIFF\x04\0\0\0AVI ", 12)},
                      BadMovie{"playlist", "#EXTM3U\n/etc/passwd\n"},
                      BadMovie{"concat", "ffconcat version 1.0\nfile '/etc/hostname'\n"},
                      BadMovie{"wave", std::string("RIFF\x24\0\0\0WAVEfmt ", 16)}),
    [](const ::testing::TestParamInfo<BadMovie>& info) { return std::string(info.param.name); });

}  // namespace
