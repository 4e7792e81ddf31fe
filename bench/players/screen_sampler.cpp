// screen_sampler: reads the frame number off the X screen as fast as it can and logs every
// change, for the player benchmark.
//
//   screen_sampler --movie WxH --fit WxH --out FILE [--interval-us N]
//
// The picture is assumed to fill the largest rectangle of the --fit aspect ratio centred on
// the screen (our player letterboxes its 640 x 480 mode that way; the other players scale
// the movie itself the same way), with the movie stretched over all of it. Only the strip
// holding the two code rows is fetched, through shared memory. Each log line is
// "MICROS NUMBER" on CLOCK_MONOTONIC, NUMBER -1 when no frame code can be read. It prints
// "ready" on stdout once the screen can be read, and stops on SIGTERM or SIGINT with a
// closing "# polls N max-gap-us G" line.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/common/letterbox.h"
#include "movie/frame_code.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

std::int64_t NowMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool ParseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "screen_sampler: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int movieW = 0;
    int movieH = 0;
    int fitW = 0;
    int fitH = 0;
    std::string out;
    long intervalUs = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--movie" && ParseSize(argv[i + 1], movieW, movieH)) {
        } else if (opt == "--fit" && ParseSize(argv[i + 1], fitW, fitH)) {
        } else if (opt == "--out") {
            out = argv[i + 1];
        } else if (opt == "--interval-us") {
            intervalUs = std::strtol(argv[i + 1], nullptr, 10);
        } else {
            return Fail("usage: screen_sampler --movie WxH --fit WxH --out FILE [--interval-us N]");
        }
    }
    if (movieW == 0 || fitW == 0 || out.empty()) {
        return Fail("usage: screen_sampler --movie WxH --fit WxH --out FILE [--interval-us N]");
    }

    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        return Fail("cannot open the display");
    }
    if (!XShmQueryExtension(dpy)) {
        return Fail("the X server has no shared-memory extension");
    }
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const platform::host::Viewport view = platform::host::FitViewport(
        fitW, fitH, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen));
    // The two code rows, in screen rows, with a row to spare for rounding.
    const int side = kel::movie::CodeBlockSize(movieW);
    const int stripH =
        std::min(view.height,
                 static_cast<int>(static_cast<std::int64_t>(2 * side) * view.height / movieH) + 2);

    XShmSegmentInfo shm{};
    XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen),
                                    ZPixmap, nullptr, &shm, view.width, stripH);
    if (image == nullptr || image->bits_per_pixel != 32) {
        return Fail("cannot make a 32-bit shared image of the screen");
    }
    shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * stripH,
                       IPC_CREAT | 0600);
    if (shm.shmid < 0) {
        return Fail("shmget failed");
    }
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    if (!XShmAttach(dpy, &shm)) {
        return Fail("XShmAttach failed");
    }
    XSync(dpy, False);
    // Marked for removal now, so that it goes when both sides detach, however this ends.
    shmctl(shm.shmid, IPC_RMID, nullptr);

    std::FILE* log = std::fopen(out.c_str(), "w");
    if (log == nullptr) {
        return Fail("cannot write the log");
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    const auto* pixels = reinterpret_cast<const std::uint32_t*>(image->data);
    const int pitch = image->bytes_per_line / 4;
    auto pixel = [&](int x, int y) {
        // The centre of the screen pixels that movie pixel (x, y) was stretched over.
        const int sx =
            static_cast<int>((2 * x + 1) * static_cast<std::int64_t>(view.width) / (2 * movieW));
        const int sy = std::min(
            stripH - 1,
            static_cast<int>((2 * y + 1) * static_cast<std::int64_t>(view.height) / (2 * movieH)));
        const std::uint32_t p = pixels[static_cast<std::size_t>(sy) * pitch + sx];
        return kel::movie::Rgb{static_cast<std::uint8_t>(p >> 16),
                               static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
    };

    std::printf("ready\n");
    std::fflush(stdout);

    long polls = 0;
    std::int64_t maxGap = 0;
    std::int64_t last = -1;
    int shown = -2;
    while (!g_stop) {
        const std::int64_t started = NowMicros();
        if (!XShmGetImage(dpy, root, image, view.x, view.y, AllPlanes)) {
            return Fail("XShmGetImage failed");
        }
        const std::int64_t now = NowMicros();
        if (last >= 0) {
            maxGap = std::max(maxGap, now - last);
        }
        last = now;
        ++polls;
        const auto number = kel::movie::ReadFrameNumber(movieW, movieH, pixel);
        const int n = number ? *number : -1;
        if (n != shown) {
            std::fprintf(log, "%lld %d\n", static_cast<long long>(now), n);
            shown = n;
        }
        if (intervalUs > 0) {
            // Polls start one interval apart, however long one poll takes.
            const std::int64_t next = started + intervalUs;
            timespec ts{static_cast<time_t>(next / 1000000),
                        static_cast<long>(next % 1000000) * 1000};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        }
    }
    std::fprintf(log, "# polls %ld max-gap-us %lld\n", polls, static_cast<long long>(maxGap));
    std::fclose(log);
    XShmDetach(dpy, &shm);
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    XCloseDisplay(dpy);
    return 0;
}
