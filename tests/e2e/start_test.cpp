// What the player's start runs: nothing but itself. With no session bus in the environment
// and PATH leading to the movie's folder, a "dbus-launch" placed beside the movie must not
// run (the start would otherwise exec it through PATH, as the user).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "support/demo_fixture.h"

namespace kel::e2e {
namespace {

using namespace std::chrono_literals;

class Start : public DemoTest {};

TEST_F(Start, RunsNothingFromTheMovieFolderWithoutASessionBus) {
    MakeMovie();
    const std::string marker = WorkDir() + "/dbus-launch-ran";
    const std::string planted = WorkDir() + "/dbus-launch";
    {
        std::ofstream script(planted);
        script << "#!/bin/sh\ntouch '" << marker << "'\n";
    }
    ASSERT_EQ(chmod(planted.c_str(), 0755), 0);
    Process& demo = StartDemo(
        {{"PATH", ".:/usr/bin:/bin"}, {"DBUS_SESSION_BUS_ADDRESS", ""}, {"XCOMPOSEFILE", ""}});
    ASSERT_TRUE(WaitForFrame().has_value()) << "no frame of the movie on the screen";
    ClickAt(X().Width() / 2, X().Height() / 2);
    EXPECT_EQ(demo.WaitExit(10s), std::optional<int>(0)) << demo.Status();
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the planted dbus-launch ran";
}

}  // namespace
}  // namespace kel::e2e
