#include "fault/fault.h"

#include <map>
#include <mutex>
#include <string>

namespace platform::fault {
namespace {

struct Entry {
    int skip = 0;
    int remaining = 0;
    std::int32_t code = 0;
    int calls = 0;
};

struct Plans {
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> entries;
};

Plans& ThePlans() {
    static Plans plans;
    return plans;
}

}  // namespace

void Plan(std::string_view operation, std::int32_t code, int count) {
    PlanAfter(operation, 0, code, count);
}

void PlanAfter(std::string_view operation, int skip, std::int32_t code, int count) {
    auto& s = ThePlans();
    std::lock_guard lock(s.mutex);
    auto& e = s.entries[std::string(operation)];
    e.skip = skip;
    e.remaining = count;
    e.code = code;
}

std::optional<std::int32_t> Take(std::string_view operation) {
    auto& s = ThePlans();
    std::lock_guard lock(s.mutex);
    auto it = s.entries.find(operation);
    if (it == s.entries.end()) {
        it = s.entries.emplace(std::string(operation), Entry{}).first;
    }
    Entry& e = it->second;
    ++e.calls;
    if (e.remaining <= 0) {
        return std::nullopt;
    }
    if (e.skip > 0) {
        --e.skip;
        return std::nullopt;
    }
    --e.remaining;
    return e.code;
}

int Calls(std::string_view operation) {
    auto& s = ThePlans();
    std::lock_guard lock(s.mutex);
    auto it = s.entries.find(operation);
    return it == s.entries.end() ? 0 : it->second.calls;
}

void Reset() {
    auto& s = ThePlans();
    std::lock_guard lock(s.mutex);
    s.entries.clear();
}

}  // namespace platform::fault
