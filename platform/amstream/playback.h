// Inside the streaming service, not part of the platform's outward face.
// One multimedia stream's playback: the movie reader, the soundtrack on the host's audio
// device from run to stop, the stream clock, and the pacing of frames.
//
// Everything runs on the caller's thread: an update decodes the next frame itself and reads
// the sound far enough ahead that the device never runs dry while that frame is due. Only
// the soundtrack's Render runs on the device's thread, and it only copies. On the headless
// host this makes playback exact and repeatable on the virtual clock.
//
// Keeping up: a frame is shown when it is due; a late frame is shown at once. When the
// caller has fallen so far behind that the frame after a decoded one is due already, that
// decoded frame is passed over, but never more than three in a row, so the screen keeps
// changing however slow the caller is, and the picture catches up with the sound.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "amstream/movie_reader.h"
#include "amstream/stream_clock.h"
#include "host/host.h"

namespace platform::amstream {

class Playback {
  public:
    Playback() = default;
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Plays the sound on `device` (null: silently, on the host's monotonic clock).
    HRESULT Open(const std::string& path, host::AudioDevice* device);
    bool IsOpen() const { return reader_ != nullptr; }
    const MovieReader* Reader() const { return reader_.get(); }
    // Without a clock, updates hand out frames as fast as they are decoded.
    void SetClockless(bool clockless) { clockless_ = clockless; }

    HRESULT Run();
    void Stop();
    bool Running() const { return running_; }
    std::int64_t NowMicros() { return clock_.NowMicros(); }

    // The next frame to show; MS_S_ENDOFSTREAM once the last frame has had its time.
    HRESULT NextFrame(DecodedFrame& out);
    // Returns when the stream clock reaches `dueMicros`.
    void WaitUntil(std::int64_t dueMicros);

  private:
    std::unique_ptr<MovieReader> reader_;
    host::AudioDevice* device_ = nullptr;
    StreamClock clock_;
    bool running_ = false;
    bool playing_ = false;  // the soundtrack is a source of the device
    bool clockless_ = false;
    // The first frame, decoded by the first Run before the clock starts.
    bool primed_ = false;
    bool ran_ = false;
    HRESULT primedResult_ = S_OK;
    DecodedFrame primedFrame_;
};

}  // namespace platform::amstream
