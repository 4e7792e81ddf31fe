// The test-movie maker: its frame code reads back, and it refuses what it cannot write
// without leaving a file behind.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "movie/frame_code.h"
#include "movie/movie_writer.h"

namespace kel::movie {
namespace {

// Reads tightly packed rows of three bytes a pixel: in a picture 64 wide, pixel (2, 1) starts at
// byte (64 + 2) * 3 = 198.
std::optional<int> ReadBack(const std::vector<std::uint8_t>& rgb, int width, int height) {
    return ReadFrameNumber(width, height, [&](int x, int y) {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    });
}

TEST(FrameCode, EveryNumberReadsBackAtEverySize) {
    for (auto [width, height] : {std::pair{64, 8}, {100, 60}, {512, 64}, {640, 480}}) {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
        // Besides the two ends of the range, 0x5A5A mixes set and clear bits throughout and 0x8001
        // sets only the outermost two of sixteen, so swapped, shifted or dropped bits show.
        for (int n : {0, 1, 2, 0x5A5A, 0x8001, kMaxFrameNumber}) {
            DrawFrame(rgb.data(), width * 3, width, height, n);
            EXPECT_EQ(ReadBack(rgb, width, height), n) << width << "x" << height;
        }
    }
}

// A picture of one colour reads the same in the number's row and in its complement's, so neither
// all black nor all white may pass for a number.
TEST(FrameCode, BlankOrTooSmallPicturesHaveNoNumber) {
    std::vector<std::uint8_t> rgb(128 * 64 * 3, 0);
    EXPECT_EQ(ReadBack(rgb, 128, 64), std::nullopt);
    std::fill(rgb.begin(), rgb.end(), 255);
    EXPECT_EQ(ReadBack(rgb, 128, 64), std::nullopt);
    DrawFrame(rgb.data(), 128 * 3, 128, 64, 7);
    // The buffer still holds a valid 64-row picture; only the height given to the reader is
    // smaller.
    EXPECT_EQ(ReadBack(rgb, 128, 15), std::nullopt);  // the complement row is cut off
}

TEST(FrameCode, BackgroundsDifferFromFrameToFrame) {
    const Rgb a = BackgroundColour(10);
    const Rgb b = BackgroundColour(11);
    // A difference in one channel is enough to tell two neighbouring frames apart.
    EXPECT_TRUE(a.r != b.r || a.g != b.g || a.b != b.b);
}

class MovieWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kel_movie_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(MovieWriter, RefusesWhatItCannotWriteAndLeavesNoFile) {
    struct Case {
        const char* what;
        MovieOptions options;
    };
    std::vector<Case> cases;
    // Every case starts from the same small movie and changes only what its name says, so a
    // refusal can be traced to that change.
    auto add = [&](const char* what, auto change) {
        MovieOptions options;
        options.width = 64;
        options.height = 48;
        options.frames = 2;
        change(options);
        cases.push_back({what, options});
    };
    // Cinepak and msvideo1 both code blocks of 4 by 4 pixels; 66 = 16 * 4 + 2 and 50 = 12 * 4 + 2
    // leave a remainder.
    add("cinepak at 66 wide", [](MovieOptions& s) { s.width = 66; });
    add("msvideo1 at 50 high", [](MovieOptions& s) {
        s.videoCodec = "msvideo1";
        s.height = 50;
    });
    add("too narrow for the code", [](MovieOptions& s) { s.width = 32; });
    add("too low for the code", [](MovieOptions& s) { s.height = 6; });
    add("no frames", [](MovieOptions& s) { s.frames = 0; });
    add("a bad rate", [](MovieOptions& s) { s.frameRate = "fast"; });
    add("no such video codec", [](MovieOptions& s) { s.videoCodec = "nosuch"; });
    // This codec and the next exist but are of the wrong kind, so finding a codec by its name is
    // not enough to accept it.
    add("an audio codec as video", [](MovieOptions& s) { s.videoCodec = "pcm_s16le"; });
    add("a video codec as audio", [](MovieOptions& s) { s.audioCodec = "mjpeg"; });
    add("no channels", [](MovieOptions& s) { s.channels = 0; });
    add("a tone above half the rate", [](MovieOptions& s) { s.toneHz = 20000; });
    for (const Case& c : cases) {
        // All cases share one path, so a file left by one would fail the later ones too; `what` in
        // the first failure names the culprit.
        const std::string path = dir_ + "/movie.avi";
        EXPECT_NE(WriteMovie(path, c.options), "") << c.what;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    }
}

TEST_F(MovieWriter, TheCommandLineWritesAMovieAndRejectsBadOptions) {
    // Runs the tool in a child process and returns its exit status. The arguments are taken by
    // value because argv points into their buffers, which must stay writable and alive until
    // execv.
    auto run = [](std::vector<std::string> args) {
        const pid_t child = fork();
        if (child == 0) {
            std::vector<char*> argv;
            static std::string program = KEL_MAKE_MOVIE;
            argv.push_back(program.data());
            for (auto& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            // Hides the messages of the refusals this test provokes.
            std::freopen("/dev/null", "w", stderr);
            execv(program.c_str(), argv.data());
            // Reached only if execv fails. _exit ends the child without running the test program's
            // exit handlers or flushing its copied output buffers; 127 matches none of the
            // expected results.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child killed by a signal gives -1, so a crash is not taken for a refusal with 1 or 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string path = dir_ + "/cli.avi";
    EXPECT_EQ(run({path, "--codec", "msvideo1", "--size", "64x48", "--frames", "3", "--audio",
                   "adpcm_ms", "--rate", "11025", "--channels", "2"}),
              0);
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    // Status 2 stands for a command line that cannot be understood: a malformed size, a missing
    // value, an unknown option or no arguments.
    EXPECT_EQ(run({path, "--size", "64by48"}), 2);
    EXPECT_EQ(run({path, "--frames"}), 2);
    EXPECT_EQ(run({path, "--colour", "red"}), 2);
    // Status 1 means the options were understood but the movie could not be made, here for the
    // width of 66.
    EXPECT_EQ(run({dir_ + "/bad.avi", "--codec", "cinepak", "--size", "66x48"}), 1);
    EXPECT_EQ(run({}), 2);

    // Damaged movies: the good movie they are made from is not left behind, and the large
    // format chunk is a hole in the file, not 60 MiB on disk.
    const std::string big = dir_ + "/big.avi";
    EXPECT_EQ(run({big, "--codec", "msvideo1", "--size", "64x48", "--frames", "3", "--damage",
                   "big-format"}),
              0);
    EXPECT_GT(std::filesystem::file_size(big), 60u << 20);
    struct stat st {};
    ASSERT_EQ(stat(big.c_str(), &st), 0);
    // st_blocks counts units of 512 bytes actually allocated. The file is over 62'914'560 bytes
    // long yet must occupy less than 1'048'576.
    EXPECT_LT(st.st_blocks * 512, 1 << 20);
    EXPECT_FALSE(std::filesystem::exists(big + ".good"));
    EXPECT_EQ(run({path, "--damage", "nosuch"}), 2);
    // Damaging the sound needs a sound stream, and this movie has none. The failure comes after
    // the options are accepted, hence 1, and neither the intermediate movie nor the target may
    // remain.
    EXPECT_EQ(run({dir_ + "/nosound.avi", "--codec", "msvideo1", "--size", "64x48", "--frames", "3",
                   "--audio", "none", "--damage", "bad-sound"}),
              1);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/nosound.avi.good"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/nosound.avi"));
}

}  // namespace
}  // namespace kel::movie
