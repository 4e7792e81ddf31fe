// pacing_bench: plays a movie through the streaming service on the real machine's host,
// with exactly the calls the player makes and a 10 ms pause after each frame as its pump
// pass takes, and measures how well updates keep time:
//
// - lateness: at each Update's return, the stream clock (GetSampleTimes' current time)
//   minus the frame's presentation time (its start time);
// - on the wall clock: the same against the host's monotonic clock from the stream's run;
// - picture against sound: the frame's presentation time minus where the listener is in
//   the soundtrack (its time at the first frame the device took, read off the tone, plus
//   the frames taken since less those still queued in the device). The movie's tone must
//   be --tone-hz (low, so that its period is longer than any offset to be measured);
// - the loop: how much later than two frame periods frame 1 of a new playback follows the
//   last frame of the one before.
//
// Updates that leave the sample as it was (nothing due within an update's time) are
// counted apart and measure nothing.
//
//   pacing_bench --movie PATH --tone-hz F [--seconds S] [--pump-ms N] [--label NAME]
//
// Prints one key=value line of percentiles (milliseconds).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "amstream/amstream.h"
#include "com/com.h"
#include "counting_host.h"
#include "ddraw/ddraw.h"
#include "frame_log.h"
#include "host/sdl/sdl_host.h"

namespace {

constexpr double kTicksPerMs = 10000.0;  // stream times are in 100 ns units

struct Samples {
    std::vector<double> lateness;      // stream clock
    std::vector<double> wallLateness;  // host clock since the run
    std::vector<double> avOffset;      // picture minus sound
    std::vector<double> intervalError;
    std::vector<double> loopStall;
    std::vector<double> setupMs;  // from the previous playback's end to its first frame
    int frames = 0;
    int passes = 0;
    int heldUpdates = 0;  // updates that left the sample as it was
};

struct Stream {
    IAMMultiMediaStream* stream = nullptr;
    IMediaStream* media = nullptr;
    IDirectDrawMediaStream* video = nullptr;
    IDirectDrawStreamSample* sample = nullptr;
    IDirectDrawSurface* surface = nullptr;

    ~Stream() {
        if (surface) {
            stream->SetState(STREAMSTATE_STOP);
            surface->Release();
        }
        if (sample) {
            sample->Release();
        }
        if (video) {
            video->Release();
        }
        if (media) {
            media->Release();
        }
        if (stream) {
            stream->Release();
        }
    }
};

// Builds and runs a playback of `path` as the player does; false when it cannot.
bool Open(IDirectDraw2* dd, const std::string& path, Stream& s) {
    CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER,
                     IID_IAMMultiMediaStream, reinterpret_cast<void**>(&s.stream));
    if (!s.stream) {
        return false;
    }
    const std::u16string wide(path.begin(), path.end());
    s.stream->Initialize(STREAMTYPE_READ, AMMSF_NOGRAPHTHREAD, nullptr);
    s.stream->AddMediaStream(dd, &MSPID_PrimaryVideo, 0, nullptr);
    s.stream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr);
    if (FAILED(s.stream->OpenFile(wide.c_str(), 0)) ||
        FAILED(s.stream->GetMediaStream(MSPID_PrimaryVideo, &s.media)) ||
        FAILED(s.media->QueryInterface(IID_IDirectDrawMediaStream,
                                       reinterpret_cast<void**>(&s.video))) ||
        FAILED(s.video->CreateSample(nullptr, nullptr, 0, &s.sample))) {
        return false;
    }
    RECT rect{};
    s.sample->GetSurface(&s.surface, &rect);
    return s.surface != nullptr;
}

std::string Stats(const char* name, const std::vector<double>& v) {
    char buf[160];
    double worst = 0;
    for (double x : v) {
        worst = std::fabs(x) > std::fabs(worst) ? x : worst;
    }
    std::snprintf(buf, sizeof buf, " %s_p50=%.2f %s_p99=%.2f %s_absmax=%.2f", name,
                  kel::bench::Percentile(v, 50), name, kel::bench::Percentile(v, 99), name, worst);
    return buf;
}

