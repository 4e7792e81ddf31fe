// Message boxes on a full-screen display: shown above the program's window although they
// carry its title, and dismissed without a window manager, by key or by close request.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "x_desktop.h"

namespace kel::test {
namespace {

using platform::host::Event;

struct Dismissal {
    bool byKey;  // xdotool's Return sent to the box, else WM_DELETE_WINDOW
    const char* name;
};

void PrintTo(const Dismissal& c, std::ostream* os) {
    *os << c.name;
}

class MessageBoxes : public XDesktop, public ::testing::WithParamInterface<Dismissal> {};

// Waits for a child process; -1 when it is still running at the deadline (it is killed).
int WaitChild(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(20000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(MessageBoxes, ShownAboveTheFullScreenWindowAndDismissed) {
    // The box blocks; it is shown by a child process so that a box that cannot be
    // dismissed fails the test instead of hanging it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ShowWindow(true);
        Host().ShowMessageBox(kTitle, "DirectSound initialize failed.");
        // A close request meant for the box must not reach the main window.
        const auto seen =
            PumpUntil([](const Event& e) { return e.type == Event::Type::kCloseRequest; },
                      std::chrono::milliseconds(300));
        const bool closed = !seen.empty() && seen.back().type == Event::Type::kCloseRequest;
        _exit(closed ? 4 : 0);
    }

    const std::string list =
        std::string(KEL_X_SEND_CLOSE) + " --name '" + kTitle + "' --dialog --list --wait 10";
    std::string box;
    const int found = Run(list, &box);
    if (found != 0) {
        WaitChild(child, std::chrono::seconds(0));
        FAIL() << "no message box appeared";
    }
    box.erase(box.find_last_not_of('\n') + 1);
    const XWindow boxId = std::stoul(box, nullptr, 16);
    EXPECT_TRUE(Look(boxId).viewable);
    const std::vector<XWindow> stack = WindowsTitled(kTitle);
    ASSERT_EQ(stack.size(), 2u) << "the full-screen window and the box";
    EXPECT_EQ(stack.back(), boxId) << "the box is above the full-screen window";

    if (GetParam().byKey) {
        EXPECT_EQ(Run("xdotool key --window " + box + " Return"), 0);
    } else {
        EXPECT_EQ(Run(std::string(KEL_X_SEND_CLOSE) + " --name '" + kTitle + "' --dialog"), 0);
    }
    EXPECT_EQ(WaitChild(child, std::chrono::seconds(10)), 0)
        << "the box returns, and the main window was not asked to close";
}

INSTANTIATE_TEST_SUITE_P(Ways, MessageBoxes,
                         ::testing::Values(Dismissal{true, "return_key"},
                                           Dismissal{false, "close_request"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kel::test
