/*
 * Sums the registered sources in 32 bits, chunk by chunk, and saturates the result to 16 bits. Mix
 * holds the mutex from start to end, so the set of sources cannot change during a mix; the mutex
 * is not recursive, so a source must not call the mixer from Render.
 */
#include "host/common/mixer.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace platform::host {
namespace {

// Frames mixed at a time: the scratch buffers stay this size however much is asked for.
constexpr std::size_t kChunkFrames = 1024;

}  // namespace

// channels_ is declared before the buffers and so is set first; a count below 1 is taken as 1.
Mixer::Mixer(int channels)
    : channels_(static_cast<std::size_t>(std::max(channels, 1))),
      sum_(kChunkFrames * channels_),
      part_(kChunkFrames * channels_) {}

void Mixer::Add(AudioSource* source) {
    std::lock_guard lock(mutex_);
    if (source == nullptr ||
        std::find(sources_.begin(), sources_.end(), source) != sources_.end()) {
        return;
    }
    try {
        sources_.push_back(source);
    } catch (const std::bad_alloc&) {
        std::fputs("audio: a sound is left silent: out of memory\n", stderr);
    }
}

void Mixer::Remove(AudioSource* source) {
    std::lock_guard lock(mutex_);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void Mixer::RemoveAll() {
    std::lock_guard lock(mutex_);
    sources_.clear();
}

void Mixer::Mix(std::int16_t* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kChunkFrames, frames - done);
        const std::size_t samples = n * channels_;
        std::fill_n(sum_.begin(), samples, 0);
        for (AudioSource* source : sources_) {
            // Cleared for each source, so that one writing too little leaves silence, not the
            // previous source's sound.
            std::fill_n(part_.begin(), samples, 0);
            source->Render(part_.data(), n);
            for (std::size_t i = 0; i < samples; ++i) {
                sum_[i] += part_[i];
            }
        }
        std::int16_t* dst = out + done * channels_;
        for (std::size_t i = 0; i < samples; ++i) {
            // Clamped only once all sources are in: 30000 + 10000 - 20000 gives 20000, while 30000
            // + 10000 gives 32767.
            dst[i] = static_cast<std::int16_t>(std::clamp(sum_[i], -32768, 32767));
        }
        done += n;
    }
}

}  // namespace platform::host
