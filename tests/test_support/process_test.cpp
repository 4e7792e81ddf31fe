/*
 * Checks how child processes are started, stopped and reported on, with small shell scripts as the
 * children. A stop case sends the child's output to a temporary file, waits until the word ready
 * shows up there, and only then calls Stop and looks at the status text. The last test runs short
 * tools to their end.
 */
#include "support/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using kel::test::Launch;
using kel::test::Process;
using namespace std::chrono_literals;

// A file in the temporary folder for a child's output, gone with the object.
class OutputFile {
  public:
    OutputFile() {
        char name[] = "/tmp/kel_process_test_XXXXXX";
        const int fd = mkstemp(name);
        // On failure path_ stays empty, which the test asserts against before launching.
        if (fd >= 0) {
            close(fd);
            path_ = name;
        }
    }
    ~OutputFile() { unlink(path_.c_str()); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Waits (on the real clock, with a generous limit) until the child has said it is ready.
bool SaidReady(const Process& p) {
    for (int i = 0; i < 2000 && p.Output().find("ready") == std::string::npos; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    return p.Output().find("ready") != std::string::npos;
}

struct StopCase {
    const char* name;
    const char* script;
    const char* status;  // after Stop
};

TEST(ProcessTest, StopEndsAProgramWithSigtermAndOneThatIgnoresItWithSigkill) {
    // An ignored signal stays ignored across exec, so sleep inherits the trap; ready is echoed
    // after the trap is set, so Stop cannot come too early.
    const StopCase cases[] = {
        {"acts on SIGTERM", "echo ready; exec sleep 600", "signal 15"},
        {"ignores SIGTERM", "trap '' TERM; echo ready; exec sleep 600", "signal 9"},
        {"already ended", "echo ready", "exit 0"},
    };
    for (const StopCase& c : cases) {
        OutputFile out;
        ASSERT_FALSE(out.Path().empty());
        Launch launch;
        launch.argv = {"sh", "-c", c.script};
        launch.output = out.Path();
        Process p(launch);
        ASSERT_TRUE(SaidReady(p)) << c.name;
        // Without this wait Stop could still reach a live shell, and the status would depend on
        // timing.
        if (std::string(c.status) == "exit 0") {
            ASSERT_EQ(p.WaitExit(60s), 0) << c.name;
        }
        p.Stop(100ms);
        EXPECT_FALSE(p.Running()) << c.name;
        EXPECT_EQ(p.Status(), c.status) << c.name;
    }
}

TEST(ProcessTest, RunToolGivesTheExitCodeAndWhatTheToolWrote) {
    Launch launch;
    launch.argv = {"sh", "-c", "echo \"$KEL_WORD\"; exit 3"};
    launch.env = {{"KEL_WORD", "hello"}};
    std::string out;
    EXPECT_EQ(kel::test::RunTool(launch, &out), 3);
    EXPECT_EQ(out, "hello\n");

    // 127 is also what a shell gives for a command it cannot find.
    launch.argv = {"/nonexistent/kel-no-such-program"};
    EXPECT_EQ(kel::test::RunTool(launch), 127);
}

}  // namespace
