// The single-instance lock: exclusive across processes, released by the kernel however
// the holder ends, kept in a private per-user place.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/sdl/instance_lock.h"
#include "host/sdl/sdl_host.h"
#include "x_desktop.h"

namespace kel::test {
namespace {

namespace fs = std::filesystem;
using platform::host::SdlHost;

// A fresh directory of the test's own, gone afterwards.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/kel-lock-test-XXXXXX";
        // mkdtemp fills in the X characters in place, so the pattern has to be a writable array,
        // and it creates the directory with mode 0700. The lock tests start from that private
        // mode, and one of them loosens it on purpose.
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path_); }
    const std::string& Path() const { return path_; }
    // Lists only the direct entries, directories included, without descending. A subdirectory
    // therefore counts as one name however many files it holds.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

  private:
    std::string path_;
};

// Takes `name` in a child process, which then waits to be killed.
pid_t HoldInChild(const std::string& name) {
    // The pipe lets the parent wait for the child's attempt: one byte, 'y' or 'n', arrives only
    // after TryLockInstance has returned.
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        SdlHost host;
        auto lock = host.TryLockInstance(name);
        const char held = lock != nullptr ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1) {
            _exit(1);
        }
        // The loop never leaves this scope, so the destructors of the lock and the host do not run
        // and only a signal ends the child.
        for (;;) {
            pause();
        }
    }
    // With the parent's write end closed, a child that dies silently gives end of file instead of
    // a read that blocks forever. The same holds when fork failed, as no writer is left then.
    close(ready[1]);
    char held = 0;
    const bool ok = read(ready[0], &held, 1) == 1 && held == 'y';
    close(ready[0]);
    // The test on pid matters after a failed fork: kill with -1 would signal every process the
    // user may signal.
    if (!ok && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// The process id keeps test runs side by side from contending for one lock, which counts most
// where the lock lands in the shared fallback directory.
std::string UniqueName(const char* what) {
    return std::string("kel_Demo-test-") + what + "-" + std::to_string(getpid());
}

TEST(InstanceLock, HeldByAnotherProcessUntilItIsKilled) {
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path());
    const std::string name = UniqueName("kill");
    const pid_t holder = HoldInChild(name);
    ASSERT_GT(holder, 0) << "the child could not take the free lock";

    SdlHost host;
    EXPECT_EQ(host.TryLockInstance(name), nullptr) << "a second process must be refused";
    EXPECT_NE(host.TryLockInstance(name + "-other"), nullptr) << "another name is free";

    kill(holder, SIGKILL);  // no clean-up of any kind runs in the holder
    // Reaping the holder proves it has ended and its descriptors are closed. Without the wait, the
    // next attempt could come while the lock is still held.
    waitpid(holder, nullptr, 0);
    auto lock = host.TryLockInstance(name);
    EXPECT_NE(lock, nullptr) << "the kernel releases the lock of a killed process";
}

TEST(InstanceLock, ReleasedWhenTheLockObjectGoes) {
    TempDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path());
    SdlHost host;
    const std::string name = UniqueName("release");
    auto first = host.TryLockInstance(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(host.TryLockInstance(name), nullptr) << "held even within the same process";
    first.reset();
    EXPECT_NE(host.TryLockInstance(name), nullptr);
    // No lock is held any more at this point, since the last one was a temporary, yet the count is
    // one: the file outlives its lock and is used again.
    EXPECT_EQ(runtime.Files().size(), 1u) << "one lock file, nothing else written";
}

TEST(InstanceLock, NamesStayInsideTheLockDirectory) {
    TempDir runtime;
    // The lock directory sits one level down, so that a name such as "../escape" taken literally
    // would leave a file in the outer directory, where Files() sees it.
    const std::string inner = runtime.Path() + "/run";
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    ScopedEnv env("XDG_RUNTIME_DIR", inner);
    SdlHost host;
    const std::vector<std::string> names = {"../escape", "a/b", "a_b", ".", "..", ""};
    // All locks are held together, so two names mapped to one file would make the later attempt
    // fail. "a/b" and "a_b" would collide if a slash simply became an underscore.
    std::vector<std::unique_ptr<platform::host::InstanceLock>> locks;
    for (const std::string& n : names) {
        locks.push_back(host.TryLockInstance(n));
        EXPECT_NE(locks.back(), nullptr) << "'" << n << "' is a name of its own";
    }
    EXPECT_EQ(runtime.Files().size(), 1u) << "nothing beside the lock directory";
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(inner)) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        ++count;
    }
    EXPECT_EQ(count, names.size()) << "names that differ never share a lock file";
}

TEST(InstanceLock, RuntimeDirectoryOthersMayWriteIsNotUsed) {
    TempDir runtime;
    ASSERT_EQ(chmod(runtime.Path().c_str(), 0777), 0);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path());
    SdlHost host;
    const std::string name = UniqueName("unsafe");
    auto lock = host.TryLockInstance(name);
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(runtime.Files().empty()) << "a shared directory would let others block us";

    // The private directory under /tmp took it instead, and it is exclusive there too.
    const std::string fallback = "/tmp/kel-demo-" + std::to_string(geteuid());
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path fails the directory check below
    // even if it leads to a directory.
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const std::string file = fallback + "/" + platform::host::sdl::LockFileName(name);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(host.TryLockInstance(name), nullptr);
    // The fallback lies outside the TempDir, so its lock file has to be removed by hand, after the
    // lock is released.
    lock.reset();
    fs::remove(file);
}

}  // namespace
}  // namespace kel::test
