/*
 * Starts real X servers and checks them from outside (xprop, the process table) and through their
 * own connection (pixels, windows). The tests skip when no server can be started.
 */
#include "support/x_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include <memory>
#include <string>

namespace {

using kel::test::Launch;
using kel::test::XServer;

// Whether a display answers, as another client would find it.
bool Answers(const std::string& display) {
    Launch probe;
    probe.argv = {"xprop", "-root", "-display", display};
    return kel::test::RunTool(probe) == 0;
}

TEST(XServerTest, AnswersOnceStartedAndItsProcessIsGoneWithTheObject) {
    // Held by pointer so that reset() can end the server while the test still has its pid to
    // check.
    auto server = std::make_unique<XServer>(320, 200);
    if (!server->Running()) {
        GTEST_SKIP() << "no X server could be started: " << server->Problem();
    }
    EXPECT_TRUE(Answers(server->DisplayName()));
    server->SetRootColour(0x336699);
    const kel::test::Shot shot = server->Screenshot();
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    // The bottom right pixel: the colour has to reach the far corner.
    EXPECT_EQ(shot.At(319, 199), 0x336699u);

    const kel::test::XWindow cover = server->OpenCoveringWindow();
    const kel::test::WindowLook look = server->Look(cover);
    EXPECT_TRUE(look.viewable);
    EXPECT_EQ(look.width, 320);
    server->CloseWindow(cover);
    EXPECT_FALSE(server->Look(cover).exists);

    const pid_t pid = server->ServerPid();
    server.reset();
    // Signal 0 only asks whether the pid exists; a child not yet waited for would still be found,
    // so ESRCH needs the reaping too.
    EXPECT_EQ(kill(pid, 0), -1) << "the server process is gone, and reaped";
    EXPECT_EQ(errno, ESRCH);
}

TEST(XServerTest, ServersSideBySideGetDisplaysOfTheirOwn) {
    XServer a(64, 48);
    XServer b(64, 48);
    if (!a.Running() || !b.Running()) {
        GTEST_SKIP() << "no X server could be started: " << a.Problem() << b.Problem();
    }
    EXPECT_NE(a.DisplayName(), b.DisplayName());
}

}  // namespace
