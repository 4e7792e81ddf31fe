// The single-instance lock: an exclusive flock on a per-user file, which the kernel
// releases however the process ends, so a crash never blocks the next start.
//
// The file lives in $XDG_RUNTIME_DIR when that is a directory of the user's own that no one
// else may write, and otherwise in a directory of the user's own under /tmp, made with mode
// 0700. The lock file is the only file written; it is left in place, as removing a lock
// file races with the next process taking it.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace platform::host::sdl {

// Null only when another process holds the lock of `name`. When no trustworthy place for
// the file exists (say another user made the /tmp directory first), the lock is not taken
// and the start goes on rather than being blocked by someone else.
std::unique_ptr<InstanceLock> LockInstance(const std::string& name);

// The lock file's name for `name`: letters, digits, '-', '_' and '.' kept, anything else
// '_', and a hash of the whole name so that different names never share a file.
std::string LockFileName(const std::string& name);

}  // namespace platform::host::sdl
