#include "com/server_module.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform::com {
namespace {

struct Loads {
    std::mutex mutex;
    std::vector<std::thread> threads;

    // A load still under way at the process's end is waited for: the module's own start
    // must not run while the program's static objects are going away.
    ~Loads() {
        for (std::thread& t : threads) {
            t.join();
        }
    }
};

std::atomic<bool> g_failed{false};

Loads& TheLoads() {
    static Loads loads;
    return loads;
}

void Load(const std::string& path) {
    // Never unloaded: objects of its classes may live until the process ends.
    if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
        std::fprintf(stderr, "com: cannot load a server module: %s\n", dlerror());
        g_failed = true;
    }
}

}  // namespace

void LoadServerModule(const std::string& path) {
    Loads& loads = TheLoads();
    std::lock_guard lock(loads.mutex);
    loads.threads.emplace_back(Load, path);
}

bool WaitForServerModules() {
    std::vector<std::thread> pending;
    {
        Loads& loads = TheLoads();
        std::lock_guard lock(loads.mutex);
        pending.swap(loads.threads);
    }
    for (std::thread& t : pending) {
        t.join();
    }
    return !pending.empty();
}

bool AServerModuleFailed() {
    return g_failed.load();
}

}  // namespace platform::com
