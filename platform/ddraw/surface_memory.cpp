#include "ddraw/surface_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::ddraw {
namespace {

std::uint64_t NewStamp() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

SurfaceMemory::SurfaceMemory(std::size_t bytes) : block_(std::make_shared<Block>()) {
    block_->bytes.reset(static_cast<std::uint8_t*>(std::calloc(1, bytes == 0 ? 1 : bytes)));
    if (!block_->bytes) {
        throw std::bad_alloc();
    }
    block_->size = bytes;
    block_->stamp = NewStamp();
}

std::uint8_t* SurfaceMemory::Write(bool keep) {
    if (Shared()) {
        // The allocator keeps a block of this size once one has been let go, so a pair of
        // surfaces that take turns sharing reuse two blocks.
        auto own = std::make_shared<Block>();
        own->bytes.reset(
            static_cast<std::uint8_t*>(std::malloc(block_->size == 0 ? 1 : block_->size)));
        if (!own->bytes) {
            throw std::bad_alloc();
        }
        own->size = block_->size;
        if (keep) {
            std::memcpy(own->bytes.get(), block_->bytes.get(), block_->size);
        }
        block_ = std::move(own);
    }
    block_->stamp = NewStamp();
    return block_->bytes.get();
}

void SurfaceMemory::Clear() {
    std::memset(Write(false), 0, size());
}

void SurfaceMemory::Free::operator()(std::uint8_t* p) const {
    std::free(p);
}

}  // namespace platform::ddraw
