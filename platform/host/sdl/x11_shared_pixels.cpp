#include "host/sdl/x11_shared_pixels.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "fault/fault.h"

namespace platform::host::sdl {
namespace {

// Set by the error handler while the segment is being attached. Errors reach the handler on
// the thread that waits for the server, which is the one attaching.
bool g_attachRefused = false;

int RefuseAttach(Display*, XErrorEvent*) {
    g_attachRefused = true;
    return 0;
}

// Whether `later` was sent after `earlier`, as serials run on and wrap.
bool After(unsigned long later, unsigned long earlier) {
    return static_cast<long>(later - earlier) > 0;
}

}  // namespace

struct SharedPixels::X {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    bool attached = false;
    bool mapped = false;
    // The request that last put the image on the window, while the server may still read it.
    bool showing = false;
    unsigned long shownBy = 0;

    ~X() {
        if (gc != nullptr) {
            XFreeGC(display, gc);
        }
        if (attached) {
            XShmDetach(display, &segment);
            XFlush(display);
        }
        if (image != nullptr) {
            image->data = nullptr;  // the segment's, not the image's to free
            XDestroyImage(image);
        }
        if (mapped) {
            shmdt(segment.shmaddr);
        }
    }

    bool Attach() {
        segment.readOnly = False;
        XSync(display, False);  // earlier errors are not the attach's
        g_attachRefused = false;
        XErrorHandler previous = XSetErrorHandler(RefuseAttach);
        const Status sent = XShmAttach(display, &segment);
        XSync(display, False);
        XSetErrorHandler(previous);
        return sent != 0 && !g_attachRefused;
    }
};

SharedPixels::SharedPixels() : x_(std::make_unique<X>()) {}

SharedPixels::~SharedPixels() {
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
}

std::unique_ptr<SharedPixels> SharedPixels::Make(SDL_Window* window, int width, int height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (fault::Take("XShmAttach") || width <= 0 || height <= 0 ||
        !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (!XShmQueryExtension(display) ||
        !XGetWindowAttributes(display, info.info.x11.window, &attributes)) {
        return nullptr;
    }
    const Visual* visual = attributes.visual;
    if (attributes.depth != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
        visual->blue_mask != 0xFF) {
        return nullptr;
    }
    std::unique_ptr<SharedPixels> pixels(new SharedPixels);
    X& x = *pixels->x_;
    x.display = display;
    x.window = info.info.x11.window;
    x.image = XShmCreateImage(display, attributes.visual, 24, ZPixmap, nullptr, &x.segment,
                              static_cast<unsigned>(width), static_cast<unsigned>(height));
    const bool nativeOrder = x.image != nullptr &&
                             (x.image->byte_order == LSBFirst) == (SDL_BYTEORDER == SDL_LIL_ENDIAN);
    if (!nativeOrder || x.image->bits_per_pixel != 32) {
        return nullptr;
    }
    const auto bytes = static_cast<std::size_t>(x.image->bytes_per_line) * x.image->height;
    // Readable and writable by this user alone; the server reaches it as the same user or
    // with the rights to reach any.
    x.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (x.segment.shmid < 0) {
        return nullptr;
    }
    void* address = shmat(x.segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(x.segment.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    x.mapped = true;
    x.segment.shmaddr = x.image->data = static_cast<char*>(address);
    x.attached = x.Attach();
    // Marked for removal at once: it goes when both sides have let go of it, however the
    // program ends.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    if (!x.attached) {
        return nullptr;
    }
    x.gc = XCreateGC(display, x.window, 0, nullptr);
    pixels->surface_ = SDL_CreateRGBSurfaceWithFormatFrom(
        x.image->data, width, height, 32, x.image->bytes_per_line, SDL_PIXELFORMAT_RGB888);
    if (x.gc == nullptr || pixels->surface_ == nullptr) {
        return nullptr;
    }
    return pixels;
}

void SharedPixels::Writable() {
    X& x = *x_;
    if (!x.showing) {
        return;
    }
    // The event pump has normally read the completion in by now; otherwise wait for it.
    if (After(x.shownBy, XLastKnownRequestProcessed(x.display))) {
        XSync(x.display, False);
    }
    x.showing = false;
}

void SharedPixels::Show(const SDL_Rect& rect) {
    X& x = *x_;
    x.shownBy = NextRequest(x.display);
    XShmPutImage(x.display, x.window, x.gc, x.image, rect.x, rect.y, rect.x, rect.y,
                 static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h), True);
    XFlush(x.display);
    x.showing = true;
}

}  // namespace platform::host::sdl
