// Inside the platform: the guard its COM objects run their entry points through.
// No exception crosses a COM call. An entry point that can allocate runs its body through
// Guarded: a failed allocation, or a thread or lock the system cannot provide (all that the
// platform's insides can throw), comes back as E_OUTOFMEMORY. A reference held across such
// a body is a Held one, released however the body ends.
#pragma once

#include <memory>
#include <utility>

#include "com/com.h"

namespace platform::com {

template <typename Body>
HRESULT Guarded(Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using Held = std::unique_ptr<Interface, Releaser>;

}  // namespace platform::com