std::vector<double> Abs(std::vector<double> v) {
    for (double& x : v) {
        x = std::fabs(x);
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    std::string movie;
    std::string label = "movie";
    double seconds = 10;
    int pumpMs = 10;
    double toneHz = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--movie") {
            movie = argv[i + 1];
        } else if (opt == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else if (opt == "--pump-ms") {
            pumpMs = std::atoi(argv[i + 1]);
        } else if (opt == "--tone-hz") {
            toneHz = std::atof(argv[i + 1]);
        } else if (opt == "--label") {
            label = argv[i + 1];
        }
    }
    if (movie.empty() || toneHz <= 0) {
        std::fputs(
            "usage: pacing_bench --movie PATH --tone-hz F [--seconds S] [--pump-ms N] "
            "[--label NAME]\n",
            stderr);
        return 2;
    }

    auto owned =
        std::make_unique<kel::bench::CountingHost>(std::make_unique<platform::host::SdlHost>());
    kel::bench::CountingHost* host = owned.get();
    platform::host::Install(std::move(owned));
    CoInitialize(nullptr);

    IDirectDraw* first = nullptr;
    IDirectDraw2* dd = nullptr;
    if (FAILED(DirectDrawCreate(nullptr, &first, nullptr)) ||
        FAILED(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd)))) {
        std::fputs("pacing_bench: no DirectDraw\n", stderr);
        return 1;
    }
    first->Release();
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);

    Samples out;
    const std::uint64_t started = host->NowMicros();
    const auto until = started + static_cast<std::uint64_t>(seconds * 1e6);
    double frameMs = 0;
    std::uint64_t lastShown = 0;  // host time of the previous playback's last frame
    bool haveLast = false;
    while (host->NowMicros() < until) {
        const std::uint64_t opening = host->NowMicros();
        Stream s;
        if (!Open(dd, movie, s)) {
            std::fputs("pacing_bench: the movie cannot be played\n", stderr);
            return 1;
        }
        STREAM_TIME frameTime = 0;
        s.video->GetTimePerFrame(&frameTime);
        frameMs = static_cast<double>(frameTime) / kTicksPerMs;
        s.stream->SetState(STREAMSTATE_RUN);
        const std::uint64_t ran = host->NowMicros();
        ++out.passes;
        std::vector<std::pair<double, std::uint64_t>> shown;  // start time, host time
        std::uint64_t previousReturn = 0;
        STREAM_TIME previousStart = 0;
        STREAM_TIME previousEnd = 0;
        int inPass = 0;
        while (s.sample->Update(0, nullptr, nullptr, 0) == S_OK) {
            const std::uint64_t now = host->NowMicros();
            STREAM_TIME start = 0;
            STREAM_TIME end = 0;
            STREAM_TIME current = 0;
            s.sample->GetSampleTimes(&start, &end, &current);
            if (inPass > 0 && start == previousStart && end == previousEnd) {
                // Nothing was due within the update's time: the sample is as it was, and
                // the player shows the same picture again.
                ++out.heldUpdates;
                host->SleepMicros(static_cast<std::uint64_t>(pumpMs) * 1000);
                if (host->NowMicros() >= until) {
                    break;
                }
                continue;
            }
            const double startMs = static_cast<double>(start) / kTicksPerMs;
            out.lateness.push_back(static_cast<double>(current - start) / kTicksPerMs);
            out.wallLateness.push_back(static_cast<double>(now - ran) / 1000.0 - startMs);
            shown.push_back({startMs, now});
            if (inPass > 0) {
                out.intervalError.push_back(static_cast<double>(now - previousReturn) / 1000.0 -
                                            static_cast<double>(start - previousStart) /
                                                kTicksPerMs);
            } else {
                out.setupMs.push_back(static_cast<double>(now - opening) / 1000.0);
            }
            if (inPass == 1 && haveLast) {
                // Frame 1 of this playback after the last frame of the one before: gapless
                // is the last frame's period and frame 0's.
                out.loopStall.push_back(static_cast<double>(now - lastShown) / 1000.0 -
                                        2 * frameMs);
            }
            previousReturn = now;
            previousStart = start;
            previousEnd = end;
            ++inPass;
            ++out.frames;
            if (host->Counter()) {
                // The fit needs the first 40 ms of sound taken; a frame shown before that is
                // judged now, from where the listener is now and how long ago it was shown.
                const double heard = host->Counter()->HeardSecondsOfLatest(toneHz);
                if (!std::isnan(heard)) {
                    const double heardMs = heard * 1000.0;
                    for (const auto& [frameMs, at] : shown) {
                        const double then =
                            heardMs - static_cast<double>(host->NowMicros() - at) / 1000.0;
                        out.avOffset.push_back(frameMs - then);
                    }
                    shown.clear();
                }
            }
            host->SleepMicros(static_cast<std::uint64_t>(pumpMs) * 1000);
            if (host->NowMicros() >= until) {
                break;
            }
        }
        lastShown = previousReturn;
        haveLast = inPass > 0;
    }
    dd->Release();
    CoUninitialize();

    std::string line = "movie=" + label + " frames=" + std::to_string(out.frames) +
                       " passes=" + std::to_string(out.passes) +
                       " held_updates=" + std::to_string(out.heldUpdates);
    line += Stats("late", out.lateness);
    line += Stats("wall_late", out.wallLateness);
    line += Stats("av", out.avOffset);
    line += Stats("interval_err", Abs(out.intervalError));
    line += Stats("loop_stall", out.loopStall);
    line += Stats("first_frame_setup", out.setupMs);
    std::printf("%s\n", line.c_str());
    platform::host::Install(nullptr);
    return 0;
}
