// The whole program on a headless machine: start, the display and sound it takes, the
// stop on a released button, the single-instance rule and the start-up failures.
#include <gtest/gtest.h>

#include "com/com.h"
#include "ddraw/ddraw.h"
#include "fault/fault.h"
#include "program_fixture.h"
#include "win32/memory.h"
#include "win32/sync.h"
#include "win32/window.h"

namespace {

using kel::test::ProgramTest;
using platform::host::DisplayMode;
using platform::host::MachineConfig;

// Nothing of a run may outlive it.
void ExpectNothingLeft(platform::host::HeadlessHost& host) {
    EXPECT_EQ(platform::com::LiveObjects(), 0);
    EXPECT_EQ(platform::win32::TotalGlobalLocks(), 0);
    EXPECT_EQ(platform::win32::LiveWindows(), 0);
    // Handles are counted before the instance lock is tried below, so that probe can't show up in
    // the count.
    EXPECT_EQ(platform::win32::OpenKernelHandles(), 0);
    EXPECT_FALSE(host.InExclusiveMode()) << "the user's display mode is back";
    EXPECT_NE(host.TryLockInstance("kel_Demo"), nullptr) << "the single-instance lock is free";
}

class ProgramStart : public ProgramTest {};

TEST_F(ProgramStart, TakesTheScreenAndEndsOnAReleasedButton) {
    auto& host = Host();
    // Times are in microseconds, so the button comes up after 0.3 s. It has to be scheduled before
    // Run, which returns only once the program has ended.
    host.ScheduleMouseUp(300'000, 1);
    EXPECT_EQ(Run(), 0);

    ASSERT_FALSE(host.WindowHistory().empty());
    // The history is read because the window itself no longer exists after Run.
    const auto& first = host.WindowHistory().front();
    EXPECT_EQ(first.title, "kel_Demo");
    // Centring 640 x 480 on a 1024 x 768 desktop gives (1024 - 640) / 2 = 192 and (768 - 480) / 2
    // = 144.
    EXPECT_EQ(first.x, 192);
    EXPECT_EQ(first.y, 144);
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
    EXPECT_TRUE(host.MessageBoxes().empty());
    // A lower bound: one change enters the mode and one restores the desktop, and further ones
    // would not fail the test.
    EXPECT_GE(host.ExclusiveModeChanges(), 2) << "switched, then given back";
    EXPECT_FALSE(host.Window().exists);
    EXPECT_FALSE(platform::win32::DesktopInvalidations().empty()) << "the desktop is repainted";
    ExpectNothingLeft(host);
}

TEST_F(ProgramStart, RightButtonEndsItToo) {
    Host().ScheduleMouseUp(100'000, 3);
    EXPECT_EQ(Run(), 0);
    ExpectNothingLeft(Host());
}

// The expected corner is half the difference between the desktop and the 640 x 480 window. It goes
// negative on a smaller desktop: 600 x 400 gives (600 - 640) / 2 = -20 and (400 - 480) / 2 = -40.
struct PlacementCase {
    int desktopWidth, desktopHeight;
    int left, top;
};

class WindowPlacement : public ProgramTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(WindowPlacement, CentredOnTheDesktop) {
    const PlacementCase c = GetParam();
    MachineConfig config;
    config.desktopWidth = c.desktopWidth;
    config.desktopHeight = c.desktopHeight;
    // The button is scheduled on the host returned here, as that is the machine the program will
    // run on.
    auto& host = Machine(config);
    host.ScheduleMouseUp(50'000);
    EXPECT_EQ(Run(), 0);
    ASSERT_FALSE(host.WindowHistory().empty());
    EXPECT_EQ(host.WindowHistory().front().x, c.left);
    EXPECT_EQ(host.WindowHistory().front().y, c.top);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowPlacement,
                         ::testing::Values(PlacementCase{1024, 768, 192, 144},
                                           PlacementCase{640, 480, 0, 0},
                                           PlacementCase{600, 400, -20, -40}));

// A set of display modes and the depth the program should settle on, which in each case below is
// the deepest one offered.
struct DepthCase {
    std::vector<DisplayMode> modes;
    int expectedDepth;
};

class DisplayDepth : public ProgramTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DisplayDepth, FullScreenAt640x480WithTheChosenDepth) {
    MachineConfig config;
    config.display.modes = GetParam().modes;
    auto& host = Machine(config);
    host.ScheduleMouseUp(50'000);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(host.MessageBoxes().empty());
    // The mode last entered; it has been given back since.
    EXPECT_EQ(host.ExclusiveMode(), (DisplayMode{640, 480, GetParam().expectedDepth}));
    EXPECT_FALSE(host.InExclusiveMode());
}

// Offers each depth at both sizes, in the order given: {16, 24} makes four modes. As the cases
// list depths in rising order, taking the first mode on offer would fail wherever there is more
// than one depth.
std::vector<DisplayMode> Modes(std::initializer_list<int> depths) {
    std::vector<DisplayMode> modes;
    for (int d : depths) {
        modes.push_back({640, 480, d});
        modes.push_back({800, 600, d});
    }
    return modes;
}

INSTANTIATE_TEST_SUITE_P(Machines, DisplayDepth,
                         ::testing::Values(DepthCase{Modes({16, 24, 32}), 32},
                                           DepthCase{Modes({16, 24}), 24},
                                           DepthCase{Modes({16}), 16}));

TEST_F(ProgramStart, ASecondCopyEndsAtOnceAndSilently) {
    MachineConfig busy;
    busy.instanceLocksHeldElsewhere.insert("kel_Demo");
    auto& host = Machine(busy);
    // No button is scheduled, so the program has to end by itself, and it does so with the exit
    // code of a normal run.
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(host.WindowHistory().empty()) << "no window";
    EXPECT_TRUE(host.MessageBoxes().empty());
    EXPECT_EQ(host.ExclusiveModeChanges(), 0) << "the display is untouched";
    EXPECT_EQ(platform::win32::OpenKernelHandles(), 0);
}

TEST_F(ProgramStart, AfterACopyHasEndedANewStartSucceeds) {
    Host().ScheduleMouseUp(20'000);
    EXPECT_EQ(Run(), 0);
    // ProgramTest::SetUp does not run between the two starts, so its reset of the module-wide
    // variables is not repeated for the second one.
    auto& again = Machine({});
    again.ScheduleMouseUp(20'000);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(again.WindowHistory().empty());
    ExpectNothingLeft(again);
}

TEST_F(ProgramStart, WithoutTheMutexItSaysSoAndEnds) {
    platform::fault::Plan("CreateMutexA", 0, 1);
    auto& host = Host();
    Run();
    // Comparing the whole list also fails on a second box or a different text. The exit code of
    // this run is not checked.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"CreateMutex failed"});
    EXPECT_TRUE(host.WindowHistory().empty());
}

TEST_F(ProgramStart, WithoutSoundItSaysSoOnceAndTheDisplayRunsOn) {
    MachineConfig mute;
    mute.audioDevice = false;
    auto& host = Machine(mute);
    host.ScheduleMouseUp(100'000);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"DirectSound initialize failed."});
    // Two changes show that the display was still switched and given back although the sound had
    // failed.
    EXPECT_GE(host.ExclusiveModeChanges(), 2);
    ExpectNothingLeft(host);
}

TEST_F(ProgramStart, WithoutDirectDrawItSaysSoAndEndsCleanlyWithAFailure) {
    platform::fault::Plan("DirectDrawCreate", DDERR_NODIRECTDRAWHW, 1);
    auto& host = Host();
    EXPECT_NE(Run(), 0);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"DirectDraw Initialize failed."});
    // The failure comes before the display is switched, so there is no mode to restore.
    EXPECT_EQ(host.ExclusiveModeChanges(), 0);
    // Counted apart from the total in ExpectNothingLeft, so that a sound object left over is told
    // from a DirectDraw one.
    EXPECT_EQ(platform::com::LiveObjects("dsound"), 0) << "the sound set is closed";
    ExpectNothingLeft(host);
}

}  // namespace
