/*
 * Checks that the mixer adds up its sources, limits the sum to 16 bits and calls just those that
 * are registered. Source stands in for a playing sound: it writes a constant or a rising count and
 * records how often it was asked to render. The mixer is given pointers, so the sources have to
 * outlive the mixing.
 */
#include "host/common/mixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::host::Mixer;

// Stereo frames: every sample of a frame is `level`, or a running count from `level` on.
class Source final : public platform::host::AudioSource {
  public:
    explicit Source(int level, bool counting = false) : next_(level), counting_(counting) {}
    void Render(std::int16_t* out, std::size_t frames) override {
        ++calls_;
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = out[2 * i + 1] = static_cast<std::int16_t>(next_);
            next_ += counting_ ? 1 : 0;
        }
    }
    int Calls() const { return calls_; }

  private:
    int next_;
    bool counting_;
    int calls_ = 0;
};

struct SumCase {
    const char* name;
    std::vector<int> levels;
    std::int16_t expected;
};

TEST(MixerTest, SourcesAreSummedAndSaturatedToSixteenBits) {
    // The last row shows that limiting happens once, on the full sum: 32767 + 32767 - 32768 -
    // 32768 = -2. Limiting after each source would end at -32768.
    const SumCase cases[] = {
        {"none is silence", {}, 0},
        {"one source as it is", {1234}, 1234},
        {"two summed", {1000, -300}, 700},
        {"above the top", {30000, 30000}, 32767},
        {"below the bottom", {-30000, -30000, -30000}, -32768},
        {"back within range after a loud one", {32767, 32767, -32768, -32768}, -2},
    };
    for (const SumCase& c : cases) {
        Mixer mixer(2);
        std::vector<Source> sources;
        sources.reserve(c.levels.size());
        for (const int level : c.levels) {
            sources.emplace_back(level);
        }
        // Sources are added after the vector is complete, because growing it could move them and
        // leave the mixer with stale addresses.
        for (Source& s : sources) {
            mixer.Add(&s);
        }
        std::vector<std::int16_t> out(2 * 10, 99);  // not silence beforehand
        mixer.Mix(out.data(), 10);
        for (const std::int16_t sample : out) {
            ASSERT_EQ(sample, c.expected) << c.name;
        }
    }
}

TEST(MixerTest, ALongMixIsContinuousAcrossItsInnerChunks) {
    Mixer mixer(2);
    // The count runs on between Render calls, so a frame lost or repeated at a chunk border would
    // shift every later value.
    Source ramp(0, true);
    mixer.Add(&ramp);
    constexpr std::size_t kFrames = 2500;  // more than one chunk, and not a whole number of them
    std::vector<std::int16_t> out(2 * kFrames);
    mixer.Mix(out.data(), kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(out[2 * i], static_cast<std::int16_t>(i)) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], static_cast<std::int16_t>(i)) << "frame " << i;
    }
}

TEST(MixerTest, ASourceAddedTwiceIsMixedOnceAndARemovedOneIsNotCalled) {
    Mixer mixer(2);
    Source a(100);
    Source b(10);
    // The second Add of the same source and the null one have no effect: the sum is 100 + 10 =
    // 110, not 210.
    mixer.Add(&a);
    mixer.Add(&a);
    mixer.Add(&b);
    mixer.Add(nullptr);
    std::vector<std::int16_t> out(2);
    mixer.Mix(out.data(), 1);
    EXPECT_EQ(out[0], 110);
    EXPECT_EQ(a.Calls(), 1);

    mixer.Remove(&a);
    mixer.Mix(out.data(), 1);
    EXPECT_EQ(out[0], 10);
    // The count stays at 1, so a removed source is not even asked to render, rather than being
    // rendered and dropped.
    EXPECT_EQ(a.Calls(), 1);

    mixer.RemoveAll();
    mixer.Mix(out.data(), 1);
    EXPECT_EQ(out[0], 0);
    // b took part in the first two mixes and not in the one after RemoveAll.
    EXPECT_EQ(b.Calls(), 2);
}

}  // namespace
