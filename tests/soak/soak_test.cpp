// The program left playing a short movie over and over on the headless machine: each
// playback must give back everything it took. Resident memory after the last playback
// stays within 1 MiB of that after the tenth, the COM objects alive during a playback are
// the same number every time, and at the end no object is left and no header block locked.
//
// KEL_SOAK_PLAYBACKS sets the number of playbacks (1000 by default; e.g. 100000 for a long
// run: ctest -R soak with KEL_SOAK_PLAYBACKS=100000 in the environment).
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "afx/afxwin.h"
#include "com/com.h"
#include "host/headless/headless_host.h"
#include "movie/frame_code.h"
#include "program_fixture.h"
#include "win32/memory.h"

namespace {

using kel::test::ProgramTest;
using kel::test::SmallMovie;

constexpr int kMovieWidth = 64;
constexpr int kMovieHeight = 48;

int Playbacks() {
    const char* text = std::getenv("KEL_SOAK_PLAYBACKS");
    const int n = text != nullptr ? std::atoi(text) : 0;
    return n > 10 ? n : 1000;
}

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The movie frame on a presented 640 x 480 picture, -1 for anything else.
int FrameNumber(const std::uint32_t* px, int width, int height, int pitch) {
    const auto n = kel::movie::ReadFrameNumber(kMovieWidth, kMovieHeight, [&](int x, int y) {
        const int sx = (2 * x + 1) * width / (2 * kMovieWidth);
        const int sy = (2 * y + 1) * height / (2 * kMovieHeight);
        const std::uint32_t p = px[static_cast<std::size_t>(sy) * pitch + sx];
        return kel::movie::Rgb{static_cast<std::uint8_t>(p >> 16),
                               static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
    });
    return n ? *n : -1;
}

// What the process holds at frame 0 of a playback.
struct Snapshot {
    long resident = 0;
    int live = 0;
};

class Soak : public ProgramTest {};

TEST_F(Soak, EveryPlaybackGivesBackWhatItTook) {
    const int playbacks = Playbacks();
    MakeMovie(SmallMovie(2));
    // A machine that keeps no record: over many playbacks the records would be memory that
    // grows.
    platform::host::MachineConfig config;
    config.keepRecords = false;
    auto owned = std::make_unique<platform::host::HeadlessHost>(std::move(config));
    platform::host::HeadlessHost& machine = *owned;
    platform::host::Install(std::move(owned));
    const int liveBefore = platform::com::LiveObjects();

    int started = 0;  // playbacks whose frame 0 was shown
    int frames = 0;
    Snapshot tenth;
    Snapshot last;
    auto snapshot = [&] {
        Snapshot s;
        s.resident = ResidentBytes();
        s.live = platform::com::LiveObjects();
        return s;
    };
    machine.OnPresent(
        [&](const platform::host::PresentedFrame& f, const std::uint32_t* px, int pitch) {
            const int n = FrameNumber(px, f.width, f.height, pitch);
            frames += n >= 0 ? 1 : 0;
            if (n != 0) {
                return;
            }
            ++started;
            // Frame 0 of playback k + 1: k playbacks have come and gone.
            if (started == 11) {
                tenth = snapshot();
            } else if (started == playbacks + 1) {
                last = snapshot();
                machine.ScheduleMouseUp(machine.NowMicros());
            }
        });
    EXPECT_EQ(AfxWinMain(), 0);
    machine.OnPresent(nullptr);

    ASSERT_EQ(started, playbacks + 1);
    EXPECT_EQ(frames, 2 * playbacks + 1) << "both frames of every playback, and one more frame 0";
    EXPECT_EQ(last.live, tenth.live) << "objects alive during a playback";
    RecordProperty("resident_growth_bytes", std::to_string(last.resident - tenth.resident));
#ifndef KEL_SANITIZED
    // (Under AddressSanitizer freed memory waits in quarantine, so resident memory grows
    // regardless; LeakSanitizer does the checking there.)
    EXPECT_LE(last.resident - tenth.resident, 1L << 20)
        << "resident bytes gained between playback 10 and " << playbacks;
#endif
    EXPECT_EQ(platform::com::LiveObjects(), liveBefore);
    EXPECT_EQ(platform::win32::TotalGlobalLocks(), 0);
}

}  // namespace
