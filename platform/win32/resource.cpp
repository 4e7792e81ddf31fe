// The program's resources, found by numeric type and id in any language.
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "win32/error.h"
#include "win32/resource.h"
#include "win32/window.h"

// An HRSRC points straight at one of these entries, so the handle needs no lookup later.
struct HRSRC__ {
    WORD type = 0;
    WORD id = 0;
    WORD language = 0;
    std::vector<std::uint8_t> data;
};

namespace {

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

struct Resources {
    std::mutex mutex;
    // Entries are never removed, so a found resource stays valid for the process.
    std::map<std::pair<WORD, WORD>, std::vector<std::unique_ptr<HRSRC__>>> entries;
};

Resources& TheResources() {
    static Resources resources;
    return resources;
}

// A null module stands for the program itself.
bool OwnModule(HMODULE module) {
    return module == nullptr || module == GetModuleHandleA(nullptr);
}

}  // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    // Types and names are accepted only as integers carried in the pointer value; real strings are
    // turned away before the casts below.
    if (!OwnModule(module) || !IS_INTRESOURCE(type)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Type comes first, then id, the same order in which AddResource builds its key.
    const auto key = std::make_pair(static_cast<WORD>(reinterpret_cast<UINT_PTR>(type)),
                                    static_cast<WORD>(reinterpret_cast<UINT_PTR>(name)));
    Resources& r = TheResources();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(key);
    if (it == r.entries.end() || it->second.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Any language will do: the program carries each resource in one.
    return it->second.front().get();
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (!OwnModule(module) || resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // This is the entry's own storage, not a copy or a block from GlobalAlloc, so the caller must
    // not free it.
    return resource->data.data();
}

LPVOID LockResource(HGLOBAL loaded) {
    return loaded;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    if (!OwnModule(module) || resource == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(resource->data.size());
}

namespace platform::win32 {

void AddResource(WORD type, WORD id, WORD language, const std::uint8_t* data, std::size_t size) {
    Resources& r = TheResources();
    std::lock_guard lock(r.mutex);
    auto& list = r.entries[{type, id}];
    for (auto& entry : list) {
        if (entry->language == language) {
            // Replacing the data in place keeps an HRSRC found earlier valid, but the assignment
            // may move the bytes, so a pointer from LoadResource has to be fetched again.
            entry->data.assign(data, data + size);
            return;
        }
    }
    auto entry = std::make_unique<HRSRC__>();
    entry->type = type;
    entry->id = id;
    entry->language = language;
    entry->data.assign(data, data + size);
    // Appending keeps the first language added at the front, which is the one FindResourceA
    // returns. Growth of the list moves only the owning pointers, not the entries.
    list.push_back(std::move(entry));
}

}  // namespace platform::win32
