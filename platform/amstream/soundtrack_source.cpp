/*
 * Queues decoded chunks at the back in Push and copies them out from the front in Render, under
 * one mutex. Frames to pass over are kept as two counts, debt_ and skip_, which Render uses up
 * before it copies anything. The running totals are atomics, so they are read without the lock.
 */
#include "amstream/soundtrack_source.h"

#include <algorithm>
#include <cstring>

namespace platform::amstream {

void SoundtrackSource::Push(std::vector<std::int16_t> samples) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels_);
    if (frames == 0) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        chunks_.push_back(std::move(samples));
    }
    // Raised after the chunk is queued, so the total never runs ahead of what Render can reach.
    pushed_ += frames;
}

void SoundtrackSource::Finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    // Frames owed for an earlier gap are forgiven, so the last chunks are not cut short.
    debt_ = 0;
}

void SoundtrackSource::Skip(std::uint64_t frames) {
    std::lock_guard lock(mutex_);
    skip_ += frames;
    skipped_ += frames;
}

void SoundtrackSource::Render(std::int16_t* out, std::size_t frames) {
    const std::size_t channels = static_cast<std::size_t>(channels_);
    std::size_t wanted = frames * channels;
    {
        std::lock_guard lock(mutex_);
        std::size_t drop = static_cast<std::size_t>(debt_ + skip_) * channels;
        while (!chunks_.empty() && (drop > 0 || wanted > 0)) {
            std::vector<std::int16_t>& front = chunks_.front();
            const std::size_t left = front.size() - frontOffset_;
            const std::size_t dropped = std::min(drop, left);
            drop -= dropped;
            frontOffset_ += dropped;
            const std::size_t taken = std::min(wanted, left - dropped);
            std::memcpy(out, front.data() + frontOffset_, taken * sizeof(std::int16_t));
            out += taken;
            wanted -= taken;
            frontOffset_ += taken;
            if (frontOffset_ == front.size()) {
                chunks_.pop_front();
                frontOffset_ = 0;
            }
        }
        // What could not be dropped yet is dropped from what arrives later, the skip first.
        const std::uint64_t left = drop / channels;
        const std::uint64_t skipLeft = std::min(left, skip_);
        debt_ = left - skipLeft;
        skip_ = skipLeft;
        // In stereo, 480 frames wanted with 300 queued and a skip_ of 100: 200 are copied and 280
        // become debt.
        if (wanted > 0 && !finished_) {
            debt_ += wanted / channels;
        }
    }
    std::fill(out, out + wanted, std::int16_t{0});
    rendered_ += frames;
}

}  // namespace platform::amstream
