// The single-instance lock: exclusive across processes, released by the kernel however
// the holder ends, and kept in a private per-user place that neither an unusable runtime
// folder nor another user's squatting on /tmp can switch off.
//
// Some cases only mean something for a normal user (root writes any folder); the CTest
// entry runs this program as one (lock_as_user.sh).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/posix/instance_lock.h"

namespace kel::test {
namespace {

namespace fs = std::filesystem;
using platform::host::posix::LockFileName;
using platform::host::posix::LockInstance;

// A fresh folder of the test's own, gone afterwards.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/kel-lock-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() {
        chmod(path_.c_str(), 0700);
        fs::remove_all(path_);
    }
    const std::string& Path() const { return path_; }
    std::vector<std::string> Files(const std::string& under = "") const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(path_ + under, ec)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

  private:
    std::string path_;
};

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// Takes `name` in a child process, which then waits to be killed; -1 when it could not.
pid_t HoldInChild(const std::string& name) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        auto lock = LockInstance(name);
        const char held = lock != nullptr ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1) {
            _exit(1);
        }
        for (;;) {
            pause();
        }
    }
    close(ready[1]);
    char held = 0;
    const bool ok = read(ready[0], &held, 1) == 1 && held == 'y';
    close(ready[0]);
    if (!ok && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::string UniqueName(const char* what) {
    return std::string("kel_Demo-test-") + what + "-" + std::to_string(getpid());
}

std::string SharedTmpPlace() {
    return "/tmp/kel-demo-" + std::to_string(geteuid());
}

// A private environment: its own runtime folder and its own cache folder.
class InstanceLock : public ::testing::Test {
  protected:
    TempDir runtime_;
    TempDir cache_;
    ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.Path()};
    ScopedEnv cacheEnv_{"XDG_CACHE_HOME", cache_.Path()};
};

TEST_F(InstanceLock, HeldByAnotherProcessUntilItIsKilled) {
    const std::string name = UniqueName("kill");
    const pid_t holder = HoldInChild(name);
    ASSERT_GT(holder, 0) << "the child could not take the free lock";
    EXPECT_EQ(LockInstance(name), nullptr) << "a second process must be refused";
    EXPECT_NE(LockInstance(name + "-other"), nullptr) << "another name is free";
    Kill(holder);  // no clean-up of any kind runs in the holder
    EXPECT_NE(LockInstance(name), nullptr) << "the kernel releases the lock of a killed process";
}

TEST_F(InstanceLock, ReleasedWhenTheLockObjectGoes) {
    const std::string name = UniqueName("release");
    auto first = LockInstance(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LockInstance(name), nullptr) << "held even within the same process";
    first.reset();
    EXPECT_NE(LockInstance(name), nullptr);
    EXPECT_EQ(runtime_.Files(), std::vector<std::string>{LockFileName(name)})
        << "one lock file, nothing else written";
}

TEST_F(InstanceLock, NamesStayInsideTheLockFolder) {
    const std::string inner = runtime_.Path() + "/run";
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    ScopedEnv env("XDG_RUNTIME_DIR", inner);
    const std::vector<std::string> names = {"../escape", "a/b", "a_b", ".", "..", ""};
    std::vector<std::unique_ptr<platform::host::InstanceLock>> locks;
    for (const std::string& n : names) {
        locks.push_back(LockInstance(n));
        EXPECT_NE(locks.back(), nullptr) << "'" << n << "' is a name of its own";
    }
    EXPECT_EQ(runtime_.Files().size(), 1u) << "nothing beside the lock folder";
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(inner)) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        ++count;
    }
    EXPECT_EQ(count, names.size()) << "names that differ never share a lock file";
}

// Where the lock goes when the runtime folder is not a private place of the user's own.
struct RuntimeCase {
    const char* what;
    mode_t mode;               // of the runtime folder
    bool set = true;           // XDG_RUNTIME_DIR set at all
    bool onlyForUser = false;  // root writes into any folder, so the case needs a normal user
};

void PrintTo(const RuntimeCase& c, std::ostream* os) {
    *os << c.what;
}

