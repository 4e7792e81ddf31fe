// Inside the streaming service, not part of the platform's outward face.
// The movie's soundtrack as a source of the host's audio device. The decoder pushes whole
// chunks of device-format samples; Render, on the device's thread, only copies under a short
// lock and never waits for the decoder. When it runs dry before the soundtrack's end, the
// frames it had to fill with silence are dropped from the audio that arrives later, so the
// sound stays in step with the device's position, which is the stream's clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "host/host.h"

namespace platform::amstream {

class SoundtrackSource final : public host::AudioSource {
  public:
    explicit SoundtrackSource(int channels) : channels_(channels) {}

    // Interleaved samples, a whole number of frames.
    void Push(std::vector<std::int16_t> samples);
    // Nothing more will come; silence from now on is the end, not a gap.
    void Finish();
    // Passes over the soundtrack's next `frames` frames before anything is played: the
    // part that falls in the device's queue ahead of the listener when playing starts.
    void Skip(std::uint64_t frames);

    void Render(std::int16_t* out, std::size_t frames) override;

    // Frames handed to the device, silence included.
    std::uint64_t FramesRendered() const { return rendered_.load(); }
    // Frames handed to the device plus those skipped: where the soundtrack's timeline is.
    std::uint64_t TimelineFrames() const { return rendered_.load() + skipped_.load(); }
    // Frames pushed so far (the soundtrack's buffered end).
    std::uint64_t FramesPushed() const { return pushed_.load(); }
    bool Finished() const { return finished_.load(); }

  private:
    const int channels_;
    std::mutex mutex_;
    std::deque<std::vector<std::int16_t>> chunks_;
    std::size_t frontOffset_ = 0;  // samples of the front chunk already used
    std::uint64_t debt_ = 0;       // frames to drop from what arrives next
    std::uint64_t skip_ = 0;       // frames still to skip, kept through Finish
    std::atomic<std::uint64_t> skipped_{0};
    std::atomic<bool> finished_{false};
    std::atomic<std::uint64_t> rendered_{0};
    std::atomic<std::uint64_t> pushed_{0};
};

}  // namespace platform::amstream
