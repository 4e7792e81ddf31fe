// The program's own module: its instance handle. No other module is ever loaded.
#include "win32/error.h"
#include "win32/window.h"

namespace {
// An address-like value that is never dereferenced.
const HINSTANCE kProgramInstance = reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(0x400000));
}  // namespace

HINSTANCE GetModuleHandleA(LPCSTR name) {
    if (name == nullptr) {
        return kProgramInstance;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

// Nothing is ever loaded, and the program's own module cannot be unloaded.
BOOL FreeLibrary(HMODULE /*module*/) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
