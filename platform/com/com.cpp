#include "com/com.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "com/guard.h"
#include "com/server_module.h"
#include "host/host.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

namespace platform::com {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<CLSID, Factory>> classes;
    std::map<std::string, int, std::less<>> live;
    int total = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

thread_local int t_initDepth = 0;

constexpr std::uint64_t kMissingClassPauseMicros = 100'000;

Factory FactoryOf(REFCLSID clsid) {
    auto& s = TheRegistry();
    std::lock_guard lock(s.mutex);
    for (const auto& [id, f] : s.classes) {
        if (id == clsid) {
            return f;
        }
    }
    return nullptr;
}

}  // namespace

void RegisterClass(REFCLSID clsid, Factory factory) {
    auto& s = TheRegistry();
    std::lock_guard lock(s.mutex);
    for (auto& [id, f] : s.classes) {
        // Registering a class again swaps its factory, so an identifier has at most one entry.
        if (id == clsid) {
            f = factory;
            return;
        }
    }
    s.classes.emplace_back(clsid, factory);
}

int InitializeDepth() {
    return t_initDepth;
}

int LiveObjects() {
    auto& s = TheRegistry();
    std::lock_guard lock(s.mutex);
    return s.total;
}

int LiveObjects(std::string_view family) {
    auto& s = TheRegistry();
    std::lock_guard lock(s.mutex);
    // An unknown family reads as 0; find, unlike operator[], adds no entry for it.
    auto it = s.live.find(family);
    return it == s.live.end() ? 0 : it->second;
}

RefCounted::RefCounted(const char* family) : family_(family) {
    auto& s = TheRegistry();
    std::lock_guard lock(s.mutex);
    ++s.live[family_];
    ++s.total;
}

RefCounted::~RefCounted() {
    auto& s = TheRegistry();
    std::lock_guard lock(s.mutex);
    --s.live[family_];
    --s.total;
}

ULONG RefCounted::AddRefImpl() {
    return ++refs_;
}

ULONG RefCounted::ReleaseImpl() {
    // The result is kept in a local because refs_ is gone after the delete. Objects start at 1, so
    // a lone Release destroys them.
    const ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

}  // namespace platform::com

HRESULT CoInitialize(LPVOID) {
    using platform::com::t_initDepth;
    // A nested call gives S_FALSE, still a success that needs its own CoUninitialize.
    return t_initDepth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    using platform::com::t_initDepth;
    if (t_initDepth > 0) {
        --t_initDepth;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    if (platform::com::t_initDepth == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if ((context & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    platform::com::Factory factory = platform::com::FactoryOf(clsid);
    if (!factory && platform::com::WaitForServerModules()) {
        factory = platform::com::FactoryOf(clsid);
    }
    if (!factory) {
        // A program that asks again at once for a class its module failed to bring would
        // otherwise spin.
        if (platform::com::AServerModuleFailed()) {
            platform::host::Current().SleepMicros(platform::com::kMissingClassPauseMicros);
        }
        return REGDB_E_CLASSNOTREG;
    }
    return platform::com::Guarded([&] { return factory(outer, riid, out); });
}
