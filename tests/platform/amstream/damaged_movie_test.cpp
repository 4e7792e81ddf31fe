// Damaged movies play on: a packet a decoder rejects is passed over, the picture before it
// stays for its time, and the picture and the sound after it keep their own times.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "movie/avi_file.h"
#include "movie/movie_damage.h"
#include "movie_fixture.h"

namespace kel::test {
namespace {

constexpr int kFrames = 30;
constexpr int kFps = 15;
// One AC-3 packet: 1536 frames at 48 kHz.
constexpr std::size_t kPacketFrames = 1536;

movie::MovieOptions Ac3Movie() {
    movie::MovieOptions options;
    options.videoCodec = "mjpeg";
    options.width = 64;
    options.height = 48;
    options.frameRate = std::to_string(kFps);
    options.frames = kFrames;
    options.audioCodec = "ac3";
    options.sampleRate = 48000;
    options.channels = 2;
    options.toneHz = 1000;
    return options;
}

class DamagedMovie : public MovieTest {
  protected:
    // The good movie and its damaged copy.
    std::pair<std::string, std::string> MakePair(movie::Damage damage) {
        const std::string good = Make("good.avi", Ac3Movie());
        const std::string damaged = Path(std::string(movie::DamageName(damage)) + ".avi");
        EXPECT_EQ(movie::DamageMovie(good, damaged, damage), "");
        return {good, damaged};
    }

    // Plays `path` and returns what the device heard from the start of the run on.
    std::vector<std::int16_t> HeardFromRun(const std::string& path, PlayRecord& record) {
        const std::uint64_t startedAt = Host().NowMicros();
        record = Play(path);
        const std::vector<std::int16_t> heard = Host().PlayedAudio();
        const auto offset = static_cast<std::size_t>(startedAt * 48000 / 1000000) * 2;
        if (heard.size() < offset) {
            ADD_FAILURE() << "the device heard nothing";
            return {};
        }
        return {heard.begin() + static_cast<std::ptrdiff_t>(offset), heard.end()};
    }