class UnusableRuntime : public InstanceLock, public ::testing::WithParamInterface<RuntimeCase> {};

TEST_P(UnusableRuntime, TheCacheFolderTakesItAndASecondCopyIsRefused) {
    const RuntimeCase c = GetParam();
    if (c.onlyForUser && geteuid() == 0) {
        GTEST_SKIP() << "root may write any folder; lock_as_user.sh runs this as a normal user";
    }
    ASSERT_EQ(chmod(runtime_.Path().c_str(), c.mode), 0);
    ScopedEnv env("XDG_RUNTIME_DIR",
                  c.set ? std::optional<std::string>(runtime_.Path()) : std::nullopt);
    const std::string name = UniqueName("runtime");
    const pid_t holder = HoldInChild(name);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(LockInstance(name), nullptr) << "two copies would play at once";
    Kill(holder);

    chmod(runtime_.Path().c_str(), 0700);
    EXPECT_TRUE(runtime_.Files().empty());
    EXPECT_EQ(cache_.Files("/kel-demo"), std::vector<std::string>{LockFileName(name)});
    struct stat st {};
    ASSERT_EQ(lstat((cache_.Path() + "/kel-demo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u) << "made for the user alone";
}

INSTANTIATE_TEST_SUITE_P(
    Runtimes, UnusableRuntime,
    ::testing::Values(RuntimeCase{"others may write", 0777}, RuntimeCase{"group may write", 0770},
                      RuntimeCase{"unset", 0700, false},
                      RuntimeCase{"not writable by the user", 0500, true, true}));

TEST_F(InstanceLock, CacheFolderOthersMayWriteIsNotUsed) {
    ScopedEnv env("XDG_RUNTIME_DIR", std::nullopt);
    const std::string mine = cache_.Path() + "/kel-demo";
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    ASSERT_EQ(chmod(mine.c_str(), 0777), 0);
    const std::string name = UniqueName("cache");
    auto lock = LockInstance(name);
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(cache_.Files("/kel-demo").empty()) << "others could take it from us there";
    EXPECT_EQ(LockInstance(name), nullptr) << "exclusive in the next place too";
    lock.reset();
    fs::remove(SharedTmpPlace() + "/" + LockFileName(name));
}

// lock_as_user.sh, run as root, has another user put something at /tmp/kel-demo-<uid>
// first and names its kind in KEL_SQUATTED; that must not switch the lock off.
TEST(SquattedTmp, AnotherUsersEntryDoesNotSwitchTheLockOff) {
    const char* kind = std::getenv("KEL_SQUATTED");
    if (kind == nullptr) {
        GTEST_SKIP() << "run by lock_as_user.sh with another user's entry in /tmp";
    }
    SCOPED_TRACE(kind);
    struct stat st {};
    ASSERT_EQ(lstat(SharedTmpPlace().c_str(), &st), 0) << "the squatted entry is there";
    ASSERT_NE(st.st_uid, geteuid());
    TempDir cache;
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv env("XDG_CACHE_HOME", cache.Path());
    const std::string name = UniqueName("squat");
    const pid_t holder = HoldInChild(name);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(LockInstance(name), nullptr) << "a second copy must end at once";
    Kill(holder);
}

// With the cache folder unusable too, no private place is left: the start goes on without
// a lock, and says so, rather than letting another user keep the player from starting.
TEST(SquattedTmp, WithNoPlaceLeftItStartsWithoutALockAndSaysSo) {
    const char* kind = std::getenv("KEL_SQUATTED");
    if (kind == nullptr) {
        GTEST_SKIP() << "run by lock_as_user.sh with another user's entry in /tmp";
    }
    SCOPED_TRACE(kind);
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", "/dev/null/cache");
    const std::string name = UniqueName("nowhere");
    ::testing::internal::CaptureStderr();
    auto first = LockInstance(name);
    auto second = LockInstance(name);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr) << "nothing is held, so nothing refuses";
    EXPECT_NE(said.find("no private place for the single-instance lock"), std::string::npos)
        << said;
}

}  // namespace
}  // namespace kel::test
