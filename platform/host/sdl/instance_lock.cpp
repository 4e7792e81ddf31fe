/*
 * Takes a non-blocking exclusive flock on a file in a checked per-user folder and returns an
 * object that keeps it until destroyed. OpenLockDir chooses between the runtime folder and one
 * under /tmp, and LockInstance opens the file relative to the descriptor it gets back. Local Fd
 * objects close what they own on early returns, and Release hands a descriptor on to the next
 * owner. Failing to lock for other reasons than a holder gives a FileLock of -1, which keeps null
 * for "already held".
 */
#include "host/sdl/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::host::sdl {
namespace {

constexpr std::size_t kMaxNamePart = 64;

class FileLock final : public InstanceLock {
  public:
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() override {
        if (fd_ >= 0) {
            close(fd_);  // closing the only descriptor releases the flock
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_;
};

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Leaves -1 behind, so the destructor closes nothing and the caller must close the result.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// A directory the user owns and no one else may write to, opened without following a
// symbolic link; -1 otherwise.
int OpenPrivateDir(const char* path, bool groupAndOthersMustHaveNothing) {
    Fd dir(open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.Get() < 0) {
        return -1;
    }
    struct stat st {};
    if (fstat(dir.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        return -1;
    }
    // The stricter mask turns down even read access: 0750 fails it, though it passes the looser
    // one.
    const mode_t forbidden = groupAndOthersMustHaveNothing ? S_IRWXG | S_IRWXO : S_IWGRP | S_IWOTH;
    if ((st.st_mode & forbidden) != 0) {
        return -1;
    }
    return dir.Release();
}

int OpenLockDir() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime == '/') {
        // A runtime folder that fails the checks is no error; the folder under /tmp is tried next.
        const int fd = OpenPrivateDir(runtime, false);
        if (fd >= 0) {
            return fd;
        }
    }
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/kel-demo-%u", static_cast<unsigned>(geteuid()));
    // EEXIST is the normal case from the second start on. The folder found may belong to anyone,
    // so OpenPrivateDir still has to judge it.
    if (mkdir(path, 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    return OpenPrivateDir(path, true);
}

}  // namespace

std::string LockFileName(const std::string& name) {
    std::string safe;
    for (const char c : name) {
        if (safe.size() == kMaxNamePart) {
            break;
        }
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        safe.push_back(keep ? c : '_');
    }
    // Runs over the name as given, so "a/b" and "a_b", both kept as "a_b", still end in different
    // suffixes.
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%016llx.lock", static_cast<unsigned long long>(hash));
    // A leading character of our own keeps the name from being "." or ".." or hidden.
    return "instance-" + safe + suffix;
}

std::unique_ptr<InstanceLock> LockInstance(const std::string& name) {
    Fd dir(OpenLockDir());
    if (dir.Get() < 0) {
        std::fprintf(stderr, "sdl host: no private place for the instance lock; not locking\n");
        return std::make_unique<FileLock>(-1);
    }
    Fd file(openat(dir.Get(), LockFileName(name).c_str(),
                   O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    struct stat st {};
    if (file.Get() < 0 || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid()) {
        std::fprintf(stderr, "sdl host: cannot open the instance lock file; not locking\n");
        return std::make_unique<FileLock>(-1);
    }
    // EINTR means a signal cut the call short, which says nothing about the lock, so it is tried
    // again.
    while (flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return nullptr;
        }
        if (errno != EINTR) {
            std::fprintf(stderr, "sdl host: cannot lock the instance lock file; not locking\n");
            return std::make_unique<FileLock>(-1);
        }
    }
    // Release must come first: if `file` still owned the descriptor, its destructor would close it
    // on return and drop the lock just taken.
    return std::make_unique<FileLock>(file.Release());
}

}  // namespace platform::host::sdl
