// No exception crosses a COM call. An entry point that can allocate runs its body through
// Guarded: a failed allocation, or a thread or lock the system cannot provide (all that the
// platform's insides can throw), comes back as E_OUTOFMEMORY.
#pragma once

#include <utility>

#include "win32/types.h"

namespace platform::com {

template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace platform::com
