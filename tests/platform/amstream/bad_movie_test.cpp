// The movie is outside input: whatever the file holds, the player gets a failure (no sample,
// or no successful update), never a crash or a hang, and never a read of another file.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>

#include "movie_fixture.h"

namespace kel::test {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

movie::MovieOptions SmallMovie() {
    movie::MovieOptions options;
    options.videoCodec = "msvideo1";
    options.width = 64;
    options.height = 48;
    options.frames = 10;
    return options;
}

// Replaces every BITMAPINFOHEADER-sized width and height after "strf" (and in the main
// header) with `side`, as a file that lies about its picture size would.
std::string ClaimSize(std::string avi, std::uint32_t side) {
    // Only the first strf is changed, so the video stream has to come first in the file.
    const std::size_t avih = avi.find("avih");
    const std::size_t strf = avi.find("strf");
    if (avih == std::string::npos || strf == std::string::npos) {
        ADD_FAILURE() << "not an AVI header";
        return avi;
    }
    // The 8 skips the chunk's id and size; the second number is the field's offset in the
    // structure. Four bytes replace four, so the chunk sizes and all that follows stay valid and
    // only the claimed picture size is wrong.
    avi.replace(avih + 8 + 32, 4, Le32(side));  // dwWidth
    avi.replace(avih + 8 + 36, 4, Le32(side));  // dwHeight
    avi.replace(strf + 8 + 4, 4, Le32(side));   // biWidth
    avi.replace(strf + 8 + 8, 4, Le32(side));   // biHeight
    return avi;
}

class BadMovie : public MovieTest {
  protected:
    // A refusal may take two forms: no sample at all, or a sample whose updates never succeed. In
    // the second form the last result must differ from S_OK, or the player would still be running.
    void ExpectRefused(const std::string& path, const char* what) {
        SCOPED_TRACE(what);
        const PlayRecord r = Play(path, 50);
        if (r.sample) {
            EXPECT_TRUE(r.frames.empty()) << "an update succeeded";
            EXPECT_NE(r.end, S_OK);
        }
    }
};

TEST_F(BadMovie, FilesThatAreNoPlayableAviAreRefused) {
    // The path is kept as well as the bytes, because the two playlist cases name this playable
    // file: a player that followed them would show its frames and fail the check.
    const std::string good = Make("good.avi", SmallMovie());
    const std::string bytes = ReadAll(good);
    movie::MovieOptions wide = SmallMovie();
    wide.videoCodec = "rawvideo";
    // Just past 4096 while the height stays small, so the width alone is the reason for refusal.
    wide.width = 4100;
    wide.height = 64;
    wide.frames = 1;
    wide.audioCodec = "none";
    ASSERT_EQ(mkdir(Path("folder.avi").c_str(), 0700), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // player that simply opened it would hang the test.
    ASSERT_EQ(mkfifo(Path("fifo.avi").c_str(), 0600), 0);

    // The sizes in the made-up headers add up, so that each file is refused for what it is. The
    // WAV's 4036 is 4 for WAVE, 24 for the fmt chunk, 8 for the data header and 4000 of sound.
    // Strings with zero bytes inside carry an explicit length, as they would otherwise end at the
    // first zero.
    const std::pair<const char*, std::string> cases[] = {
        {"missing", Path("absent.avi")},
        {"empty", WriteFile("empty.avi", "")},
        {"header cut off", WriteFile("cut.avi", bytes.substr(0, 200))},
        {"MP4", WriteFile("mp4.avi", std::string("\0\0\0\x18"
                                                 "ftypisom\0\0\x02\0isomiso2",
                                                 24) +
                                         std::string(4000, '\x11'))},
        {"WAV", WriteFile("wav.avi",
                          "RIFF" + Le32(4036) + "WAVEfmt " + Le32(16) +
                              std::string("\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0", 16) +
                              "data" + Le32(4000) + std::string(4000, '\0'))},
        {"m3u playlist", WriteFile("list.avi", "#EXTM3U\n#EXTINF:1,\n" + good + "\n")},
        {"concat list", WriteFile("concat.avi", "ffconcat version 1.0\nfile '" + good + "'\n")},
        {"AVI header then noise",
         WriteFile("noise.avi",
                   "RIFF" + Le32(100000) + "AVI LIST" + Le32(99988) + std::string(100000, '\x7F'))},
        {"wider than 4096", Make("wide.avi", wide)},
        {"claims 8192 x 8192", WriteFile("claims.avi", ClaimSize(bytes, 8192))},
        {"a folder", Path("folder.avi")},
        {"a FIFO", Path("fifo.avi")},
    };
    for (const auto& [what, path] : cases) {
        ExpectRefused(path, what);
    }
}

TEST_F(BadMovie, AMovieCutOffPlaysWhatItHoldsThenFails) {
    movie::MovieOptions options = SmallMovie();
    options.frames = 30;
    const std::string bytes = ReadAll(Make("good.avi", options));
    // Half the bytes keep the header and the first frames, so playback starts properly and meets
    // the end of the data on the way.
    const PlayRecord r = Play(WriteFile("half.avi", bytes.substr(0, bytes.size() / 2)));
    ASSERT_TRUE(r.sample);
    ASSERT_FALSE(r.frames.empty());
    EXPECT_LT(r.frames.size(), 30u);
    for (std::size_t i = 0; i < r.frames.size(); ++i) {
        // Frame numbers must run 0, 1, 2 and so on: the cut may shorten the movie but not skip or
        // repeat a frame.
        EXPECT_EQ(r.frames[i], static_cast<int>(i));
    }
    // The end of a stream is reported by a success code, so FAILED tells a broken movie from one
    // that has simply finished.
    EXPECT_TRUE(FAILED(r.end)) << std::hex << r.end;
}

TEST_F(BadMovie, DamagedDataEndsThePlaybackWithoutACrash) {
    for (const char* codec : {"msvideo1", "cinepak", "mjpeg", "rawvideo"}) {
        movie::MovieOptions options = SmallMovie();
        options.videoCodec = codec;
        options.audioCodec = "adpcm_ms";
        const std::string bytes = ReadAll(Make(std::string(codec) + ".avi", options));
        // Damage begins here, so the headers before it stay whole and the file gets as far as the
        // demuxer and the decoders.
        const std::size_t movi = bytes.find("movi");
        ASSERT_NE(movi, std::string::npos);
        for (unsigned seed = 1; seed <= 6; ++seed) {
            // Fixed seeds make a failure repeatable, and the trace below names the codec and seed
            // to run again.
            std::mt19937 random(seed);
            std::string damaged = bytes;
            std::uniform_int_distribution<std::size_t> at(movi, damaged.size() - 1);
            // Positions may repeat, so at most 40 bytes change.
            for (int i = 0; i < 40; ++i) {
                damaged[at(random)] = static_cast<char>(random());
            }
            SCOPED_TRACE(std::string(codec) + " seed " + std::to_string(seed));
            const PlayRecord r = Play(WriteFile("damaged.avi", damaged), 100);
            // Having no sample is an accepted outcome too. Otherwise playback must end, and the 10
            // frames of the movie may grow to 12 at most, which leaves damaged data little room to
            // invent frames.
            if (r.sample) {
                EXPECT_NE(r.end, S_OK) << "the playback did not end";
                EXPECT_LE(r.frames.size(), 12u);
            }
        }
    }
}

}  // namespace
}  // namespace kel::test
