// Inside the streaming service, not part of the platform's outward face.
// A look at an AVI file's chunk layout before libavformat reads it: the demuxer allocates
// every header chunk (formats, codec data, names, indexes) whole, at whatever size the file
// claims, so oversized ones are refused here, from the chunk headers alone.
#pragma once

#include <cstdint>

namespace platform::amstream {

// Largest header chunk taken (a stream format with its codec data, a name, a super-index).
constexpr std::uint32_t kMaxHeaderChunkBytes = 1u << 20;
// All header chunks together (a format for each of many streams adds up).
constexpr std::uint64_t kMaxHeaderBytes = 8u << 20;
// Largest legacy index: a million entries.
constexpr std::uint32_t kMaxIndexChunkBytes = 16u << 20;

// Whether the file read through `fd` (`size` bytes) has no header chunk over its cap. A file
// that is no RIFF file at all passes: the demuxer refuses it on its own.
bool AviHeaderWithinBudget(int fd, std::int64_t size);

}  // namespace platform::amstream
