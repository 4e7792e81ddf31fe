// Whether the host has a display at all: SDL's drivers that draw nowhere count only when the
// user asked for one, and the environment is made safe before SDL starts.
#include <cstdlib>
#include <string>

#include "x_desktop.h"

namespace kel::test {
namespace {

using platform::host::SdlHost;

struct DriverCase {
    const char* name;
    const char* asked;  // SDL_VIDEODRIVER; empty: SDL chooses
    bool display;
};

void PrintTo(const DriverCase& c, std::ostream* os) {
    *os << c.name;
}

class WithoutX : public ::testing::TestWithParam<DriverCase> {};

TEST_P(WithoutX, OnlyADriverTheUserAskedForCountsAsADisplay) {
    const DriverCase c = GetParam();
    ScopedEnv display("DISPLAY", "");
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    ScopedEnv driver("SDL_VIDEODRIVER", c.asked);
    SdlHost host;
    EXPECT_EQ(!host.Capabilities().modes.empty(), c.display);
    EXPECT_EQ(host.EnterExclusiveMode({640, 480, 32}), c.display);
}

INSTANTIATE_TEST_SUITE_P(Drivers, WithoutX,
                         ::testing::Values(DriverCase{"chosen_by_sdl", "", false},
                                           DriverCase{"offscreen_asked_for", "offscreen", true},
                                           DriverCase{"dummy_asked_for", "dummy", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartEnvironment, NoSessionBusIsLaunchedAndNoComposeTableRead) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XCOMPOSEFILE");
    { SdlHost host; }
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
    EXPECT_STREQ(std::getenv("XCOMPOSEFILE"), "/dev/null");

    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1/bus");
    ScopedEnv compose("XCOMPOSEFILE", "/home/me/.XCompose");
    { SdlHost host; }
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/run/user/1/bus")
        << "a session's own bus is kept";
    EXPECT_STREQ(std::getenv("XCOMPOSEFILE"), "/home/me/.XCompose");
}

}  // namespace
}  // namespace kel::test
