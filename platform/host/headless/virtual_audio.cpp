/*
 * Turns virtual time into audio: RenderUntil mixes as many frames as the elapsed time calls for,
 * chunk by chunk, so rendered_ is both the amount mixed and the amount played.
 */
#include "host/headless/virtual_audio.h"

#include <algorithm>

namespace platform::host {
namespace {

// Frames mixed at a time, so that a long step of the clock needs no buffer of its size.
constexpr std::size_t kChunkFrames = 4096;

}  // namespace

VirtualAudio::VirtualAudio(AudioFormat format, std::uint64_t openedAtMicros, bool keepPlayed)
    : format_(format),
      opened_(openedAtMicros),
      keepPlayed_(keepPlayed),
      mixer_(format.channels),
      chunk_(kChunkFrames * static_cast<std::size_t>(std::max(format.channels, 1))) {}

std::uint64_t VirtualAudio::FramesPlayed() const {
    std::lock_guard lock(mutex_);
    return rendered_;
}

void VirtualAudio::RenderUntil(std::uint64_t nowMicros) {
    std::lock_guard lock(mutex_);
    // Worked out from the whole time since opening, so rounding down does not add up over many
    // small steps: at 48000 Hz, 50 microseconds give 2 frames, 100 give 4 and 1000 give 48. The
    // time must not lie before opened_, as the difference is unsigned.
    const std::uint64_t target =
        (nowMicros - opened_) * static_cast<std::uint64_t>(format_.sampleRate) / 1000000u;
    const auto channels = static_cast<std::size_t>(std::max(format_.channels, 1));
    while (rendered_ < target) {
        const auto frames =
            static_cast<std::size_t>(std::min<std::uint64_t>(target - rendered_, kChunkFrames));
        mixer_.Mix(chunk_.data(), frames);
        if (keepPlayed_) {
            // Only the part just mixed is kept, since the last chunk is often short.
            played_.insert(played_.end(), chunk_.begin(),
                           chunk_.begin() + static_cast<std::ptrdiff_t>(frames * channels));
        }
        rendered_ += frames;
    }
}

std::vector<std::int16_t> VirtualAudio::Played() const {
    std::lock_guard lock(mutex_);
    return played_;
}

}  // namespace platform::host
