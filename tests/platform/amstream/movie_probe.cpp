// movie_probe MOVIE [UPDATES]: plays a movie on the headless machine as the player does
// (a multimedia stream, a video stream on DirectDraw, the default audio renderer, updates
// until the stream stops), then prints what came of it (frames: the updates that brought one) and
// the process's peak resident memory: "opened=<0|1> frames=<n> end=<hex> maxrss_kib=<k>". The
// memory tests run it in a process of its own, so that the figure is the movie's alone. Outside the
// sanitizer build it runs with 512 MiB of address space, so that a movie that breaks the budget
// fails at once instead of taking the machine's memory.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "amstream/amstream.h"
#include "com/com.h"
#include "ddraw/ddraw.h"
#include "host/headless/headless_host.h"
#include "support/movie_stream.h"

namespace {

struct Outcome {
    bool opened = false;
    int frames = 0;
    HRESULT end = S_OK;
};

Outcome Play(IDirectDraw2* dd, const std::string& path, int updates) {
    Outcome outcome;
    kel::test::MovieStream movie(dd, path);
    if (!movie.stream) {
        return outcome;
    }
    outcome.opened = SUCCEEDED(movie.openResult) && movie.HasSample();
    if (outcome.opened) {
        movie.Run();
        // Updates with nothing due within their time leave the sample (and its times) as
        // they were; only those that bring a frame count.
        STREAM_TIME start = 0;
        STREAM_TIME end = 0;
        for (int i = 0; i < updates; ++i) {
            outcome.end = movie.sample->Update(0, nullptr, nullptr, 0);
            if (outcome.end != S_OK) {
                break;
            }
            STREAM_TIME newStart = 0;
            STREAM_TIME newEnd = 0;
            movie.sample->GetSampleTimes(&newStart, &newEnd, nullptr);
            if (newStart != start || newEnd != end) {
                ++outcome.frames;
            }
            start = newStart;
            end = newEnd;
        }
    }
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: movie_probe MOVIE [UPDATES]\n", stderr);
        return 2;
    }
    const int updates = argc > 2 ? std::atoi(argv[2]) : 5000;
#ifndef KEL_SANITIZED
    const rlimit space{512ul << 20, 512ul << 20};
    setrlimit(RLIMIT_AS, &space);
#endif
    platform::host::Install(std::make_unique<platform::host::HeadlessHost>());
    if (CoInitialize(nullptr) != S_OK) {
        return 1;
    }
    IDirectDraw* first = nullptr;
    IDirectDraw2* dd = nullptr;
    if (DirectDrawCreate(nullptr, &first, nullptr) != DD_OK || !first) {
        return 1;
    }
    first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd));
    first->Release();
    if (!dd || dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK) {
        return 1;
    }
    const Outcome o = Play(dd, argv[1], updates);
    dd->Release();
    CoUninitialize();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("opened=%d frames=%d end=%08x maxrss_kib=%ld\n", o.opened ? 1 : 0, o.frames,
                static_cast<unsigned>(o.end), usage.ru_maxrss);
    return 0;
}
