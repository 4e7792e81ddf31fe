/*
 * Replaces the program's global operator new and delete so that a test can make allocations fail
 * on demand. The throwing forms go straight to Allocate, and the nothrow forms go through
 * AllocateOrNull, which turns the exception into null. Both use one countdown per thread, set by
 * FailAllocationsAfter and ended by StopFailingAllocations. Memory comes from malloc or
 * aligned_alloc, so each delete can hand it to free.
 */
#include "failing_new.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

thread_local int t_successesLeft = -1;  // negative: allocations do not fail

void* Allocate(std::size_t bytes, std::size_t alignment) {
    // The countdown stays at zero once it gets there. Armed with 2, two allocations succeed and
    // the following ones throw until failing is stopped.
    if (t_successesLeft == 0) {
        throw std::bad_alloc();
    }
    if (t_successesLeft > 0) {
        --t_successesLeft;
    }
    // operator new must return a non-null pointer even for zero bytes, while malloc(0) may return
    // null, which would be taken for exhaustion below.
    const std::size_t size = bytes == 0 ? 1 : bytes;
    // aligned_alloc is given a size rounded up to a multiple of the alignment: 100 bytes at 64
    // become (100 + 63) / 64 * 64 = 128.
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void* AllocateOrNull(std::size_t bytes, std::size_t alignment) noexcept {
    try {
        return Allocate(bytes, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

namespace kel::test {

void FailAllocationsAfter(int successes) {
    t_successesLeft = successes;
}

void StopFailingAllocations() {
    t_successesLeft = -1;
}

}  // namespace kel::test

void* operator new(std::size_t n) {
    return Allocate(n, kPlain);
}
void* operator new[](std::size_t n) {
    return Allocate(n, kPlain);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return Allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return Allocate(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return AllocateOrNull(n, kPlain);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return AllocateOrNull(n, kPlain);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
