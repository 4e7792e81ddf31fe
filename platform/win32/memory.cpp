/*
 * Serves global and local memory blocks from the C heap. Each global block has a record in one map
 * keyed by handle, and the lock, unlock, size and free calls look the handle up there under the
 * heap's mutex. A fixed block's handle is its data address, whereas a movable block's handle is
 * the address of its record, so GlobalLock must translate it. Local blocks are bare heap pointers
 * with no record, so the counting functions do not see them.
 */
#include "win32/memory.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "fault/fault.h"
#include "win32/error.h"

namespace {

// The data comes from malloc or calloc, so it has to go back through free and not delete[].
struct FreeBytes {
    void operator()(std::byte* p) const { std::free(p); }
};

struct GlobalBlock {
    std::unique_ptr<std::byte[], FreeBytes> data;
    // The size as requested: 0 for a zero-byte block, although one byte is allocated.
    SIZE_T size = 0;
    int locks = 0;
    bool movable = false;
};

struct Heap {
    std::mutex mutex;
    // The records are held by pointer because a movable block's handle is its record's address,
    // which must not change.
    std::map<HGLOBAL, std::unique_ptr<GlobalBlock>> blocks;
};

Heap& GlobalHeap() {
    static Heap heap;
    return heap;
}

// The caller must hold heap.mutex, and the result is good only until the block is erased.
GlobalBlock* Find(Heap& heap, HGLOBAL h) {
    auto it = heap.blocks.find(h);
    return it == heap.blocks.end() ? nullptr : it->second.get();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (platform::fault::Take("GlobalAlloc")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::make_unique<GlobalBlock>();
    // A zero-byte request still gets a distinct block, as the platform allows. Zeroed
    // blocks come from calloc: fresh pages are zero already and are only touched when used.
    const std::size_t size = bytes == 0 ? 1 : bytes;
    block->data.reset(static_cast<std::byte*>((flags & GMEM_ZEROINIT) ? std::calloc(1, size)
                                                                      : std::malloc(size)));
    if (!block->data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->size = bytes;
    block->movable = (flags & GMEM_MOVEABLE) != 0;
    // The handle of a movable block is not its address: callers must lock to reach it.
    HGLOBAL handle = block->movable ? static_cast<HGLOBAL>(block.get())
                                    : static_cast<HGLOBAL>(block->data.get());
    auto& heap = GlobalHeap();
    std::lock_guard lock(heap.mutex);
    // The handle had to be computed earlier, as this move empties block.
    heap.blocks.emplace(handle, std::move(block));
    return handle;
}

LPVOID GlobalLock(HGLOBAL h) {
    if (platform::fault::Take("GlobalLock")) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto& heap = GlobalHeap();
    std::lock_guard lock(heap.mutex);
    GlobalBlock* b = Find(heap, h);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Fixed blocks are never counted, so GlobalUnlock on one returns FALSE without touching a
    // count.
    if (b->movable) {
        ++b->locks;
    }
    return b->data.get();
}

BOOL GlobalUnlock(HGLOBAL h) {
    auto& heap = GlobalHeap();
    std::lock_guard lock(heap.mutex);
    GlobalBlock* b = Find(heap, h);
    if (!b || !b->movable || b->locks == 0) {
        // A live block that is fixed or not locked gives FALSE with no error; only an unknown
        // handle is reported as invalid.
        SetLastError(b ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --b->locks;
    // TRUE while the block is still locked, FALSE with no error once it is free to move.
    if (b->locks == 0) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
    auto& heap = GlobalHeap();
    std::lock_guard lock(heap.mutex);
    auto it = heap.blocks.find(h);
    if (it == heap.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return h;
    }
    // Erasing the entry destroys the record and its data together, whatever the lock count, so
    // pointers from GlobalLock end here too.
    heap.blocks.erase(it);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL h) {
    auto& heap = GlobalHeap();
    std::lock_guard lock(heap.mutex);
    GlobalBlock* b = Find(heap, h);
    // An unknown handle gives 0 and sets no error, just like a live zero-byte block.
    return b ? b->size : 0;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    if (platform::fault::Take("LocalAlloc")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes == 0 ? 1 : bytes)
                                      : std::malloc(bytes == 0 ? 1 : bytes);
    if (!p) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return p;
}

HLOCAL LocalFree(HLOCAL block) {
    // free ignores null, so a null block is accepted.
    std::free(block);
    return nullptr;
}

namespace platform::win32 {

int GlobalLockCount(HGLOBAL h) {
    auto& heap = GlobalHeap();
    std::lock_guard lock(heap.mutex);
    GlobalBlock* b = Find(heap, h);
    return b ? b->locks : -1;
}

int LiveGlobalBlocks() {
    auto& heap = GlobalHeap();
    std::lock_guard lock(heap.mutex);
    return static_cast<int>(heap.blocks.size());
}

int TotalGlobalLocks() {
    auto& heap = GlobalHeap();
    std::lock_guard lock(heap.mutex);
    int total = 0;
    for (const auto& [handle, block] : heap.blocks) {
        total += block->locks;
    }
    return total;
}

}  // namespace platform::win32
