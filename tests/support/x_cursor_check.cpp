// Tells whether the cursor now shown on the X display is blank, that is has no opaque
// pixel, and prints its size and opaque count:
//   size=32x32 opaque=0 blank=yes
// Exit status: 0 when the cursor was read (and, with --expect-blank or --expect-visible,
// is as expected), 1 when it is not as expected, 2 when the display or cursor cannot be
// read. The pointer must be over the window whose cursor is wanted.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <cstring>

namespace {

int Usage() {
    std::fputs("usage: x_cursor_check [--expect-blank | --expect-visible]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    enum { kAny, kBlank, kVisible } expect = kAny;
    if (argc > 2) {
        return Usage();
    }
    if (argc == 2) {
        if (std::strcmp(argv[1], "--expect-blank") == 0) {
            expect = kBlank;
        } else if (std::strcmp(argv[1], "--expect-visible") == 0) {
            expect = kVisible;
        } else {
            return Usage();
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x_cursor_check: cannot open the display\n", stderr);
        return 2;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fputs("x_cursor_check: the display has no XFixes extension\n", stderr);
        XCloseDisplay(display);
        return 2;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) {
        std::fputs("x_cursor_check: cannot read the cursor image\n", stderr);
        XCloseDisplay(display);
        return 2;
    }
    // Pixels are ARGB, one to an unsigned long whatever its width.
    const unsigned long count = static_cast<unsigned long>(image->width) * image->height;
    unsigned long opaque = 0;
    for (unsigned long i = 0; i < count; ++i) {
        if ((image->pixels[i] >> 24 & 0xFF) != 0) {
            ++opaque;
        }
    }
    const bool blank = opaque == 0;
    std::printf("size=%ux%u opaque=%lu blank=%s\n", image->width, image->height, opaque,
                blank ? "yes" : "no");
    XFree(image);
    XCloseDisplay(display);
    if ((expect == kBlank && !blank) || (expect == kVisible && blank)) {
        return 1;
    }
    return 0;
}
