// Inside DirectSound, not part of the platform's outward face.
// Reading a buffer of 8-bit (unsigned) or 16-bit (signed, little-endian) PCM into the
// device's format: signed 16-bit samples at the device's rate and channel count, with
// linear interpolation between source frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"

namespace platform::dsound {

struct PcmFormat {
    int channels = 1;  // 1 or 2
    int bits = 16;     // 8 or 16
    int rate = 22050;
};

struct PlayCursor {
    // Position in source frames, 32 fractional bits.
    std::uint64_t position = 0;
    bool playing = false;
    bool looping = false;
    std::uint32_t Frame() const { return static_cast<std::uint32_t>(position >> 32); }
};

// Writes `frames` device frames to `out` and advances the cursor. A buffer played once
// stops at its end, its cursor back at the start, and the rest is silence; a looping one
// wraps. A cursor that is not playing gives silence.
void RenderPcm(const std::uint8_t* data, std::size_t sourceFrames, const PcmFormat& source,
               const host::AudioFormat& device, PlayCursor& cursor, std::int16_t* out,
               std::size_t frames);

}  // namespace platform::dsound
