/*
 * Drives audio sources from the virtual clock of an inner headless host and drops the samples. The
 * time, sleep and event methods call CatchUp, which has the Device render the frames that have
 * come due since the last call. Sources therefore run on the thread that makes such a call, and a
 * mutex guards the source list and frame count.
 */
#include "quiet_host.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace kel::test {

class QuietHost::Device final : public platform::host::AudioDevice {
  public:
    Device(platform::host::AudioFormat format, std::uint64_t openedAt)
        : format_(format), opened_(openedAt) {}

    platform::host::AudioFormat Format() const override { return format_; }
    void AddSource(platform::host::AudioSource* s) override {
        std::lock_guard lock(mutex_);
        sources_.push_back(s);
    }
    void RemoveSource(platform::host::AudioSource* s) override {
        std::lock_guard lock(mutex_);
        sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
    }
    std::uint64_t FramesPlayed() const override {
        std::lock_guard lock(mutex_);
        return rendered_;
    }
    // There is no latency to model: a frame counts as played as soon as it is rendered.
    std::uint64_t FramesRendered() const override { return FramesPlayed(); }

    // The target is worked out from the opening time, not added up call by call, so rounding does
    // not build up. At 48000 Hz, 1000 microseconds after opening give frame 48, and 20 give frame
    // 0, which renders nothing.
    void RenderUntil(std::uint64_t nowMicros) {
        std::lock_guard lock(mutex_);
        const std::uint64_t target =
            (nowMicros - opened_) * static_cast<std::uint64_t>(format_.sampleRate) / 1000000u;
        if (target <= rendered_) {
            return;
        }
        const auto frames = static_cast<std::size_t>(target - rendered_);
        scratch_.resize(frames * static_cast<std::size_t>(format_.channels));
        for (platform::host::AudioSource* s : sources_) {
            s->Render(scratch_.data(), frames);
        }
        rendered_ = target;
    }

  private:
    platform::host::AudioFormat format_;
    std::uint64_t opened_;
    // Recursive because Render runs with the lock held: a source that asks for FramesPlayed from
    // there would deadlock on a plain mutex.
    mutable std::recursive_mutex mutex_;
    std::vector<platform::host::AudioSource*> sources_;
    std::uint64_t rendered_ = 0;
    std::vector<std::int16_t> scratch_;
};

QuietHost::QuietHost(platform::host::MachineConfig config) {
    config.audioDevice = false;  // the headless host's own device would keep a record
    // Copied out before config is moved from.
    const platform::host::AudioFormat format = config.audioFormat;
    inner_ = std::make_unique<platform::host::HeadlessHost>(std::move(config));
    audio_ = std::make_unique<Device>(format, inner_->NowMicros());
}

QuietHost::~QuietHost() = default;

void QuietHost::CatchUp() {
    audio_->RenderUntil(inner_->NowMicros());
}

std::uint64_t QuietHost::NowMicros() {
    CatchUp();
    return inner_->NowMicros();
}

void QuietHost::SleepMicros(std::uint64_t micros) {
    inner_->SleepMicros(micros);
    CatchUp();
}

bool QuietHost::PollEvent(platform::host::Event& event) {
    const bool got = inner_->PollEvent(event);
    CatchUp();
    return got;
}

void QuietHost::WaitEvent(std::uint64_t timeoutMicros) {
    inner_->WaitEvent(timeoutMicros);
    CatchUp();
}

platform::host::AudioDevice* QuietHost::Audio() {
    return audio_.get();
}

}  // namespace kel::test
