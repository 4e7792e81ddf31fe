// The soundtrack: what reaches the audio device, and playing on without one.
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include "support/demo_fixture.h"

namespace kel::e2e {
namespace {

using namespace std::chrono_literals;

// The device format the SDL host opens: 48 kHz, two channels of signed 16-bit samples.
// SDL's disk driver writes exactly the samples played to its file, at the pace of a real
// device.
constexpr int kDeviceRate = 48000;
constexpr int kDeviceChannels = 2;

std::vector<std::int16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
    return samples;
}

struct Tone {
    double amplitude = 0;  // of the part at the tone's frequency
    double share = 0;      // of the channel's power in that part
};

// One channel of `frames` frames from `from` against a sine of `hz`.
Tone Measure(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t frames,
             int channel, double hz) {
    std::complex<double> sum;
    double power = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = samples[(from + i) * kDeviceChannels + static_cast<std::size_t>(channel)];
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / kDeviceRate;
        sum += x * std::polar(1.0, -phase);
        power += x * x;
    }
    Tone t;
    t.amplitude = 2 * std::abs(sum) / static_cast<double>(frames);
    t.share = power > 0 ? t.amplitude * t.amplitude / 2 / (power / static_cast<double>(frames)) : 0;
    return t;
}

class Sound : public DemoTest {};

// A stereo 22.05 kHz tone comes out of the 48 kHz device at its own pitch, with the
// louder left channel on the left (the movie's right channel is half as loud).
TEST_F(Sound, SoundtrackReachesTheAudioDevice) {
    auto movie = SmallMovie();
    movie.channels = 2;
    movie.toneHz = 1000;
    MakeMovie(movie);
    Process& demo = StartDemo();
    ASSERT_TRUE(WaitForFrame().has_value()) << "no frame of the movie on the screen";

    // A stretch inside the movie's first run, clear of where the sound sets in. The device
    // plays at its own pace, slower on a busy machine: the test waits until it is there.
    const std::size_t length = kDeviceRate / 2;
    std::vector<std::int16_t> samples;
    std::size_t frames = 0;
    std::size_t start = 0;
    const auto soundPlayed = [&] {
        samples = ReadSamples(AudioFile(0));
        frames = samples.size() / kDeviceChannels;
        start = 0;
        while (start < frames && std::abs(samples[start * kDeviceChannels]) < 256) {
            ++start;
        }
        return start + kDeviceRate / 10 + length <= frames;
    };
    WaitUntil(soundPlayed, 30s);
    ClickAt(X().Width() / 2, X().Height() / 2);
    ASSERT_EQ(demo.WaitExit(10s), std::optional<int>(0)) << demo.Status();

    ASSERT_TRUE(soundPlayed()) << "only " << frames << " frames of sound, " << start
                               << " of them before the tone";
    const std::size_t from = start + kDeviceRate / 10;
    const Tone left = Measure(samples, from, length, 0, movie.toneHz);
    const Tone right = Measure(samples, from, length, 1, movie.toneHz);
    EXPECT_GT(left.share, 0.95) << "the left channel is not the tone";
    EXPECT_GT(right.share, 0.95) << "the right channel is not the tone";
    EXPECT_GT(left.amplitude, 1000) << "the tone is hardly audible";
    EXPECT_NEAR(left.amplitude / right.amplitude, 2.0, 0.1);
}

// With no audio device the player says so in one message box, which blocks until the
// user answers it, and then plays the picture alone, without another box when the movie
// starts over.
TEST_F(Sound, WithoutAnAudioDeviceOneMessageBoxThenTheMovie) {
    auto movie = SmallMovie();
    movie.frames = 25;
    MakeMovie(movie);
    // A driver SDL does not have: no device, whatever the machine's sound hardware.
    Process& demo = StartDemo({{"SDL_AUDIODRIVER", "kel-no-such-driver"}});

    std::vector<TopWindow> boxes;
    const auto findBoxes = [&] {
        boxes.clear();
        for (const TopWindow& w : X().TopWindows()) {
            if (w.viewable && w.title != kWindowTitle) {
                boxes.push_back(w);
            }
        }
        return !boxes.empty();
    };
    ASSERT_TRUE(WaitUntil(findBoxes, kStartLimit)) << "no message box appeared";
    ASSERT_EQ(boxes.size(), 1u);
    // It waits for its answer: nothing plays meanwhile.
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(FrameOnScreen().has_value()) << "the movie plays behind the unanswered box";
    ASSERT_EQ(Tool({"xdotool", "key", "--window", std::to_string(boxes.front().id), "Return"}), 0);

    const auto frame = WaitForFrame();
    ASSERT_TRUE(frame.has_value()) << "no frame of the movie after the box";
    EXPECT_FALSE(findBoxes()) << "the box is still there";
    X().WindowsCreated();
    EXPECT_TRUE(WaitForOtherFrame(*frame).has_value()) << "the movie stays at " << *frame;
    // Past the end of the one-second movie, into its next run: the frame number goes back.
    int last = *frame;
    const auto startedOver = [&] {
        const auto now = FrameOnScreen();
        const bool back = now.has_value() && *now < last;
        last = now.value_or(last);
        return back;
    };
    EXPECT_TRUE(WaitUntil(startedOver, 30s)) << "the movie did not start over";
    EXPECT_EQ(X().WindowsCreated(), std::vector<XWindow>{}) << "another window or box appeared";
    EXPECT_TRUE(FrameOnScreen().has_value());

    ClickAt(X().Width() / 2, X().Height() / 2);
    EXPECT_EQ(demo.WaitExit(10s), std::optional<int>(0)) << demo.Status();
}

}  // namespace
}  // namespace kel::e2e