    // Samples in [from, to) of `heard` that differ from `expected` by more than rounding.
    static std::size_t Mismatches(const std::vector<std::int16_t>& heard,
                                  const std::vector<std::int16_t>& expected, std::size_t from,
                                  std::size_t to) {
        to = std::min({to, heard.size(), expected.size()});
        std::size_t bad = 0;
        for (std::size_t i = from; i < to; ++i) {
            bad += std::abs(heard[i] - expected[i]) > 2;
        }
        return bad;
    }
};

double DueMicros(int frame) {
    return frame * 1e6 / kFps;
}

TEST_F(DamagedMovie, RejectedVideoChunksArePassedOverAndTheOtherFramesPlayOnTime) {
    const auto [good, damaged] = MakePair(movie::Damage::kBadVideo);
    const std::vector<int> bad = movie::DamagedFrames(kFrames);
    ASSERT_FALSE(bad.empty());
    std::vector<int> expected;
    for (int n = 0; n < kFrames; ++n) {
        if (std::find(bad.begin(), bad.end(), n) == bad.end()) {
            expected.push_back(n);
        }
    }
    PlayRecord r;
    const std::vector<std::int16_t> heard = HeardFromRun(damaged, r);
    EXPECT_EQ(r.frames, expected);
    EXPECT_EQ(r.end, MS_S_ENDOFSTREAM);
    ASSERT_EQ(r.returnedAt.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const double due = DueMicros(expected[i]);
        EXPECT_GE(static_cast<double>(r.returnedAt[i]), std::floor(due)) << "frame " << expected[i];
        EXPECT_LE(static_cast<double>(r.returnedAt[i]), due + 1000.0) << "frame " << expected[i];
    }
    // The sound is untouched and plays in step with the picture throughout.
    const std::vector<std::int16_t> reference = ReferenceSound(good, {48000, 2});
    EXPECT_EQ(Mismatches(heard, reference, 0, 2 * 48000), 0u);
}

TEST_F(DamagedMovie, ASoundtrackWhoseFirstPacketIsCutShortIsHeardFromTheNextInStep) {
    const auto [good, damaged] = MakePair(movie::Damage::kCutFirstSound);
    PlayRecord r;
    const std::vector<std::int16_t> heard = HeardFromRun(damaged, r);
    EXPECT_EQ(r.frames.size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(r.end, MS_S_ENDOFSTREAM);
    ASSERT_GE(heard.size(), 2 * 48000u);
    // The cut packet's time is silence; from the second packet on the device hears what the
    // whole movie holds there (but for the first block, which overlaps the missing packet).
    EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + 2 * kPacketFrames,
                            [](std::int16_t s) { return s == 0; }));
    const std::vector<std::int16_t> reference = ReferenceSound(good, {48000, 2});
    const std::size_t from = 2 * (kPacketFrames + 256);
    EXPECT_EQ(Mismatches(heard, reference, from, 2 * 48000), 0u);
    EXPECT_TRUE(std::any_of(heard.begin() + static_cast<std::ptrdiff_t>(from),
                            heard.begin() + static_cast<std::ptrdiff_t>(from) + 4800,
                            [](std::int16_t s) { return std::abs(s) > 1000; }))
        << "no tone after the cut packet";
}

TEST_F(DamagedMovie, RejectedSoundChunksAreSilenceAndTheSoundAfterThemStaysInStep) {
    const auto [good, damaged] = MakePair(movie::Damage::kBadSound);
    PlayRecord r;
    const std::vector<std::int16_t> heard = HeardFromRun(damaged, r);
    EXPECT_EQ(r.frames.size(), static_cast<std::size_t>(kFrames));
    const std::vector<int> bad = movie::DamagedSoundChunks(kFrames * 48000 / kFps / 1536);
    ASSERT_FALSE(bad.empty());
    const std::vector<std::int16_t> reference = ReferenceSound(good, {48000, 2});
    const std::size_t badFrom = 2 * kPacketFrames * static_cast<std::size_t>(bad.front());
    const std::size_t goodFrom =
        2 * (kPacketFrames * static_cast<std::size_t>(bad.back() + 1) + 256);
    // The demuxer's parser joins the packet before the damage to it, so that one goes too.
    EXPECT_EQ(Mismatches(heard, reference, 0, badFrom - 2 * kPacketFrames), 0u);
    EXPECT_EQ(Mismatches(heard, reference, goodFrom, 2 * 48000), 0u);
    // Where the rejected packets were, the device heard (near) silence, not the sound after.
    const std::size_t quiet =
        std::count_if(heard.begin() + static_cast<std::ptrdiff_t>(badFrom + 512),
                      heard.begin() + static_cast<std::ptrdiff_t>(goodFrom - 512),
                      [](std::int16_t s) { return std::abs(s) < 100; });
    EXPECT_GT(quiet, (goodFrom - badFrom - 1024) * 9 / 10);
}

TEST_F(DamagedMovie, ALongRunOfRejectedVideoChunksEndsThePlaybackWithAFailure) {
    movie::MovieOptions options = Ac3Movie();
    options.frames = 100;
    options.audioCodec = "none";
    movie::AviFile avi;
    ASSERT_EQ(movie::ReadAvi(Make("good.avi", options), avi), "");
    // Frames 0 to 9 are good, all after them undecodable.
    int n = 0;
    for (movie::AviChunk& c : avi.chunks) {
        if (c.id == movie::ChunkId(0, "dc") && n++ >= 10) {
            std::fill(c.data.begin(), c.data.end(), '\0');
        }
    }
    const std::string path = Path("broken.avi");
    ASSERT_EQ(movie::WriteAvi(path, avi), "");
    const PlayRecord r = Play(path);
    EXPECT_EQ(r.frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(FAILED(r.end)) << std::hex << r.end;
}

TEST_F(DamagedMovie, ASoundtrackThatNeverDecodesIsGivenUpAndThePicturePlaysOn) {
    const std::string good = Make("good.avi", Ac3Movie());
    movie::AviFile avi;
    ASSERT_EQ(movie::ReadAvi(good, avi), "");
    const std::string sound = movie::ChunkId(movie::FindStream(avi, "auds"), "wb");
    for (movie::AviChunk& c : avi.chunks) {
        if (c.id == sound) {
            std::fill(c.data.begin(), c.data.end(), '\x55');
        }
    }
    const std::string path = Path("noise.avi");
    ASSERT_EQ(movie::WriteAvi(path, avi), "");
    PlayRecord r;
    const std::vector<std::int16_t> heard = HeardFromRun(path, r);
    EXPECT_EQ(r.frames.size(), static_cast<std::size_t>(kFrames));
    EXPECT_EQ(r.end, MS_S_ENDOFSTREAM);
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](std::int16_t s) { return s == 0; }));
    ASSERT_EQ(r.returnedAt.size(), static_cast<std::size_t>(kFrames));
    EXPECT_LE(static_cast<double>(r.returnedAt.back()), DueMicros(kFrames - 1) + 1000.0);
}

}  // namespace
}  // namespace kel::test
