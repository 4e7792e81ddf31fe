#include "amstream/stream_clock.h"

#include <algorithm>

namespace platform::amstream {
namespace {

// A device position that has not moved for this long means the device has stopped.
constexpr std::uint64_t kStallMicros = 500000;

}  // namespace

void StreamClock::FollowAudio(host::AudioDevice* device, const SoundtrackSource* source,
                              int sampleRate) {
    device_ = device;
    source_ = source;
    sampleRate_ = sampleRate;
    audio_ = device && source && sampleRate > 0;
}

std::uint64_t StreamClock::HeardFrames() const {
    // The soundtrack's frames still queued in the device have not been heard yet.
    const std::uint64_t handed = source_->TimelineFrames();
    const std::uint64_t queued = device_->FramesRendered() - device_->FramesPlayed();
    return handed > queued ? handed - queued : 0;
}

void StreamClock::Start() {
    if (running_) {
        return;
    }
    const std::uint64_t now = host::Current().NowMicros();
    anchorStream_ = lastValue_;
    anchorHost_ = now;
    if (audio_) {
        lastHeard_ = HeardFrames();
        lastChangeHost_ = now;
    }
    running_ = true;
}

void StreamClock::Stop() {
    if (running_) {
        NowMicros();
        running_ = false;
    }
}

std::int64_t StreamClock::NowMicros() {
    if (!running_) {
        return lastValue_;
    }
    const std::uint64_t now = host::Current().NowMicros();
    std::int64_t value = lastValue_;
    if (audio_) {
        const std::uint64_t heard = HeardFrames();
        if (heard != lastHeard_) {
            lastHeard_ = heard;
            lastChangeHost_ = now;
        }
        const std::uint64_t since = now - lastChangeHost_;
        if (since > kStallMicros) {
            // Carry on from here on the host's clock for the rest of the stream.
            audio_ = false;
            anchorStream_ = lastValue_;
            anchorHost_ = now;
        } else {
            value = static_cast<std::int64_t>(
                heard * 1000000u / static_cast<unsigned>(sampleRate_) + since);
        }
    }
    if (!audio_) {
        value = anchorStream_ + static_cast<std::int64_t>(now - anchorHost_);
    }
    lastValue_ = std::max(value, lastValue_);
    return lastValue_;
}

}  // namespace platform::amstream
