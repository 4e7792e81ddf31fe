// Inside the streaming service, not part of the platform's outward face.
// Time arithmetic on values that come from the file: sums and products saturate at the ends
// of the 64-bit range instead of overflowing, and a time stamp that cannot be expressed in
// microseconds is reported as missing rather than as libav's INT64_MIN marker.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace platform::amstream {

constexpr std::int64_t kTimeMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kTimeMin = std::numeric_limits<std::int64_t>::min();

inline std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) {
        return b > 0 ? kTimeMax : kTimeMin;
    }
    return r;
}

inline std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r)) {
        return b < 0 ? kTimeMax : kTimeMin;
    }
    return r;
}

inline std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) {
        return (a < 0) != (b < 0) ? kTimeMin : kTimeMax;
    }
    return r;
}

// `value` ticks of `timeBase` in microseconds; empty for a missing time stamp, a broken time
// base, or a time beyond the 64-bit range (libav marks that with INT64_MIN).
inline std::optional<std::int64_t> CheckedMicros(std::int64_t value, AVRational timeBase) {
    if (value == AV_NOPTS_VALUE || timeBase.num <= 0 || timeBase.den <= 0) {
        return std::nullopt;
    }
    const std::int64_t r = av_rescale_q(value, timeBase, {1, 1000000});
    if (r == kTimeMin) {
        return std::nullopt;
    }
    return r;
}

}  // namespace platform::amstream
