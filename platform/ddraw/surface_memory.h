// Inside DirectDraw, not part of the platform's outward face.
// A surface's pixel memory: zero from the start without being written. A large block comes
// from calloc as fresh pages, which the kernel maps only once they are drawn to, so a
// surface that is made and never drawn on (a back buffer the program never flips, the part
// of a background beyond its picture) costs neither the time to clear it nor resident memory.
//
// A whole-surface copy between two surfaces of one layout shares the bytes instead of
// copying them (a movie's frame copied to the primary each frame, say); the first write to
// either side gives it bytes of its own again: a copy of them, or, for a writer that
// overwrites them all anyway, a block let go earlier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::ddraw {

class SurfaceMemory {
  public:
    // Throws std::bad_alloc when there is no memory for it (as do the calls that write).
    explicit SurfaceMemory(std::size_t bytes);

    // For reading only.
    const std::uint8_t* Read() const { return block_->bytes.get(); }
    // For writing. `keep`: what the bytes hold matters to the writer (false: it overwrites
    // every byte, so bytes shared with another surface need not be copied first).
    std::uint8_t* Write(bool keep = true);
    std::size_t size() const { return block_->size; }
    // Zero again.
    void Clear();
    // Takes `other`'s bytes (of the same size), shared until either side writes.
    void Share(const SurfaceMemory& other) { block_ = other.block_; }
    bool Shared() const { return block_.use_count() > 1; }
    // Changes with every write: two equal stamps, read at two times, mean the same bytes.
    std::uint64_t Stamp() const { return block_->stamp; }

    friend void swap(SurfaceMemory& a, SurfaceMemory& b) noexcept { a.block_.swap(b.block_); }

  private:
    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    struct Block {
        std::unique_ptr<std::uint8_t, Free> bytes;
        std::size_t size = 0;
        std::uint64_t stamp = 0;
    };
    std::shared_ptr<Block> block_;
};

}  // namespace platform::ddraw
