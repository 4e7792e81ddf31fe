// Window classes: registration and look-up by name (names compare without case).
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "win32/error.h"
#include "win32/window_table.h"

namespace platform::win32::detail {
namespace {

// The name pointers in wc lead into the strings beside it, so an entry must stay at one address
// once they are set. The map therefore holds entries by unique_ptr.
struct ClassEntry {
    WNDCLASSA wc{};
    std::string name;
    std::string menuName;
    ATOM atom = 0;
};

struct Classes {
    std::map<std::string, std::unique_ptr<ClassEntry>> byName;
    ATOM nextAtom = 0xC000;
};

Classes& TheClasses() {
    static Classes classes;
    return classes;
}

std::string Key(LPCSTR name) {
    std::string key(name);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

}  // namespace

// The result points into the table and stays valid until ResetClasses. A class given as a number
// instead of a string is not found.
const WNDCLASSA* FindClass(LPCSTR name) {
    if (name == nullptr || IS_INTRESOURCE(name)) {
        return nullptr;
    }
    auto& classes = TheClasses();
    auto it = classes.byName.find(Key(name));
    return it == classes.byName.end() ? nullptr : &it->second->wc;
}

// The atom counter runs on, so a class registered again after a reset gets a new atom.
void ResetClasses() {
    TheClasses().byName.clear();
}

}  // namespace platform::win32::detail

ATOM RegisterClassA(const WNDCLASSA* wc) {
    using namespace platform::win32::detail;
    if (wc == nullptr || wc->lpszClassName == nullptr || IS_INTRESOURCE(wc->lpszClassName) ||
        wc->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& classes = TheClasses();
    const std::string key = Key(wc->lpszClassName);
    if (classes.byName.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto entry = std::make_unique<ClassEntry>();
    entry->wc = *wc;
    entry->name = wc->lpszClassName;
    // The copied structure still points at the caller's text, which may be gone after the call, so
    // it is turned to the entry's own copy.
    entry->wc.lpszClassName = entry->name.c_str();
    if (wc->lpszMenuName != nullptr && !IS_INTRESOURCE(wc->lpszMenuName)) {
        entry->menuName = wc->lpszMenuName;
        entry->wc.lpszMenuName = entry->menuName.c_str();
    }
    entry->atom = classes.nextAtom++;
    const ATOM atom = entry->atom;
    classes.byName.emplace(key, std::move(entry));
    return atom;
}

// The strings in the copied structure still belong to the class table. A null wc is reported with
// the same error as an unknown class.
BOOL GetClassInfoA(HINSTANCE /*instance*/, LPCSTR className, WNDCLASSA* wc) {
    const WNDCLASSA* found = platform::win32::detail::FindClass(className);
    if (found == nullptr || wc == nullptr) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    *wc = *found;
    return TRUE;
}
