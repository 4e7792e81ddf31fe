// Inside the streaming service, not part of the platform's outward face.
// A movie file opened for the AVI demuxer alone, read through our own I/O callbacks on a
// regular file: nothing in the file can make libavformat open another file, a device or
// the network. Every read draws on a byte budget, so a broken file costs bounded work.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "win32/types.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace platform::amstream {

class MovieFile {
  public:
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    // S_OK and the opened file, or the failure: a missing file, something that is not a
    // regular file (refused before it is opened), a file whose header chunks are over their
    // caps, or a file the AVI demuxer does not accept.
    static HRESULT Open(const std::string& path, std::unique_ptr<MovieFile>& out);

    AVFormatContext* Format() const { return format_; }
    // Whether the file is shorter than its RIFF header says: it was cut off.
    bool Truncated() const { return truncated_; }
    // The next packet of any stream (av_read_frame), or a negative libav error; AVERROR_EOF
    // at the end. Fails once the budget is spent.
    int ReadPacket(AVPacket* packet);
    // Bytes the reads from now on may consume before they fail.
    void SetBudget(std::int64_t bytes) { budget_ = bytes; }

  private:
    MovieFile() = default;
    static int Read(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

    int fd_ = -1;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    std::int64_t budget_ = 0;
    bool truncated_ = false;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

}  // namespace platform::amstream
