#include "amstream/avi_header.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::amstream {
namespace {

// Real files have a few dozen header chunks; a file with more is refused.
constexpr int kMaxChunks = 4096;
constexpr int kMaxDepth = 4;

struct Walker {
    int fd;
    std::int64_t size;
    int chunks = 0;
    std::uint64_t headerBytes = 0;

    bool Read(std::int64_t at, std::uint8_t* out, std::size_t bytes) const {
        ssize_t got;
        do {
            got = ::pread(fd, out, bytes, at);
        } while (got < 0 && errno == EINTR);
        return got == static_cast<ssize_t>(bytes);
    }

    // Checks the chunks from `at` to `end`; false on the first one over its cap.
    bool Within(std::int64_t at, std::int64_t end, int depth) {
        while (at + 8 <= end) {
            if (++chunks > kMaxChunks) {
                return false;
            }
            std::uint8_t header[12];
            if (!Read(at, header, 8)) {
                return true;  // cut off: the demuxer sees the end of the file
            }
            const std::uint32_t bytes = std::uint32_t{header[4]} | std::uint32_t{header[5]} << 8 |
                                        std::uint32_t{header[6]} << 16 |
                                        std::uint32_t{header[7]} << 24;
            // Files past 1 GiB go on in further RIFF lists (of frames and their indexes).
            const bool list = std::memcmp(header, "LIST", 4) == 0 ||
                              (depth == 0 && std::memcmp(header, "RIFF", 4) == 0);
            if (list) {
                if (!Read(at + 8, header + 8, 4)) {
                    return true;
                }
                // The frames are checked packet by packet as they are read.
                if (std::memcmp(header + 8, "movi", 4) != 0 && depth < kMaxDepth &&
                    !Within(at + 12, at + 8 + static_cast<std::int64_t>(bytes), depth + 1)) {
                    return false;
                }
            } else if (std::memcmp(header, "idx1", 4) == 0) {
                if (bytes > kMaxIndexChunkBytes) {
                    return false;
                }
            } else if (std::memcmp(header, "JUNK", 4) != 0) {
                // The demuxer passes over padding without reading it; the rest it may keep.
                headerBytes += bytes;
                if (bytes > kMaxHeaderChunkBytes || headerBytes > kMaxHeaderBytes) {
                    return false;
                }
            }
            at += 8 + static_cast<std::int64_t>(bytes) + (bytes & 1);
        }
        return true;
    }
};

}  // namespace

bool AviHeaderWithinBudget(int fd, std::int64_t size) {
    std::uint8_t riff[12];
    Walker walker{fd, size};
    if (!walker.Read(0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0) {
        return true;
    }
    return walker.Within(12, size, 0);
}

}  // namespace platform::amstream
