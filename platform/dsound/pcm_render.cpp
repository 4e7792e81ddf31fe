#include "dsound/pcm_render.h"

#include <algorithm>
#include <cstring>

namespace platform::dsound {
namespace {

constexpr int kFractionBits = 32;
constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << kFractionBits) - 1;

std::int32_t Sample(const std::uint8_t* data, std::size_t frame, int channel,
                    const PcmFormat& format) {
    const std::size_t index = frame * static_cast<std::size_t>(format.channels) + channel;
    if (format.bits == 8) {
        return (static_cast<std::int32_t>(data[index]) - 128) * 256;
    }
    std::int16_t value;
    std::memcpy(&value, data + index * 2, sizeof value);
    return value;
}

}  // namespace

void RenderPcm(const std::uint8_t* data, std::size_t sourceFrames, const PcmFormat& source,
               const host::AudioFormat& device, PlayCursor& cursor, std::int16_t* out,
               std::size_t frames) {
    const std::size_t outChannels = static_cast<std::size_t>(device.channels);
    std::fill(out, out + frames * outChannels, std::int16_t{0});
    if (!cursor.playing || sourceFrames == 0) {
        return;
    }
    const std::uint64_t step = (static_cast<std::uint64_t>(source.rate) << kFractionBits) /
                               static_cast<std::uint64_t>(device.sampleRate);
    const std::uint64_t end = static_cast<std::uint64_t>(sourceFrames) << kFractionBits;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t frame = cursor.Frame();
        const std::int64_t fraction = static_cast<std::int64_t>(cursor.position & kFractionMask);
        // The frame after the last one is the first again when looping; a buffer played
        // once holds its last frame rather than fading towards silence.
        std::size_t next = frame + 1;
        if (next == sourceFrames) {
            next = cursor.looping ? 0 : frame;
        }
        std::int32_t value[2] = {0, 0};
        for (int c = 0; c < source.channels; ++c) {
            const std::int64_t a = Sample(data, frame, c, source);
            const std::int64_t b = Sample(data, next, c, source);
            value[c] = static_cast<std::int32_t>(a + (((b - a) * fraction) >> kFractionBits));
        }
        std::int16_t* o = out + i * outChannels;
        if (source.channels == 1) {
            std::fill(o, o + outChannels, static_cast<std::int16_t>(value[0]));
        } else if (outChannels == 1) {
            o[0] = static_cast<std::int16_t>((value[0] + value[1]) / 2);
        } else {
            o[0] = static_cast<std::int16_t>(value[0]);
            o[1] = static_cast<std::int16_t>(value[1]);
        }

        cursor.position += step;
        if (cursor.position >= end) {
            if (cursor.looping) {
                cursor.position %= end;
            } else {
                cursor.playing = false;
                cursor.position = 0;
                return;
            }
        }
    }
}

}  // namespace platform::dsound
