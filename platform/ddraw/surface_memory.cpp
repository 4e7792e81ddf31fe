/*
 * Allocates, clears and frees a surface's zeroed pixel block.
 */
#include "ddraw/surface_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::ddraw {

// An empty surface asks for one byte, since calloc may return null for zero, which would look like
// failure.
SurfaceMemory::SurfaceMemory(std::size_t bytes)
    : bytes_(static_cast<std::uint8_t*>(std::calloc(1, bytes == 0 ? 1 : bytes))), size_(bytes) {
    if (!bytes_) {
        throw std::bad_alloc();
    }
}

void SurfaceMemory::Clear() {
    std::memset(bytes_.get(), 0, size_);
}

void SurfaceMemory::Free::operator()(std::uint8_t* p) const {
    std::free(p);
}

}  // namespace platform::ddraw
