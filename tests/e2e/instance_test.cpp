// One copy at a time: a second start while one plays ends at once, silently; once the
// playing copy is gone, even killed, a new start plays. A start with no display to show on
// fails at once with a message and keeps nothing from the next start.
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "support/demo_fixture.h"

namespace kel::e2e {
namespace {

using namespace std::chrono_literals;

class Instances : public DemoTest {
  protected:
    // Waits for the screen to show the movie moving on.
    void ExpectPlaying() {
        const auto frame = WaitForFrame();
        ASSERT_TRUE(frame.has_value()) << "no frame of the movie on the screen";
        EXPECT_TRUE(WaitForOtherFrame(*frame).has_value()) << "the movie stays at " << *frame;
    }
};

TEST_F(Instances, SecondStartEndsAtOnceWithoutAWindow) {
    MakeMovie();
    Process& first = StartDemo();
    ASSERT_NO_FATAL_FAILURE(ExpectPlaying());
    X().WindowsCreated();  // the first copy's own

    Process& second = StartDemo();
    EXPECT_EQ(second.WaitExit(10s), std::optional<int>(0)) << second.Status();
    EXPECT_EQ(X().WindowsCreated(), std::vector<XWindow>{})
        << "the second start made a window (or a message box)";
    EXPECT_TRUE(first.Running()) << first.Status();
    ExpectPlaying();
}

TEST_F(Instances, AfterTheRunningCopyIsKilledANewStartPlays) {
    MakeMovie();
    Process& first = StartDemo();
    ASSERT_NO_FATAL_FAILURE(ExpectPlaying());
    first.Signal(SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return !first.Running(); }, 5s));
    ASSERT_EQ(first.Status(), "signal 9");
    ASSERT_TRUE(WaitUntil([&] { return !MainWindow().has_value(); }, 5s));

    Process& next = StartDemo();
    ASSERT_NO_FATAL_FAILURE(ExpectPlaying());
    ClickAt(X().Width() / 2, X().Height() / 2);
    EXPECT_EQ(next.WaitExit(10s), std::optional<int>(0)) << next.Status();
}

TEST_F(Instances, WithoutADisplayItSaysSoAndFailsAndTheNextStartPlays) {
    MakeMovie();
    // SDL is left to choose its driver: it falls back to one that draws nowhere.
    const EnvVars noDisplays[] = {
        {{"DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}},
        {{"DISPLAY", std::string(":").append(std::to_string(9000 + getpid() % 900))},
         {"SDL_VIDEODRIVER", ""}},
    };
    for (const EnvVars& env : noDisplays) {
        SCOPED_TRACE(env[0].second.empty() ? "DISPLAY unset" : "DISPLAY " + env[0].second);
        Process& blind = StartDemo(env);
        const std::optional<int> code = blind.WaitExit(10s);
        ASSERT_TRUE(code.has_value()) << "it plays on with nothing to show: " << blind.Status();
        EXPECT_NE(*code, 0);
        EXPECT_NE(blind.Output().find("no display to show the picture on"), std::string::npos)
            << blind.Output();
    }
    Process& next = StartDemo();
    ASSERT_NO_FATAL_FAILURE(ExpectPlaying());
    ClickAt(X().Width() / 2, X().Height() / 2);
    EXPECT_EQ(next.WaitExit(10s), std::optional<int>(0)) << next.Status();
}

}  // namespace
}  // namespace kel::e2e
