// Asks a window to close as a window manager would: the WM_DELETE_WINDOW client message.
//   x_send_close --name NAME [--dialog] [--list] [--wait SECONDS]
//       every window of that exact title that takes WM_DELETE_WINDOW and is not a dialog
//       (with --dialog: only dialogs, such as a message box, which may share the title of
//       the program's window); with --list the ids are printed and nothing is sent
//   x_send_close --id ID
//       that window (decimal or 0x hex)
// Prints the id of each window it sent to (or lists). Exit status: 0 when a window was
// found, 1 when none matched (within the wait), 2 on a usage or display error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int Usage() {
    std::fputs("usage: x_send_close (--name NAME [--wait SECONDS] | --id ID)\n", stderr);
    return 2;
}

// Windows come and go while the tree is walked; a vanished one is simply skipped.
int IgnoreErrors(Display*, XErrorEvent*) {
    // Xlib ignores the value. What matters is that a handler is installed, since the default one
    // ends the program on the first error, such as a request for a window that has just closed.
    return 0;
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME when that is absent, empty or
// of another type.
std::string Title(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes. A longer title is cut
    // there and cannot equal the full name.
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    // Freed apart from the checks above, because Xlib may hand back a buffer for a property that
    // fails them too.
    if (data != nullptr) {
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) != 0 && name != nullptr) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// The window type is a list in order of preference, so a dialog entry at any position counts. A
// window without the property is not a dialog.
bool IsDialog(Display* display, Window window) {
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, type, 0, 32, False, XA_ATOM, &actual, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && actual == XA_ATOM && format == 32) {
        // Xlib returns format-32 items as one long each, even where a long has 64 bits, so they
        // can be read as Atoms.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            found = found || atoms[i] == dialog;
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

bool TakesDelete(Display* display, Window window, Atom deleteWindow) {
    Atom* protocols = nullptr;
    int count = 0;
    bool takes = false;
    // Zero means the window has no WM_PROTOCOLS list. It then does not take the message, and there
    // is nothing to free.
    if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            takes = takes || protocols[i] == deleteWindow;
        }
        XFree(protocols);
    }
    return takes;
}

struct Query {
    std::string title;
    bool dialog = false;
    // Looked up once in main and carried along, which saves a server round trip for every window
    // visited.
    Atom deleteWindow = None;
};

// Walks the whole tree below `window`, not just its direct children, because a window manager
// usually puts a program's window inside a frame of its own. The search goes on below a match, so
// several windows may be found.
void FindByTitle(Display* display, Window window, const Query& query, std::vector<Window>& found) {
    if (Title(display, window) == query.title && TakesDelete(display, window, query.deleteWindow) &&
        IsDialog(display, window) == query.dialog) {
        found.push_back(window);
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Also fails for a window that vanished during the walk; that branch ends here and the others
    // go on.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        FindByTitle(display, children[i], query, found);
    }
    if (children != nullptr) {
        XFree(children);
    }
}

// The message has the form that window managers use: type WM_PROTOCOLS, format 32, the protocol
// atom in the first item and a time in the second. With an empty event mask, the server delivers
// it to the client that created the window.
void SendDelete(Display* display, Window window, Atom protocols, Atom deleteWindow) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    std::printf("0x%lx\n", window);
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = nullptr;
    const char* id = nullptr;
    double waitSeconds = 0;
    bool dialog = false;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value matches only if another argument follows, so a trailing
        // "--name" falls through to the usage error.
        if (std::strcmp(argv[i], "--name") == 0 && i + 1 < argc) {
            name = argv[++i];
        } else if (std::strcmp(argv[i], "--id") == 0 && i + 1 < argc) {
            id = argv[++i];
        } else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            waitSeconds = std::strtod(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--dialog") == 0) {
            dialog = true;
        } else if (std::strcmp(argv[i], "--list") == 0) {
            list = true;
        } else {
            return Usage();
        }
    }
    // True when both or neither are given; exactly one of --name and --id is accepted.
    if ((name == nullptr) == (id == nullptr)) {
        return Usage();
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("x_send_close: cannot open the display\n", stderr);
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    std::vector<Window> targets;
    if (id != nullptr) {
        char* end = nullptr;
        // Base 0 takes decimal and 0x hex, and reads a leading 0 as octal: "010" is 8. No digits
        // at all, trailing characters and 0, which is no window, are all refused.
        const unsigned long value = std::strtoul(id, &end, 0);
        if (end == id || *end != '\0' || value == 0) {
            XCloseDisplay(display);
            return Usage();
        }
        // An id is used as it is, without the title, dialog or WM_DELETE_WINDOW checks that the
        // search by name makes.
        targets.push_back(static_cast<Window>(value));
    } else {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(waitSeconds));
        const Query query{name, dialog, deleteWindow};
        for (;;) {
            FindByTitle(display, DefaultRootWindow(display), query, targets);
            // Tested after the search, so the default wait of 0 still searches once. With --wait
            // 0.12 the searches start roughly 50 ms apart, and the last one is the first to finish
            // past the deadline.
            if (!targets.empty() || std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    for (const Window window : targets) {
        if (list) {
            std::printf("0x%lx\n", window);
        } else {
            SendDelete(display, window, protocols, deleteWindow);
        }
    }
    // Waits until the server has handled the messages, so that an error about a vanished window
    // arrives while the connection and the handler are still there.
    XSync(display, False);
    XCloseDisplay(display);
    // A run with --id has one target by now, so only a search by name gets here and `name` is not
    // null.
    if (targets.empty()) {
        std::fprintf(stderr, "x_send_close: no %s named \"%s\" takes WM_DELETE_WINDOW\n",
                     dialog ? "dialog" : "window", name);
        return 1;
    }
    return 0;
}
