// Inside the streaming service, not part of the platform's outward face.
// The picture's packets on their way from the thread that reads the file to the thread that
// decodes them, and how the reading ended once it has. Both sides may use it at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "amstream/av_handles.h"
#include "win32/types.h"

namespace platform::amstream {

class PacketQueue {
  public:
    // Full at `maxPackets` packets or `maxBytes` bytes.
    PacketQueue(std::size_t maxPackets, std::int64_t maxBytes)
        : maxPackets_(maxPackets), maxBytes_(maxBytes) {}

    struct End {
        bool ended = false;  // no packet will come after those queued
        // The decoder is to give out what it still holds before `result` (the file ended);
        // otherwise `result` comes right after the last packet (the reading failed).
        bool drain = false;
        HRESULT result = S_OK;  // MS_S_ENDOFSTREAM, or the failure that ended the picture
    };

    void Push(PacketPtr packet);
    // The oldest packet, null when none waits.
    PacketPtr Pop();
    // No packet comes after those queued: the end `result`, with `drain` as in End. The
    // first end set is kept.
    void EndWith(bool drain, HRESULT result);

    std::size_t Size() const;
    // No more is to be read until the decoder has taken some.
    bool Full() const;
    End Ended() const;

  private:
    const std::size_t maxPackets_;
    const std::int64_t maxBytes_;
    mutable std::mutex mutex_;
    std::deque<PacketPtr> packets_;
    std::int64_t bytes_ = 0;
    End end_;
};

}  // namespace platform::amstream
