/*
 * Starts a child by fork and exec, follows it by polling waitpid, and ends it together with its
 * process group. Reap() is the one place that collects the exit status, and Running(), WaitExit(),
 * Signal(), KillAll() and Status() all go through it, so they agree on whether the child has
 * ended. RunTool() wraps one Process around a temporary file to capture a command's output.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace kel::test {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);

std::vector<std::string> MergedEnvironment(const EnvVars& extra) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Split at the first '=', so a value may contain more of them: "A=b=c" gives name A and
        // value b=c.
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& [name, value] : extra) {
        if (value.empty()) {
            vars.erase(name);
        } else {
            vars[name] = value;
        }
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : vars) {
        out.push_back(name + "=" + value);
    }
    return out;
}

// The pointers lead into `strings`, which must outlive the result and stay unchanged. The null at
// the end is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

}  // namespace

Process::Process(const Launch& launch) : output_(launch.output) {
    if (launch.argv.empty()) {
        return;
    }
    // Everything the child needs is made before the fork: after it, only calls that are
    // safe in a forked copy of a process.
    std::vector<std::string> args = launch.argv;
    std::vector<std::string> env = MergedEnvironment(launch.env);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const std::string out = launch.output.empty() ? "/dev/null" : launch.output;
    // Taken before the fork for the child to compare with. The death signal covers a parent that
    // dies after prctl; one that died earlier shows as a different getppid().
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ == 0) {
        // Its own group, so that whatever it starts (a message box is a process of its
        // own) goes with it; and it dies with the test.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        if (!launch.dir.empty() && chdir(launch.dir.c_str()) != 0) {
            _exit(127);
        }
        const int in = open("/dev/null", O_RDONLY);
        // Appends, so an existing file keeps its contents and several writers do not overwrite
        // each other.
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || fd < 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(fd, 1);
        if (!launch.keepErrors) {
            dup2(fd, 2);
        }
        // Descriptors 0 to 2 have just been set up, so this is for higher ones. Without clearing
        // close-on-exec, the descriptor would vanish at the exec.
        if (launch.keepFd > 2) {
            const int flags = fcntl(launch.keepFd, F_GETFD);
            if (flags < 0 || fcntl(launch.keepFd, F_SETFD, flags & ~FD_CLOEXEC) != 0) {
                _exit(127);
            }
        }
        execvpe(argv[0], argv.data(), envp.data());
        // Reached only if the exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test, which would otherwise run or be written twice.
        _exit(127);
    }
    if (pid_ > 0) {
        // Also from this side: a signal sent before the child's own call must find the group.
        setpgid(pid_, pid_);
    }
}

Process::~Process() {
    KillAll();
}

bool Process::Reap(bool block) {
    // A child can be waited for once, and its id may be reused afterwards, so the result is
    // remembered and waitpid is not called again.
    if (pid_ <= 0 || ended_) {
        return ended_;
    }
    int status = 0;
    const pid_t got = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (got == pid_) {
        ended_ = true;
        status_ = status;
    }
    return ended_;
}

bool Process::Running() {
    return pid_ > 0 && !Reap(false);
}

std::optional<int> Process::WaitExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Running() comes first, so a limit of 0 still picks up a child that has already ended.
    while (Running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollStep);
    }
    if (!ended_ || !WIFEXITED(status_)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status_);
}

void Process::Signal(int signal) {
    if (Running()) {
        kill(pid_, signal);
    }
}

void Process::KillAll() {
    // Only while the leader is unreaped: its id, and so the group's, is still ours then.
    if (Running()) {
        // The negative id addresses the whole group. SIGKILL cannot be caught, so the blocking
        // Reap that follows does end, and it leaves no zombie.
        kill(-pid_, SIGKILL);
        Reap(true);
    }
}

void Process::Stop(std::chrono::milliseconds grace) {
    Signal(SIGTERM);
    // The result is not needed: KillAll does nothing if the child ended within the grace period.
    WaitExit(grace);
    KillAll();
}

std::string Process::Status() {
    if (pid_ <= 0) {
        return "not started";
    }
    if (Running()) {
        return "running";
    }
    if (WIFEXITED(status_)) {
        return "exit " + std::to_string(WEXITSTATUS(status_));
    }
    return "signal " + std::to_string(WTERMSIG(status_));
}

std::string Process::Output() const {
    if (output_.empty()) {
        return {};
    }
    std::ifstream in(output_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int RunTool(const Launch& launch, std::string* out, std::chrono::milliseconds limit) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path =
        std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/kel-test-tool-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        return -1;
    }
    // mkstemp serves to reserve a unique name; the child opens the file again by its path.
    close(fd);
    Launch tool = launch;
    tool.output = path;
    tool.keepErrors = true;
    int code = -1;
    {
        Process p(tool);
        if (const auto exit = p.WaitExit(limit)) {
            code = *exit;
        }
        if (out != nullptr) {
            *out = p.Output();
        }
    }
    unlink(path.c_str());
    return code;
}

}  // namespace kel::test
