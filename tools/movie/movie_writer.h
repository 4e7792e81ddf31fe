// Writes a test movie: an AVI file whose frames show their own number (frame_code.h) and
// whose soundtrack, if any, is a sine tone. Encoded with libavcodec's own encoders.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kel::movie {

struct MovieOptions {
    std::string videoCodec = "cinepak";  // any libavcodec video encoder that fits in AVI
    int width = 320;
    int height = 240;
    std::string frameRate = "15";  // a number or a ratio such as 30000/1001
    int frames = 75;
    std::string audioCodec = "pcm_s16le";  // pcm_s16le, pcm_u8, adpcm_ima_wav, adpcm_ms or "none"
    int sampleRate = 22050;
    int channels = 1;
    double toneHz = 440.0;
    // Length of the tone; negative: as long as the video.
    double audioSeconds = -1.0;
    // Frame `holdAt` stays on for `holdFrames` frame times more (as empty chunks, which
    // repeat the frame before), and the frames after it come that much later.
    int holdAt = -1;
    int holdFrames = 0;
    // The encoder's pixel format by name; empty: the one closest to RGB.
    std::string pixelFormat;
    // Options handed to the video encoder (name, value), e.g. {"refs", "16"}.
    std::vector<std::pair<std::string, std::string>> videoOptions;
    // Frames with detail below the code rows (DrawDetailedFrame) rather than plain ones.
    bool detailed = false;
};

// Empty on success, otherwise what went wrong. A partly written file is removed.
std::string WriteMovie(const std::string& path, const MovieOptions& options);

// Sample `index` of channel `channel` of the tone, in -1 .. 1. Each channel has its own
// level (half scale divided by the channel's number plus one) so that a swap shows.
double ToneValue(const MovieOptions& options, std::int64_t index, int channel);
// Frames of sound the movie holds before encoders round up to whole blocks.
std::int64_t ToneFrames(const MovieOptions& options);

}  // namespace kel::movie
