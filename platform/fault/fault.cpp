#include "fault/fault.h"

#include <condition_variable>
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
    bool holding = false;
    int holdSkip = 0;
};

struct Plans {
    std::mutex mutex;
    std::condition_variable released;
    std::map<std::string, Entry, std::less<>> entries;
    // Calls waiting in Pass; kept apart from the entries, which Reset forgets.
    std::map<std::string, int, std::less<>> held;
};

Plans& ThePlans() {
    // Never destroyed: a thread may still be held in Pass while the process exits.
    static Plans* plans = new Plans;
    return *plans;
}

Entry& EntryOf(Plans& s, std::string_view operation) {
    auto it = s.entries.find(operation);
    if (it == s.entries.end()) {
        it = s.entries.emplace(std::string(operation), Entry{}).first;
    }
    return it->second;
}

bool Holding(Plans& s, std::string_view operation) {
    auto it = s.entries.find(operation);
    return it != s.entries.end() && it->second.holding;
}

}  // namespace

void Plan(std::string_view operation, std::int32_t code, int count) {
    PlanAfter(operation, 0, code, count);
}

void PlanAfter(std::string_view operation, int skip, std::int32_t code, int count) {
    auto& s = ThePlans();
    std::lock_guard lock(s.mutex);
    auto& e = EntryOf(s, operation);
    e.skip = skip;
    e.remaining = count;
    e.code = code;
}

std::optional<std::int32_t> Take(std::string_view operation) {
    auto& s = ThePlans();
    std::lock_guard lock(s.mutex);
    Entry& e = EntryOf(s, operation);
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

void Hold(std::string_view operation, int skip) {
    auto& s = ThePlans();
    std::lock_guard lock(s.mutex);
    auto& e = EntryOf(s, operation);
    e.holding = true;
    e.holdSkip = skip;
}

void Unhold(std::string_view operation) {
    auto& s = ThePlans();
    {
        std::lock_guard lock(s.mutex);
        EntryOf(s, operation).holding = false;
    }
    s.released.notify_all();
}

void Pass(std::string_view operation) {
    auto& s = ThePlans();
    std::unique_lock lock(s.mutex);
    Entry& e = EntryOf(s, operation);
    ++e.calls;
    if (!e.holding) {
        return;
    }
    if (e.holdSkip > 0) {
        --e.holdSkip;
        return;
    }
    auto held = s.held.find(operation);
    if (held == s.held.end()) {
        held = s.held.emplace(std::string(operation), 0).first;
    }
    ++held->second;
    // The entry may be forgotten by Reset while this call waits: look it up again.
    s.released.wait(lock, [&] { return !Holding(s, operation); });
    --held->second;
}

int Held(std::string_view operation) {
    auto& s = ThePlans();
    std::lock_guard lock(s.mutex);
    auto it = s.held.find(operation);
    return it == s.held.end() ? 0 : it->second;
}

int Calls(std::string_view operation) {
    auto& s = ThePlans();
    std::lock_guard lock(s.mutex);
    auto it = s.entries.find(operation);
    return it == s.entries.end() ? 0 : it->second.calls;
}

void Reset() {
    auto& s = ThePlans();
    {
        std::lock_guard lock(s.mutex);
        s.entries.clear();
    }
    s.released.notify_all();
}

}  // namespace platform::fault
