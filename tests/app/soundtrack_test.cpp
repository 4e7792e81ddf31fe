// The movie's sound as the whole program plays it: the device hears the soundtrack sample
// for sample, and the loop starts sound and picture over together.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "program_fixture.h"

namespace {

using kel::test::ProgramTest;
using kel::test::SmallMovie;

class Soundtrack : public ProgramTest {};

// Where `want` stands in `heard` as a whole, from `from` on, on a frame boundary.
std::optional<std::size_t> Find(const std::vector<std::int16_t>& heard,
                                const std::vector<std::int16_t>& want, std::size_t from,
                                std::size_t channels) {
    for (std::size_t at = from; at + want.size() <= heard.size(); at += channels) {
        if (std::equal(want.begin(), want.end(), heard.begin() + static_cast<std::ptrdiff_t>(at))) {
            return at;
        }
    }
    return std::nullopt;
}

TEST_F(Soundtrack, TheDeviceHearsTheToneWholeOnEveryPass) {
    constexpr int kFrames = 10;
    const auto options = SmallMovie(kFrames);  // 48 kHz stereo: the device's own format
    MakeMovie(options);
    ASSERT_EQ(Host().Config().audioFormat.sampleRate, options.sampleRate);
    ASSERT_EQ(Host().Config().audioFormat.channels, options.channels);
    Host().ScheduleMouseUp(2 * kFrames * 40'000 + 200'000);
    EXPECT_EQ(Run(), 0);

    const std::size_t channels = static_cast<std::size_t>(options.channels);
    const auto frames = static_cast<std::size_t>(kel::movie::ToneFrames(options));
    std::vector<std::int16_t> tone(frames * channels);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(
            std::lrint(kel::movie::ToneValue(options, static_cast<std::int64_t>(i / channels),
                                             static_cast<int>(i % channels)) *
                       32767.0));
    }
    const std::vector<std::int16_t> heard = Host().PlayedAudio();
    const auto first = Find(heard, tone, 0, channels);
    ASSERT_TRUE(first) << "the first pass's soundtrack, whole";
    const auto second = Find(heard, tone, *first + tone.size(), channels);
    ASSERT_TRUE(second) << "the second pass starts the soundtrack over, whole";
    // The restart costs no more than a frame period of silence between the passes.
    EXPECT_LE(*second - (*first + tone.size()), 2 * 1920 * channels);
}

}  // namespace
