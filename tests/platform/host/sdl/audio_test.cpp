// The SDL host's audio device on SDL's disk driver, which writes exactly what is played:
// sources' samples reach it, mixed with saturation, a removed source is never called again,
// and a source's count of frames is never ahead of the device's. Without a working driver
// there is no device, and no crash.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "host/sdl/sdl_host.h"
#include "x_desktop.h"

namespace kel::test {
namespace {

namespace fs = std::filesystem;
using platform::host::AudioDevice;
using platform::host::AudioSource;
using platform::host::SdlHost;

// Plays left = value, right = `right(value)`, `value` from `first` on (or constant).
class TestSource final : public AudioSource {
  public:
    // With `ramp` true the two fixed values are ignored.
    TestSource(std::int16_t left, std::int16_t right, bool ramp)
        : left_(left), right_(right), ramp_(ramp) {}

    // SDL calls this from its audio thread while the test thread reads the counters, which is why
    // they are atomic.
    void Render(std::int16_t* out, std::size_t frames) override {
        // Remove() sets the flag only after RemoveSource has returned, so a call that sees it set
        // came too late.
        if (removed) {
            ++lateCalls;
        }
        for (std::size_t f = 0; f < frames; ++f) {
            // Counting from the total made so far carries the ramp across blocks. Frame 0 gives 1,
            // frame 29999 gives 30000 and frame 30000 starts again at 1.
            const std::uint64_t n = produced + f;
            out[2 * f] = ramp_ ? Left(n) : left_;
            out[2 * f + 1] = ramp_ ? static_cast<std::int16_t>(-Left(n)) : right_;
        }
        // Raised after the block is filled, so a frame that is counted has already been written to
        // the buffer.
        produced += frames;
    }

    // The ramp: never 0, so it stands out from silence.
    static std::int16_t Left(std::uint64_t n) { return static_cast<std::int16_t>(n % 30000 + 1); }

    std::atomic<std::uint64_t> produced{0};
    std::atomic<bool> removed{false};
    std::atomic<int> lateCalls{0};

  private:
    std::int16_t left_;
    std::int16_t right_;
    bool ramp_;
};

// Points SDL at the disk driver and at a file in a folder named after the process. Tests make
// their SdlHost in the body, after the fixture has set both variables. The folder is declared
// before the variables because the file's path is built from it.
class DiskAudio : public ::testing::Test {
  protected:
    DiskAudio()
        : dir_(fs::temp_directory_path() / ("kel-audio-test-" + std::to_string(getpid()))),
          driver_("SDL_AUDIODRIVER", "disk"),
          file_("SDL_DISKAUDIOFILE", (dir_ / "played.raw").string()) {
        fs::create_directories(dir_);
    }
    ~DiskAudio() override { fs::remove_all(dir_); }

