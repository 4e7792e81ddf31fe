// Inside DirectDraw, not part of the platform's outward face.
// A surface's pixel memory: zero from the start without being written. A large block comes
// from calloc as fresh pages, which the kernel maps only once they are drawn to, so a
// surface that is made and never drawn on (a back buffer the program never flips, the part
// of a background beyond its picture) costs neither the time to clear it nor resident memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::ddraw {

class SurfaceMemory {
  public:
    // Throws std::bad_alloc when there is no memory for it.
    explicit SurfaceMemory(std::size_t bytes);

    std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    // Zero again.
    void Clear();

    friend void swap(SurfaceMemory& a, SurfaceMemory& b) noexcept {
        a.bytes_.swap(b.bytes_);
        std::swap(a.size_, b.size_);
    }

  private:
    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, Free> bytes_;
    std::size_t size_ = 0;
};

}  // namespace platform::ddraw
