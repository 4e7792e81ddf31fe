// The headless host's audio device, on the virtual clock: its sources are mixed up to the
// current virtual time whenever the time is read or moves, on the caller's thread. What was
// played is kept when asked for.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/common/mixer.h"
#include "host/host.h"

namespace platform::host {

class VirtualAudio final : public AudioDevice {
  public:
    VirtualAudio(AudioFormat format, std::uint64_t openedAtMicros, bool keepPlayed);

    AudioFormat Format() const override { return format_; }
    void AddSource(AudioSource* source) override { mixer_.Add(source); }
    void RemoveSource(AudioSource* source) override { mixer_.Remove(source); }
    // Nothing is queued: what was rendered has been heard.
    std::uint64_t FramesPlayed() const override;
    std::uint64_t FramesRendered() const override { return FramesPlayed(); }

    void RenderUntil(std::uint64_t nowMicros);
    std::vector<std::int16_t> Played() const;

  private:
    AudioFormat format_;
    std::uint64_t opened_;
    bool keepPlayed_;
    Mixer mixer_;
    mutable std::mutex mutex_;
    std::uint64_t rendered_ = 0;
    std::vector<std::int16_t> chunk_;
    std::vector<std::int16_t> played_;
};

}  // namespace platform::host