    // Waits (really: the disk driver plays at real-time pace) until `source` made `frames`.
    static bool WaitFor(const TestSource& source, std::uint64_t frames) {
        // The limit turns a device that never asks for samples into a failed test instead of an
        // endless wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (source.produced < frames) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The order matters: with the flag set first, a callback still running during the removal
    // would be counted as late.
    static void Remove(AudioDevice& device, TestSource& source) {
        device.RemoveSource(&source);
        source.removed = true;
    }

    // The disk file as frames (left, right).
    std::vector<std::pair<std::int16_t, std::int16_t>> Played() const {
        std::ifstream in(dir_ / "played.raw", std::ios::binary);
        std::vector<std::pair<std::int16_t, std::int16_t>> frames;
        std::int16_t lr[2];
        // Reads four bytes at a time, one frame of two 16-bit samples; an incomplete frame at the
        // end is dropped.
        while (in.read(reinterpret_cast<char*>(lr), sizeof lr)) {
            frames.emplace_back(lr[0], lr[1]);
        }
        return frames;
    }

  private:
    fs::path dir_;
    ScopedEnv driver_;
    ScopedEnv file_;
};

TEST_F(DiskAudio, SourceSamplesReachTheDeviceInOrderAndAreCounted) {
    TestSource ramp(0, 0, true);
    std::uint64_t produced = 0;
    {
        // The host lives in an inner block so that it is gone, and its device with it, before
        // Played() reads the file. The source stands outside and outlives it.
        SdlHost host;
        AudioDevice* device = host.Audio();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(host.Audio(), device) << "one device, opened once";
        EXPECT_EQ(device->Format().sampleRate, 48000);
        EXPECT_EQ(device->Format().channels, 2);

        device->AddSource(&ramp);
        // 9600 frames are 0.2 seconds of sound at 48 kHz.
        ASSERT_TRUE(WaitFor(ramp, 9600));
        std::uint64_t last = 0;
        for (int i = 0; i < 5; ++i) {
            // Read before FramesRendered: the audio thread may render more in between, which can
            // only widen the gap and not break the comparison.
            const std::uint64_t played = device->FramesPlayed();
            EXPECT_GE(played, last) << "the listener never goes back";
            EXPECT_LE(played, device->FramesRendered()) << "nothing is heard before it is made";
            last = played;
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
        }
        EXPECT_GT(last, 0u);
        Remove(*device, ramp);
        // Taken after the removal, when the count no longer grows; it is the exact number of
        // frames to look for in the file.
        produced = ramp.produced;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // more callbacks run
        EXPECT_EQ(ramp.lateCalls, 0) << "a removed source is not called again";
    }
    const auto frames = Played();
    std::size_t i = 0;
    // Skips the silence played before the source was added. The ramp is never 0, so the first
    // other frame is its frame 0.
    while (i < frames.size() && frames[i] == std::pair<std::int16_t, std::int16_t>{0, 0}) {
        ++i;
    }
    ASSERT_GE(frames.size() - i, produced) << "every frame the source made was played";
    // Both indexes move together, which leaves `i` on the first frame after the ramp for the
    // silence check.
    for (std::uint64_t n = 0; n < produced; ++n, ++i) {
        const auto want = TestSource::Left(n);
        ASSERT_EQ(frames[i].first, want) << "frame " << n;
        ASSERT_EQ(frames[i].second, -want) << "frame " << n;
    }
    for (; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i], (std::pair<std::int16_t, std::int16_t>{0, 0})) << "silence after";
    }
}

TEST_F(DiskAudio, SourcesAreSummedWithSaturation) {
    // Left adds up to 40000 and is held at 32767; right is -20000 + 100 = -19900, within range and
    // unchanged.
    TestSource a(20000, -20000, false);
    TestSource b(20000, 100, false);
    std::uint64_t bFrames = 0;
    {
        SdlHost host;
        AudioDevice* device = host.Audio();
        ASSERT_NE(device, nullptr);
        device->AddSource(&a);
        ASSERT_TRUE(WaitFor(a, 2400));
        device->AddSource(&b);
        ASSERT_TRUE(WaitFor(b, 2400));
        Remove(*device, b);
        bFrames = b.produced;
        // Lets `a` play alone again, so that the file has a third run after `b` has gone.
        ASSERT_TRUE(WaitFor(a, a.produced + 2400));
        Remove(*device, a);
        // Time for some callbacks without a source, which give the closing run of silence.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    // The file in runs of equal frames: a alone, both (left saturated), a alone, silence.
    std::vector<std::pair<std::pair<std::int16_t, std::int16_t>, std::size_t>> runs;
    for (const auto& f : Played()) {
        // A frame unlike the last one opens a run at 0, and the line after the condition counts
        // it, so each run's length includes its first frame.
        if (runs.empty() || runs.back().first != f) {
            runs.push_back({f, 0});
        }
        ++runs.back().second;
    }
    if (!runs.empty() && runs.front().first == std::pair<std::int16_t, std::int16_t>{0, 0}) {
        runs.erase(runs.begin());  // silence before the first source came
    }
    using Frame = std::pair<std::int16_t, std::int16_t>;
    const std::vector<Frame> expected = {{20000, -20000}, {32767, -19900}, {20000, -20000}, {0, 0}};
    // Must stop the test on a mismatch, since the lines below index both lists by the same number.
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        EXPECT_EQ(runs[r].first, expected[r]) << "run " << r;
    }
    EXPECT_EQ(runs[1].second, bFrames) << "b is heard for exactly the frames it made";
}

// Counts the frames it is asked for at once, then takes a while to make them, as a mix
// that decodes or resamples does.
class SlowSource final : public AudioSource {
  public:
    void Render(std::int16_t* out, std::size_t frames) override {
        rendering = true;
        counted += frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::fill_n(out, 2 * frames, std::int16_t{0});
        rendering = false;
    }

    std::atomic<std::uint64_t> counted{0};
    std::atomic<bool> rendering{false};
};

// The stream clock reads a soundtrack's count of frames rendered and then the device's
// counts, and takes their difference for what is still queued: a source must never be seen
// ahead of the device, even in the middle of a mix.
TEST_F(DiskAudio, ASourceIsNeverSeenAheadOfTheDeviceWhileItRenders) {
    SlowSource source;
    SdlHost host;
    AudioDevice* device = host.Audio();
    ASSERT_NE(device, nullptr);
    device->AddSource(&source);
    // The device's count less the source's, read in that order: the frames rendered before
    // the source came, whenever no mix is under way (most of the time).
    std::map<std::int64_t, int> seen;
    int duringMix = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (duringMix < 20 && std::chrono::steady_clock::now() < deadline) {
        const bool rendering = source.rendering;
        const std::uint64_t counted = source.counted;
        const std::uint64_t rendered = device->FramesRendered();
        duringMix += rendering ? 1 : 0;
        ++seen[static_cast<std::int64_t>(rendered) - static_cast<std::int64_t>(counted)];
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    device->RemoveSource(&source);
    ASSERT_GT(duringMix, 0) << "no reading fell inside a mix";
    const auto usual = std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
                           return a.second < b.second;
                       })->first;
    EXPECT_GE(seen.begin()->first, usual)
        << "read during a mix, the source was " << usual - seen.begin()->first
        << " frames ahead of the device";
}

// The ways to have no device: a driver name SDL does not know, and a known driver whose output
// file lies in a folder that does not exist.
struct NoDevice {
    const char* driver;
    const char* file;
    const char* name;
};

void PrintTo(const NoDevice& c, std::ostream* os) {
    *os << c.name;
}

class NoAudio : public ::testing::TestWithParam<NoDevice> {};

TEST_P(NoAudio, AudioIsNullAndStaysSo) {
    ScopedEnv driver("SDL_AUDIODRIVER", GetParam().driver);
    ScopedEnv file("SDL_DISKAUDIOFILE", GetParam().file);
    SdlHost host;
    EXPECT_EQ(host.Audio(), nullptr);
    // Asked twice because a failed opening must not leave something behind that a later call
    // returns.
    EXPECT_EQ(host.Audio(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoAudio,
                         ::testing::Values(NoDevice{"kel_no_such_driver", "", "unknown_driver"},
                                           NoDevice{"disk", "/nonexistent-kel-dir/played.raw",
                                                    "driver_fails_to_open"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kel::test
