/*
 * Finds a per-user folder that passes its checks and takes a non-blocking exclusive flock on a
 * file in it. LockInstance walks three folder functions in order; each gives an open directory
 * descriptor or an empty Fd, and TryIn opens the lock file relative to that descriptor, so the
 * folder that was checked is the one used. The locked descriptor moves from Fd to Fd into the
 * returned FileLock, whose lifetime is that of the lock.
 */
#include "host/posix/instance_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace platform::host::posix {
namespace {

// Bounds the file name whatever the caller passes: 9 characters of "instance-", up to 64 kept and
// 22 of suffix make at most 95.
constexpr std::size_t kMaxNamePart = 64;
constexpr const char* kCacheFolder = "kel-demo";

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            // The old descriptor goes to `gone`, which closes it at the end of this block, once
            // the new one has been taken over.
            Fd gone(Release());
            fd_ = other.Release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

class FileLock final : public InstanceLock {
  public:
    explicit FileLock(Fd fd) : fd_(std::move(fd)) {}  // closing it releases the flock

  private:
    Fd fd_;
};

bool Absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// A folder `path` (relative to `at`) that is the user's own and that no one else may
// write, opened without following a symbolic link in its last step.
Fd OpenPrivateDir(int at, const char* path, bool othersMayRead) {
    Fd dir(openat(at, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // The checks ask the open descriptor, not the path, so a folder swapped in under the same name
    // afterwards changes nothing.
    if (!dir.Valid() || fstat(dir.Get(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid()) {
        return Fd();
    }
    // Mode 0755 passes when others may read and fails otherwise; 0700 passes both ways.
    const mode_t forbidden = othersMayRead ? S_IWGRP | S_IWOTH : S_IRWXG | S_IRWXO;
    if ((st.st_mode & forbidden) != 0) {
        return Fd();
    }
    return dir;
}

std::optional<std::string> CacheBase() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); Absolute(cache)) {
        return std::string(cache);
    }
    const char* home = std::getenv("HOME");
    if (!Absolute(home)) {
        const passwd* user = getpwuid(geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (!Absolute(home)) {
        return std::nullopt;
    }
    return std::string(home) + "/.cache";
}

Fd RuntimeDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return Absolute(runtime) ? OpenPrivateDir(AT_FDCWD, runtime, true) : Fd();
}

Fd CacheDir() {
    const std::optional<std::string> base = CacheBase();
    if (!base) {
        return Fd();
    }
    // The result is not looked at, since an existing folder fails here too; the open below
    // decides. Only the last folder of the path is made.
    mkdir(base->c_str(), 0700);
    // Without O_NOFOLLOW, a cache folder that is itself a symbolic link still works; the ownership
    // and mode checks fall on the folder inside it.
    Fd parent(open(base->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.Valid()) {
        return Fd();
    }
    mkdirat(parent.Get(), kCacheFolder, 0700);
    return OpenPrivateDir(parent.Get(), kCacheFolder, false);
}

Fd SharedTmpDir() {
    const std::string path = "/tmp/kel-demo-" + std::to_string(geteuid());
    mkdir(path.c_str(), 0700);
    return OpenPrivateDir(AT_FDCWD, path.c_str(), false);
}

enum class Outcome { kTaken, kHeld, kUnusable };

Outcome TryIn(const Fd& dir, const std::string& file, Fd& taken) {
    if (!dir.Valid()) {
        return Outcome::kUnusable;
    }
    Fd fd(openat(dir.Get(), file.c_str(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
    struct stat st {};
    if (!fd.Valid() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != geteuid()) {
        return Outcome::kUnusable;
    }
    // A signal only repeats the attempt. The flock belongs to this opening of the file, so a
    // second attempt within the same process also finds it held.
    while (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return Outcome::kHeld;
        }
        if (errno != EINTR) {
            return Outcome::kUnusable;
        }
    }
    taken = std::move(fd);
    return Outcome::kTaken;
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
    // "a b" and "a_b" both keep "a_b"; hashing the unchanged name, past the 64 characters too,
    // tells them apart.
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
    const std::string file = LockFileName(name);
    // Each place is looked at only when the ones before it cannot be used, so that every
    // copy of the same user in the same environment settles on the same file.
    for (Fd (*place)() : {RuntimeDir, CacheDir, SharedTmpDir}) {
        Fd taken;
        switch (TryIn(place(), file, taken)) {
            case Outcome::kTaken:
                return std::make_unique<FileLock>(std::move(taken));
            // Going on to the next place here would let a second copy lock a different file and
            // start.
            case Outcome::kHeld:
                return nullptr;
            case Outcome::kUnusable:
                // Leaves only the switch, so the loop tries the next place.
                break;
        }
    }
    std::fprintf(stderr,
                 "kel_demo: no private place for the single-instance lock; "
                 "starting without one\n");
    return std::make_unique<FileLock>(Fd());
}

}  // namespace platform::host::posix
