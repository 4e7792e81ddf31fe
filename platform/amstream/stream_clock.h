// Inside the streaming service, not part of the platform's outward face.
// The stream's clock, in microseconds of movie time while the stream runs. Where the movie
// has sound on the audio device it follows what the listener has heard of the soundtrack,
// smoothed between the device's position updates; otherwise, or once the device stops
// moving, the host's monotonic clock.
#pragma once

#include <cstdint>

#include "amstream/soundtrack_source.h"
#include "host/host.h"

namespace platform::amstream {

class StreamClock {
  public:
    void FollowAudio(host::AudioDevice* device, const SoundtrackSource* source, int sampleRate);
    void Start();
    void Stop();
    bool Running() const { return running_; }
    // Never goes backwards.
    std::int64_t NowMicros();

  private:
    std::uint64_t HeardFrames() const;

    host::AudioDevice* device_ = nullptr;
    const SoundtrackSource* source_ = nullptr;
    int sampleRate_ = 0;
    bool running_ = false;
    bool audio_ = false;
    // Monotonic mode: the stream time at the host time of the last start.
    std::int64_t anchorStream_ = 0;
    std::uint64_t anchorHost_ = 0;
    // Audio mode: the last position seen and the host time it was first seen.
    std::uint64_t lastHeard_ = 0;
    std::uint64_t lastChangeHost_ = 0;
    std::int64_t lastValue_ = 0;
};

}  // namespace platform::amstream
