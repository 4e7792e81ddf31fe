// The sources of the one audio device mixed into its output: each source's frames summed,
// saturated to 16 bits. Every host's device mixes through one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/host.h"

namespace platform::host {

class Mixer {
  public:
    explicit Mixer(int channels);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // A source added twice is mixed once. Short of memory, the source stays silent (a line
    // on stderr): nothing is thrown into the caller.
    void Add(AudioSource* source);
    // Waits out a mix in progress: once it returns, the source is not called again.
    void Remove(AudioSource* source);
    void RemoveAll();

    // Writes `frames` frames of the sum of every source into `out`; silence without any.
    void Mix(std::int16_t* out, std::size_t frames);

  private:
    std::size_t channels_;
    std::mutex mutex_;  // held for a whole mix
    std::vector<AudioSource*> sources_;
    std::vector<std::int32_t> sum_;
    std::vector<std::int16_t> part_;
};

}  // namespace platform::host
