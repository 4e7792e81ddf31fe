// The single-instance lock: an exclusive flock on a per-user file, which the kernel
// releases however the process ends, so a crash never blocks the next start.
//
// The file goes in the first private place that works, in this order: $XDG_RUNTIME_DIR;
// a folder "kel-demo" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache); the
// folder /tmp/kel-demo-<uid>. A place counts when it is a real folder (not a symbolic
// link), the user's own, and writable by no one else, and the lock file can be made in it.
// So a runtime folder the user cannot write, or a /tmp name another user took first, moves
// the lock on rather than switching it off. The lock file is left in place: removing it
// would race with the next process taking it.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace platform::host::posix {

// Null only when another process holds the lock of `name`. When no private place can be
// had at all, says so on stderr and returns a lock that holds nothing.
std::unique_ptr<InstanceLock> LockInstance(const std::string& name);

// The lock file's name for `name`: letters, digits, '-', '_' and '.' kept, anything else
// '_', and a hash of the whole name so that different names never share a file.
std::string LockFileName(const std::string& name);

}  // namespace platform::host::posix
