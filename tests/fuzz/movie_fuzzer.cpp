// A movie made of arbitrary bytes, played through the streaming service on the headless
// machine exactly as the player plays one: a multimedia stream with a video stream on a
// DirectDraw object and an audio stream with the default renderer, the file opened, a
// sample made, updates until the stream stops (at most kMaxUpdates), everything released.
// Afterwards no streaming or DirectDraw object may be left alive. Every input gets a fresh
// machine that keeps no records, so that nothing of one input's run is left for the next
// and memory stays flat over hours.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "amstream/amstream.h"
#include "com/com.h"
#include "ddraw/ddraw.h"
#include "host/headless/headless_host.h"
#include "support/movie_stream.h"
#include "win32/message.h"

namespace {

constexpr int kMaxUpdates = 400;

std::string g_path;
// Keeps the reading of the surface from being optimised away.
volatile unsigned g_surfaceSum;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "movie playback fault: %s\n", what);
    std::abort();
}

IDirectDraw2* MakeDirectDraw() {
    IDirectDraw* first = nullptr;
    if (DirectDrawCreate(nullptr, &first, nullptr) != DD_OK || !first) {
        Fail("no DirectDraw object");
    }
    IDirectDraw2* dd = nullptr;
    first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd));
    first->Release();
    if (!dd || dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL) != DD_OK) {
        Fail("DirectDraw refused window mode");
    }
    return dd;
}

// Reads the whole of the sample's surface, so that a frame written past its memory or a
// surface that cannot be locked shows.
void ReadSurface(IDirectDrawSurface* surface) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        Fail("the sample surface cannot be locked");
    }
    const auto* bytes = static_cast<const unsigned char*>(d.lpSurface);
    const long long pitch = d.lPitch;
    const long long rowBytes =
        static_cast<long long>(d.dwWidth) * (d.ddpfPixelFormat.dwRGBBitCount / 8);
    unsigned sum = 0;
    for (DWORD row = 0; row < d.dwHeight; ++row) {
        for (long long i = 0; i < rowBytes; ++i) {
            sum += bytes[row * pitch + i];
        }
    }
    surface->Unlock(d.lpSurface);
    g_surfaceSum = sum;
}

void Play(IDirectDraw2* dd) {
    kel::test::MovieStream movie(dd, g_path);  // the temporary path is ASCII
    if (!movie.stream) {
        Fail("no multimedia stream");
    }
    if (SUCCEEDED(movie.openResult) && movie.HasSample()) {
        movie.Run();
        for (int i = 0; i < kMaxUpdates; ++i) {
            if (movie.sample->Update(0, nullptr, nullptr, 0) != S_OK) {
                break;
            }
            ReadSurface(movie.surface);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (CoInitialize(nullptr) != S_OK) {
        Fail("CoInitialize failed");
    }
    char dir[] = "/tmp/kel_movie_fuzz_XXXXXX";
    if (!mkdtemp(dir)) {
        Fail("no temporary folder");
    }
    g_path = std::string(dir) + "/movie.avi";
    // The folder goes when the process ends, however the run ends.
    static const std::string folder = dir;
    std::atexit([] {
        unlink(g_path.c_str());
        rmdir(folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            Fail("cannot write the movie file");
        }
    }
    platform::host::MachineConfig machine;
    machine.keepRecords = false;
    platform::host::Install(std::make_unique<platform::host::HeadlessHost>(std::move(machine)));
    IDirectDraw2* dd = MakeDirectDraw();
    Play(dd);
    dd->Release();
    // A reader busy at release ends on its own thread; its memory must be back before the
    // next input (and the leak check), and it must end at all.
    if (!kel::test::WaitForReaderThreads(std::chrono::seconds(30))) {
        Fail("a reader thread did not end");
    }
    if (platform::com::LiveObjects("amstream") != 0) {
        Fail("a streaming object was left alive");
    }
    if (platform::com::LiveObjects("ddraw") != 0) {
        Fail("a DirectDraw object was left alive");
    }
    // Each update posts a message for a caller that pumps its queue; this one does not, so
    // the queue goes with the host, and no input inherits another's.
    platform::win32::ResetMessageQueue();
    platform::host::Install(nullptr);
    return 0;
}
