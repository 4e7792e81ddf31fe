// An update gives the caller back its time: with frames far apart, or a read that does not
// return, no update holds the caller much longer than 70 ms, the sample stays as it was
// until the next frame is due, and stopping and releasing never wait for the reader.
#include <algorithm>
#include <memory>

#include "amstream/stream_reader.h"
#include "fault/fault.h"
#include "movie_fixture.h"

namespace kel::test {
namespace {

constexpr std::uint64_t kUpdateMicros = 70'000;

// Readers left behind end once their read returns; waits (in real time) until they have.
void ExpectLeftBehindToEnd() {
    WaitForReaders();
    EXPECT_EQ(platform::amstream::StreamReader::LeftBehind(), 0);
}

struct SparseCase {
    const char* name;
    const char* fps;
    int frames;
    int holdAt;
    int holdFrames;
    std::uint64_t frameMicros;
};

void PrintTo(const SparseCase& c, std::ostream* os) {
    *os << c.name;
}

// When frame `n` of the case's movie is due.
std::uint64_t DueOf(const SparseCase& c, int n) {
    const int held = c.holdAt >= 0 && n > c.holdAt ? c.holdFrames : 0;
    return static_cast<std::uint64_t>(n + held) * c.frameMicros;
}

const SparseCase kSparse[] = {
    {"OneFrameInTenSeconds", "0.1", 3, -1, 0, 10'000'000},
    {"OneFrameASecond", "1", 4, -1, 0, 1'000'000},
    {"AFrameHeldForTwoSeconds", "25", 8, 2, 50, 40'000},
};

class SparseMovie : public MovieTest, public ::testing::WithParamInterface<SparseCase> {};

TEST_P(SparseMovie, EveryUpdateReturnsWithinItsTimeAndEachFrameComesWhenDue) {
    const SparseCase& c = GetParam();
    movie::MovieOptions options;
    options.videoCodec = "rawvideo";
    options.width = 64;
    options.height = 48;
    options.frameRate = c.fps;
    options.frames = c.frames;
    options.holdAt = c.holdAt;
    options.holdFrames = c.holdFrames;
    options.sampleRate = 8000;
    Player player(DirectDraw(), Make("movie.avi", options));
    ASSERT_TRUE(player.HasSample());
    ASSERT_EQ(player.Run(), S_OK);
    const std::uint64_t start = Host().NowMicros();
    std::vector<int> frames;
    int held = 0;
    HRESULT hr = S_OK;
    std::optional<int> shown;
    for (int i = 0; i < 5000 && hr == S_OK; ++i) {
        const std::uint64_t before = Host().NowMicros();
        hr = player.Sample()->Update(0, nullptr, nullptr, 0);
        const std::uint64_t took = Host().NowMicros() - before;
        EXPECT_LE(took, kUpdateMicros) << "update " << i;
        if (hr != S_OK) {
            break;
        }
        const std::optional<int> now = player.Shown();
        if (now == shown) {
            ++held;
            continue;
        }
        shown = now;
        ASSERT_TRUE(now.has_value());
        frames.push_back(*now);
        const std::uint64_t at = Host().NowMicros() - start;
        EXPECT_GE(at, DueOf(c, *now)) << "frame " << *now;
        EXPECT_LE(at, DueOf(c, *now) + 1000) << "frame " << *now;
    }
    EXPECT_EQ(hr, MS_S_ENDOFSTREAM);
    std::vector<int> expected(static_cast<std::size_t>(c.frames));
    for (int n = 0; n < c.frames; ++n) {
        expected[static_cast<std::size_t>(n)] = n;
    }
    EXPECT_EQ(frames, expected);
    // Each gap of a second or more is many updates that left the sample as it was.
    EXPECT_GT(held, 2 * (c.frames - 1));
    // The end comes when the last frame has had its time.
    EXPECT_GE(Host().NowMicros() - start, DueOf(c, c.frames - 1) + c.frameMicros);

    // The sound was read on through the gaps: once the tone has begun, it never drops to
    // silence until it ends.
    const std::vector<std::int16_t> audio = Host().PlayedAudio();
    const auto first = std::find_if(audio.begin(), audio.end(), [](std::int16_t s) { return s; });
    const auto last =
        std::find_if(audio.rbegin(), audio.rend(), [](std::int16_t s) { return s; }).base();
    ASSERT_LT(first, last);
    int zeros = 0;
    int longestZeros = 0;
    for (auto it = first; it != last; ++it) {
        zeros = *it == 0 ? zeros + 1 : 0;
        longestZeros = std::max(longestZeros, zeros);
    }
    EXPECT_LT(longestZeros, 16) << "a gap in the sound";
    const double seconds = static_cast<double>(DueOf(c, c.frames - 1) + c.frameMicros) / 1e6;
    EXPECT_GE(static_cast<double>(last - first), 0.9 * seconds * 48000 * 2);
}

INSTANTIATE_TEST_SUITE_P(Movies, SparseMovie, ::testing::ValuesIn(kSparse),
                         [](const auto& info) { return std::string(info.param.name); });

// A movie long and large enough that it is still being read while it plays.
movie::MovieOptions LongMovie() {
    movie::MovieOptions options;
    options.videoCodec = "rawvideo";
    options.width = 64;
    options.height = 48;
    options.frameRate = "25";
    options.frames = 100;
    options.sampleRate = 48000;
    options.channels = 2;
    return options;
}

TEST_F(MovieTest, AReadThatDoesNotReturnHoldsNeitherUpdatesNorStopNorRelease) {
    auto player = std::make_unique<Player>(DirectDraw(), Make("movie.avi", LongMovie()));
    ASSERT_TRUE(player->HasSample());
    ASSERT_EQ(player->Run(), S_OK);
    ASSERT_EQ(player->Update(), S_OK);
    platform::fault::Hold("ReadMovieFile");
    // What was read ahead plays out, then the updates go on with the sample as it was.
    int fresh = 0;
    int held = 0;
    std::optional<int> shown = player->Shown();
    for (int i = 0; i < 200 && held < 3; ++i) {
        const std::uint64_t before = Host().NowMicros();
        ASSERT_EQ(player->Sample()->Update(0, nullptr, nullptr, 0), S_OK);
        EXPECT_LE(Host().NowMicros() - before, kUpdateMicros) << "update " << i;
        const std::optional<int> now = player->Shown();
        (now == shown ? held : fresh) += 1;
        shown = now;
    }
    EXPECT_EQ(held, 3);
    EXPECT_LT(fresh, 60);
    EXPECT_EQ(platform::fault::Held("ReadMovieFile"), 1);
    EXPECT_EQ(player->Stream()->SetState(STREAMSTATE_STOP), S_OK);
    player.reset();
    EXPECT_EQ(platform::amstream::StreamReader::LeftBehind(), 1);
    platform::fault::Unhold("ReadMovieFile");
    ExpectLeftBehindToEnd();
}

TEST_F(MovieTest, AnOpenWhoseReadDoesNotReturnFailsAndAFewSuchReadersAreAllThereWillBe) {
    const std::string path = Make("movie.avi", LongMovie());
    platform::fault::Hold("ReadMovieFile");
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const std::uint64_t before = Host().NowMicros();
        Player player(DirectDraw(), path);
        EXPECT_TRUE(FAILED(player.OpenResult()));
        EXPECT_FALSE(player.HasSample());
        EXPECT_LE(Host().NowMicros() - before, kUpdateMicros);
        // Three readers hang in the file system; the fourth movie is refused unread.
        EXPECT_EQ(platform::amstream::StreamReader::LeftBehind(), std::min(i, 3));
    }
    platform::fault::Unhold("ReadMovieFile");
    ExpectLeftBehindToEnd();
    EXPECT_EQ(Play(path, 3).frames.size(), 3u);
}

}  // namespace
}  // namespace kel::test
