// Critical sections: recursive mutexes, counted so that tests can find one never deleted.
#include <atomic>
#include <mutex>

#include "win32/sync.h"

namespace {
std::atomic<int> g_liveSections{0};

// Gives null both for a null section and for one already deleted, so entering, leaving or deleting
// either does nothing.
std::recursive_mutex* Impl(LPCRITICAL_SECTION cs) {
    return cs ? static_cast<std::recursive_mutex*>(cs->impl) : nullptr;
}
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    if (cs == nullptr) {
        return;
    }
    cs->impl = new std::recursive_mutex;
    ++g_liveSections;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (auto* m = Impl(cs)) {
        m->lock();
    }
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (auto* m = Impl(cs)) {
        m->unlock();
    }
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    if (auto* m = Impl(cs)) {
        delete m;
        // Clearing impl turns a second delete into a no-op, so the live count drops once for each
        // initialisation and cannot be driven below the true number by repeated deletes.
        cs->impl = nullptr;
        --g_liveSections;
    }
}

namespace platform::win32 {
int LiveCriticalSections() {
    return g_liveSections.load();
}
}  // namespace platform::win32
