#include "support/demo_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace kel::e2e {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(20);

std::string TempRoot() {
    // A relative TMPDIR is passed over: the player runs in the working folder, where paths built
    // from it would lead elsewhere.
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
}

void SavePpm(const Shot& shot, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << shot.width << ' ' << shot.height << "\n255\n";
    for (const std::uint32_t p : shot.pixels) {
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                             static_cast<char>(p)};
        out.write(rgb, 3);
    }
}

}  // namespace

kel::movie::MovieOptions SmallMovie() {
    kel::movie::MovieOptions m;
    m.videoCodec = "rawvideo";
    m.width = 320;
    m.height = 240;
    m.frameRate = "25";
    // At 25 frames a second this is a two-second movie, with frame n due after n * 40 ms.
    m.frames = 50;
    m.audioCodec = "pcm_s16le";
    m.sampleRate = 22050;
    m.channels = 1;
    m.toneHz = 440;
    return m;
}

void DemoTest::SetUp() {
    const ScreenLayout layout = Layout();
    x_ = std::make_unique<XServer>(layout.width, layout.height);
    if (!x_->Running()) {
        GTEST_SKIP() << "no X server could be started: " << x_->Problem();
    }
    x_->SetRootColour(kDesktopColour);

    std::string pattern = TempRoot() + "/kel-e2e-XXXXXX";
    // mkdtemp replaces the X's in place, so the buffer must be writable and holds the real name
    // only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "no temporary folder";
    work_ = pattern;
    // The lock folder must be the user's alone, or the player will not lock at all.
    runtime_ = work_ + "/runtime";
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
}

void DemoTest::TearDown() {
    const bool failed = HasFailure();
    // The picture is taken before the players are killed, since their windows go with them.
    if (failed && x_ != nullptr && x_->Running()) {
        SavePpm(x_->Screenshot(), work_ + "/screen-at-failure.ppm");
    }
    for (std::size_t i = 0; i < demos_.size(); ++i) {
        // Read before KillAll, so that the report tells how the player stood at the end of the
        // test and not that it was killed here.
        const std::string status = demos_[i]->Status();
        demos_[i]->KillAll();
        if (failed) {
            std::printf("-- player start %zu: %s; its output:\n%s\n", i, status.c_str(),
                        demos_[i]->Output().c_str());
        }
    }
    demos_.clear();
    x_.reset();
    // Empty when SetUp stopped before the folder existed, as on a skip: there is nothing to keep
    // or delete.
    if (work_.empty()) {
        return;
    }
    std::error_code ignored;
    if (failed) {
        std::filesystem::remove(work_ + "/kel_demo.avi", ignored);
        std::printf("-- logs, sound and the last screen kept in %s\n", work_.c_str());
    } else {
        std::filesystem::remove_all(work_, ignored);
    }
}

void DemoTest::MakeMovie(const kel::movie::MovieOptions& options) {
    // Look() takes the movie's size from here, so screen readings follow the movie written last.
    movie_ = options;
    const std::string error = kel::movie::WriteMovie(work_ + "/kel_demo.avi", options);
    ASSERT_EQ(error, "");
}

std::string DemoTest::AudioFile(int start) const {
    return work_ + "/audio-" + std::to_string(start) + ".raw";
}

Process& DemoTest::StartDemo(const EnvVars& env, const std::string& program) {
    const int n = static_cast<int>(demos_.size());
    Launch launch;
    launch.argv = {program};
    launch.dir = work_;
    launch.output = work_ + "/demo-" + std::to_string(n) + ".log";
    launch.env = {{"DISPLAY", x_->DisplayName()},
                  {"XDG_RUNTIME_DIR", runtime_},
                  {"SDL_VIDEODRIVER", "x11"},
                  {"SDL_AUDIODRIVER", "disk"},
                  {"SDL_DISKAUDIOFILE", AudioFile(n)}};
    launch.env.insert(launch.env.end(), env.begin(), env.end());
    demos_.push_back(std::make_unique<Process>(launch));
    return *demos_.back();
}

int DemoTest::Tool(const std::vector<std::string>& argv, std::string* out) {
    Launch launch;
    launch.argv = argv;
    launch.env = {{"DISPLAY", x_->DisplayName()}};
    return RunTool(launch, out);
}

void DemoTest::ClickAt(int x, int y, int button) {
    X().MovePointer(x, y);
    ASSERT_EQ(Tool({"xdotool", "click", std::to_string(button)}), 0);
}

bool DemoTest::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Checked before the clock, so the condition runs at least once and once more after the
        // last sleep: a 50 ms limit with a quick condition gives looks at about 0, 20, 40 and 60
        // ms.
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
}

std::optional<TopWindow> DemoTest::MainWindow() {
    for (const TopWindow& w : x_->TopWindows()) {
        if (w.viewable && w.title == kWindowTitle) {
            return w;
        }
    }
    return std::nullopt;
}

std::optional<int> DemoTest::FrameOnScreen() {
    // A 4:3 test movie's code rows take its top sixth: a quarter of the viewport is plenty,
    // and a strip is quicker to fetch than the whole screen.
    const Rect v = Layout().viewport;
    // Rows count from the top of the screen, including a bar above the picture: a viewport at y
    // 200 and 600 high needs 200 + 600 / 4 = 350.
    return ReadFrame(x_->Screenshot(v.y + v.height / 4), Look());
}

std::optional<int> DemoTest::WaitForFrame(std::chrono::milliseconds limit) {
    std::optional<int> frame;
    WaitUntil([&] { return (frame = FrameOnScreen()).has_value(); }, limit);
    return frame;
}

std::optional<int> DemoTest::WaitForOtherFrame(int frame, std::chrono::milliseconds limit) {
    std::optional<int> other;
    WaitUntil(
        [&] {
            other = FrameOnScreen();
            return other.has_value() && *other != frame;
        },
        limit);
    // After a timeout the last reading may still be the old frame, so it is tested again and
    // turned into nothing.
    return other.has_value() && *other != frame ? other : std::nullopt;
}

}  // namespace kel::e2e
