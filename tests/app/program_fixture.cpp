/*
 * Gives each test a folder of its own as current directory, runs AfxWinMain there and turns each
 * presented frame into a frame number. MakeMovie and WriteFile put their files into dir_, so they
 * need SetUp first and are called before Run. MakeMovie also records the movie's size, by which
 * Run maps movie pixels to screen pixels. ShownNumbers then filters what Run gathered, while
 * MessageTexts asks the host.
 */
#include "program_fixture.h"

#include <fstream>
#include <random>

#include "afx/afxwin.h"
#include "app/demo_frame.h"
#include "movie/frame_code.h"

namespace kel::test {

void ProgramTest::SetUp() {
    HeadlessTest::SetUp();
    saved_ = std::filesystem::current_path();
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("kel_program_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    // Module-wide state starts as a fresh process has it.
    g_bPumpIdle = FALSE;
    g_nMinWindowWidth = 640;
    g_nMinWindowHeight = 480;
}

void ProgramTest::TearDown() {
    // Leave the folder before deleting it: Windows refuses to remove a process's current
    // directory.
    std::filesystem::current_path(saved_);
    std::error_code ec;
    // With an error code given, a failed removal doesn't throw, so the base TearDown still runs.
    std::filesystem::remove_all(dir_, ec);
    HeadlessTest::TearDown();
}

void ProgramTest::MakeMovie(const movie::MovieOptions& options) {
    // A failed ASSERT leaves only MakeMovie, with the size unrecorded; the calling test goes on.
    ASSERT_EQ(movie::WriteMovie((dir_ / "kel_demo.avi").string(), options), "");
    movieWidth_ = options.width;
    movieHeight_ = options.height;
}

void ProgramTest::WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << bytes;
}

int ProgramTest::Run() {
    shown_.clear();
    auto& host = Host();
    host.OnPresent(
        [this](const platform::host::PresentedFrame& f, const std::uint32_t* px, int pitch) {
            // The frame is read at the movie's own size, each movie pixel at the centre of
            // the screen pixels it was stretched over.
            const int w = movieWidth_ > 0 ? movieWidth_ : f.width;
            const int h = movieHeight_ > 0 ? movieHeight_ : f.height;
            const auto number = movie::ReadFrameNumber(w, h, [&](int x, int y) {
                // Centre of the stretched pixel: for w = 64 on a 640 wide frame, x = 0 reads
                // column 1 * 640 / 128 = 5 and x = 63 reads 635. The product is taken in 64 bits.
                const int sx =
                    static_cast<int>((2 * x + 1) * static_cast<std::int64_t>(f.width) / (2 * w));
                const int sy =
                    static_cast<int>((2 * y + 1) * static_cast<std::int64_t>(f.height) / (2 * h));
                const std::uint32_t p = px[static_cast<std::size_t>(sy) * pitch + sx];
                return movie::Rgb{static_cast<std::uint8_t>(p >> 16),
                                  static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
            });
            shown_.push_back({f.timeMicros, number ? *number : -1});
            if (onShown_) {
                onShown_(shown_.back());
            }
        });
    const int rc = AfxWinMain();
    // The callback captures this, so it must not stay with the host after the run.
    host.OnPresent(nullptr);
    return rc;
}

std::vector<int> ProgramTest::ShownNumbers() const {
    std::vector<int> numbers;
    for (const auto& f : shown_) {
        if (f.number >= 0) {
            numbers.push_back(f.number);
        }
    }
    return numbers;
}

std::vector<std::string> ProgramTest::MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& box : Host().MessageBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

movie::MovieOptions SmallMovie(int frames) {
    movie::MovieOptions options;
    options.videoCodec = "rawvideo";
    options.width = 64;
    options.height = 48;
    options.frameRate = "25";
    options.frames = frames;
    options.audioCodec = "pcm_s16le";
    options.sampleRate = 48000;
    options.channels = 2;
    return options;
}

}  // namespace kel::test
