// frame_shot: waits until a given frame of a movie is on the X screen and saves the whole
// screen as a binary PPM, for the picture quality benchmark.
//
//   frame_shot --movie WxH --fit WxH --frame N --out FILE.ppm [--seconds S]
//
// The picture is looked for as screen_sampler looks for it (the largest rectangle of the
// --fit aspect ratio centred on the screen, the movie stretched over it). The frame number
// is read off the very image that is saved, so the shot is of frame N whatever the player
// did meanwhile; and only after another frame was seen, so that a picture an earlier player
// left on the screen is never taken for this one's. Exits 0 once saved, 1 when frame N was
// not seen within S seconds (20).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/common/letterbox.h"
#include "movie/frame_code.h"

namespace {

std::int64_t NowMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

bool ParseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "frame_shot: %s\n", what);
    return 1;
}

bool SavePpm(const std::string& path, XImage* image) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", image->width, image->height);
    std::string row(static_cast<std::size_t>(image->width) * 3, '\0');
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<char>((p >> 16) & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>(p & 0xFF);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: frame_shot --movie WxH --fit WxH --frame N --out FILE.ppm [--seconds S]";
    int movieW = 0;
    int movieH = 0;
    int fitW = 0;
    int fitH = 0;
    int frame = -1;
    long seconds = 20;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--movie" && ParseSize(argv[i + 1], movieW, movieH)) {
        } else if (opt == "--fit" && ParseSize(argv[i + 1], fitW, fitH)) {
        } else if (opt == "--frame") {
            frame = std::atoi(argv[i + 1]);
        } else if (opt == "--out") {
            out = argv[i + 1];
        } else if (opt == "--seconds") {
            seconds = std::strtol(argv[i + 1], nullptr, 10);
        } else {
            return Fail(usage);
        }
    }
    if (movieW == 0 || fitW == 0 || frame < 0 || out.empty()) {
        return Fail(usage);
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        return Fail("cannot open the display");
    }
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const int width = DisplayWidth(dpy, screen);
    const int height = DisplayHeight(dpy, screen);
    const platform::host::Viewport view = platform::host::FitViewport(fitW, fitH, width, height);

    const std::int64_t deadline = NowMicros() + seconds * 1000000;
    bool sawAnother = false;
    while (NowMicros() < deadline) {
        XImage* image = XGetImage(dpy, root, 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return Fail("cannot read the screen");
        }
        const auto number = kel::movie::ReadFrameNumber(movieW, movieH, [&](int x, int y) {
            const int sx =
                view.x + static_cast<int>((2 * x + 1) * static_cast<std::int64_t>(view.width) /
                                          (2 * movieW));
            const int sy =
                view.y + static_cast<int>((2 * y + 1) * static_cast<std::int64_t>(view.height) /
                                          (2 * movieH));
            const unsigned long p = XGetPixel(image, sx, sy);
            return kel::movie::Rgb{static_cast<std::uint8_t>(p >> 16),
                                   static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
        });
        sawAnother = sawAnother || (number && *number != frame);
        if (number && *number == frame && sawAnother) {
            const bool saved = SavePpm(out, image);
            XDestroyImage(image);
            XCloseDisplay(dpy);
            return saved ? 0 : Fail("cannot write the picture");
        }
        XDestroyImage(image);
        const timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
    XCloseDisplay(dpy);
    std::fprintf(stderr, "frame_shot: frame %d not seen within %ld s\n", frame, seconds);
    return 1;
}
