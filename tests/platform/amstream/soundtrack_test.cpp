// The soundtrack reaches the audio device sample for sample, resampled to the device's
// format; the soundtrack source and the stream clock on their own.
#include <algorithm>
#include <cmath>

#include "amstream/soundtrack_source.h"
#include "amstream/stream_clock.h"
#include "movie_fixture.h"

namespace kel::test {
namespace {

struct SoundCase {
    const char* name;
    const char* codec;
    int rate;
    int channels;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.name;
}

const SoundCase kSounds[] = {
    {"Pcm16_DeviceFormat", "pcm_s16le", 48000, 2},
    {"Pcm8_Mono11k", "pcm_u8", 11025, 1},
    {"ImaAdpcm_Stereo22k", "adpcm_ima_wav", 22050, 2},
    {"MsAdpcm_Mono44k", "adpcm_ms", 44100, 1},
};

class SoundPlayback : public MovieTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundPlayback, TheDeviceHearsTheDecodedSoundtrackSampleForSample) {
    const SoundCase& c = GetParam();
    movie::MovieOptions options;
    options.videoCodec = "msvideo1";
    options.width = 64;
    options.height = 48;
    options.frameRate = "10";
    options.frames = 12;
    options.audioCodec = c.codec;
    options.sampleRate = c.rate;
    options.channels = c.channels;
    options.toneHz = 1000;
    const std::string path = Make("movie.avi", options);
    const platform::host::AudioFormat device = Host().Config().audioFormat;
    const std::size_t channels = static_cast<std::size_t>(device.channels);

    const std::uint64_t startedAt = Host().NowMicros();
    const PlayRecord r = Play(path);
    ASSERT_EQ(r.end, MS_S_ENDOFSTREAM);
    const std::vector<std::int16_t> heard = Host().PlayedAudio();
    const std::vector<std::int16_t> expected = ReferenceSound(path, device);

    const std::size_t offset =
        static_cast<std::size_t>(startedAt * device.sampleRate / 1000000u) * channels;
    ASSERT_GE(heard.size(), offset);
    const std::size_t compared = std::min(heard.size() - offset, expected.size());
    // Everything up to the video's end (1.2 s) was heard.
    EXPECT_GE(compared + 2 * channels,
              static_cast<std::size_t>(1.2 * device.sampleRate) * channels);
    std::size_t mismatches = 0;
    std::size_t first = compared;
    for (std::size_t i = 0; i < compared; ++i) {
        if (heard[offset + i] != expected[i]) {
            first = std::min(first, i);
            ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first at sample " << first;
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(offset),
                            [](std::int16_t s) { return s == 0; }));

    if (c.rate == device.sampleRate && c.channels == device.channels) {
        // Nothing to resample: the device hears the very samples the tool wrote.
        for (std::size_t i = 0; i < 2000; ++i) {
            const double v = movie::ToneValue(options, static_cast<std::int64_t>(i / channels),
                                              static_cast<int>(i % channels));
            ASSERT_EQ(heard[offset + i], static_cast<std::int16_t>(std::lrint(v * 32767.0))) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundPlayback, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundtrackSource, AGapIsSilenceAndItsLengthIsDroppedFromWhatComesNext) {
    platform::amstream::SoundtrackSource source(2);
    std::vector<std::int16_t> out(8, 7);
    source.Render(out.data(), 4);  // nothing yet: 4 frames of silence owed
    EXPECT_EQ(out, std::vector<std::int16_t>(8, 0));
    source.Push({1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6});
    source.Push({7, -7, 8, -8});
    source.Render(out.data(), 3);
    // Frames 1 to 4 had their time during the gap; 5, 6 and 7 follow across the chunks.
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 6),
              (std::vector<std::int16_t>{5, -5, 6, -6, 7, -7}));
    EXPECT_EQ(source.FramesRendered(), 7u);
    source.Finish();
    source.Render(out.data(), 2);  // the last frame, then the end: silence owes nothing
    EXPECT_EQ(std::vector<std::int16_t>(out.begin(), out.begin() + 4),
              (std::vector<std::int16_t>{8, -8, 0, 0}));
    source.Push({9, -9});
    source.Render(out.data(), 1);
    EXPECT_EQ(out[0], 9);
}

// A device whose positions the test sets.
class FakeDevice final : public platform::host::AudioDevice {
  public:
    platform::host::AudioFormat Format() const override { return {48000, 2}; }
    void AddSource(platform::host::AudioSource*) override {}
    void RemoveSource(platform::host::AudioSource*) override {}
    std::uint64_t FramesPlayed() const override { return played; }
    std::uint64_t FramesRendered() const override { return rendered; }
    std::uint64_t played = 0;
    std::uint64_t rendered = 0;
};

class StreamClockTest : public HeadlessTest {};

TEST_F(StreamClockTest, FollowsWhatWasHeardAndTheHostOnceTheDeviceStalls) {
    FakeDevice device;
    platform::amstream::SoundtrackSource source(2);
    platform::amstream::StreamClock clock;
    clock.FollowAudio(&device, &source, 48000);
    clock.Start();
    EXPECT_EQ(clock.NowMicros(), 0);

    std::vector<std::int16_t> buffer(2 * 4800);
    source.Render(buffer.data(), 4800);
    device.rendered = 9600;
    device.played = 7200;  // 2400 frames of ours still queued in the device
    EXPECT_EQ(clock.NowMicros(), 50'000);
    // Between the device's position updates the clock runs on with the host's.
    Host().SleepMicros(4'000);
    EXPECT_EQ(clock.NowMicros(), 54'000);
    // A device that jumps back by its queue never turns the clock back.
    device.played = 7000;
    EXPECT_EQ(clock.NowMicros(), 54'000);

    // The device stops moving: after half a second the host's clock takes over for good.
    for (int i = 0; i < 10; ++i) {
        Host().SleepMicros(100'000);
        clock.NowMicros();
    }
    const std::int64_t atStall = clock.NowMicros();
    EXPECT_GE(atStall, 500'000);
    Host().SleepMicros(250'000);
    EXPECT_EQ(clock.NowMicros(), atStall + 250'000);

    clock.Stop();
    Host().SleepMicros(1'000'000);
    EXPECT_EQ(clock.NowMicros(), atStall + 250'000);
}

}  // namespace
}  // namespace kel::test
