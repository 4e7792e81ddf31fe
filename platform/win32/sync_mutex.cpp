// Named mutexes. Only their existence matters to this system: a name already open in this
// process, or held by another process through the host's single-instance lock, is
// reported with ERROR_ALREADY_EXISTS. Nobody waits on them.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fault/fault.h"
#include "host/host.h"
#include "win32/error.h"
#include "win32/sync.h"

namespace {

struct Name {
    int handles = 0;
    std::unique_ptr<platform::host::InstanceLock> lock;  // null when another process holds it
};

struct Kernel {
    std::mutex mutex;
    std::map<std::string, Name> names;
    std::map<HANDLE, std::string> handles;  // an unnamed mutex has the empty name
    UINT_PTR nextHandle = 0x7000;
};

Kernel& TheKernel() {
    static Kernel kernel;
    return kernel;
}

constexpr UINT_PTR kHandleStep = 4;

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES /*attributes*/, BOOL /*initialOwner*/, LPCSTR name) {
    if (auto code = platform::fault::Take("CreateMutexA")) {
        SetLastError(static_cast<DWORD>(*code));
        return nullptr;
    }
    Kernel& k = TheKernel();
    std::unique_lock guard(k.mutex);
    const HANDLE handle = reinterpret_cast<HANDLE>(k.nextHandle);
    k.nextHandle += kHandleStep;
    if (name == nullptr || *name == '\0') {
        k.handles.emplace(handle, std::string());
        SetLastError(ERROR_SUCCESS);
        return handle;
    }
    const std::string key(name);
    auto it = k.names.find(key);
    bool exists = it != k.names.end();
    if (!exists) {
        Name entry;
        entry.lock = platform::host::Current().TryLockInstance(key);
        exists = entry.lock == nullptr;
        it = k.names.emplace(key, std::move(entry)).first;
    }
    ++it->second.handles;
    k.handles.emplace(handle, key);
    SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL CloseHandle(HANDLE handle) {
    Kernel& k = TheKernel();
    std::unique_ptr<platform::host::InstanceLock> released;
    {
        std::lock_guard guard(k.mutex);
        auto it = k.handles.find(handle);
        if (it == k.handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        const std::string name = it->second;
        k.handles.erase(it);
        auto n = k.names.find(name);
        if (!name.empty() && n != k.names.end() && --n->second.handles == 0) {
            // The last handle of a name gives the single-instance lock back.
            released = std::move(n->second.lock);
            k.names.erase(n);
        }
    }
    return TRUE;
}

namespace platform::win32 {
int OpenKernelHandles() {
    Kernel& k = TheKernel();
    std::lock_guard guard(k.mutex);
    return static_cast<int>(k.handles.size());
}
}  // namespace platform::win32
