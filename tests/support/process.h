// A child process of a test (a program under test, a tool, an X server): started in a folder
// of its choosing with an environment of its own, killed with its whole process group if it
// is still running when the object goes, and killed by the kernel if the test itself dies
// first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kel::test {

using EnvVars = std::vector<std::pair<std::string, std::string>>;

struct Launch {
    std::vector<std::string> argv;
    std::string dir;          // working directory; empty: the test's own
    EnvVars env;              // set on top of the test's environment (an empty value unsets)
    std::string output;       // file for standard output (and error); empty: /dev/null
    bool keepErrors = false;  // standard error stays the test's own
    int keepFd = -1;          // a descriptor of the test's that the child keeps, as the same number
};

class Process {
  public:
    // Running() is false when the program could not be started.
    explicit Process(const Launch& launch);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running();
    // The exit code once the process has ended by itself within `limit`; nothing when it
    // is still running then or was ended by a signal (see Status()).
    std::optional<int> WaitExit(std::chrono::milliseconds limit);
    // Sends a signal to the process alone.
    void Signal(int signal);
    // SIGKILL to the process group, then waits for it.
    void KillAll();
    // SIGTERM to the process, and SIGKILL to its group if it has not ended after `grace`.
    void Stop(std::chrono::milliseconds grace);
    // "running", "exit 0", "signal 9", ...
    std::string Status();
    // What it wrote, when its output went to a file.
    std::string Output() const;

  private:
    bool Reap(bool block);

    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::string output_;
};

// Runs a short command to its end: its exit code, or -1 when it did not end within
// `limit` (it is killed) or could not be run. Its standard output goes to `out`.
int RunTool(const Launch& launch, std::string* out = nullptr,
            std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace kel::test
