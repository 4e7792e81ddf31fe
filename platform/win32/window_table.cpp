// The table of live windows, the desktop window, the frame geometry and what the host is
// told about the main window.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "host/host.h"
#include "win32/message.h"
#include "win32/window_table.h"

namespace platform::win32::detail {
namespace {

// Handles are never reused, so a stale handle never reaches a newer window. They stay
// clear of the special values of SetWindowPos (0, 1, -1, -2).
constexpr UINT_PTR kDesktopHandle = 0x10010;

// Holds the live windows by handle, works out frame, client area and hit tests from their records,
// and reports the main window to the host. The geometry is computed anew from style and outer
// rectangle on each call, so nothing derived can go stale. SyncHost gathers the main window's
// state and passes it on only when it differs from the last report. The table itself has no lock,
// while a second, locked set of handles answers other threads; SetLiveHandle changes only that
// set, so code that adds or removes a window must update both.
struct Report {
    bool sent = false;
    host::Host* host = nullptr;
    host::WindowState state;
};

struct LiveHandles {
    std::mutex mutex;
    std::set<HWND> handles;
};

LiveHandles& Live() {
    static LiveHandles live;
    return live;
}

Report& LastReport() {
    static Report report;
    return report;
}

// A field added to WindowState must be compared here too, or a change in it alone will not reach
// the host.
bool SameState(const host::WindowState& a, const host::WindowState& b) {
    return a.exists == b.exists && a.visible == b.visible && a.topmost == b.topmost &&
           a.captioned == b.captioned && a.title == b.title && a.x == b.x && a.y == b.y &&
           a.width == b.width && a.height == b.height && a.clientWidth == b.clientWidth &&
           a.clientHeight == b.clientHeight;
}

}  // namespace

Table& TheTable() {
    static Table table;
    return table;
}

// The table owns the window. The pointer survives other insertions but not the removal of its own
// entry, so look it up again after running a window procedure.
Window* Find(HWND hwnd) {
    auto& t = TheTable();
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second.get();
}

HWND DesktopHandle() {
    return reinterpret_cast<HWND>(kDesktopHandle);
}

bool IsLiveHandle(HWND hwnd) {
    auto& live = Live();
    std::lock_guard lock(live.mutex);
    return live.handles.count(hwnd) != 0;
}

void SetLiveHandle(HWND hwnd, bool alive) {
    auto& live = Live();
    std::lock_guard lock(live.mutex);
    if (alive) {
        live.handles.insert(hwnd);
    } else {
        live.handles.erase(hwnd);
    }
}

// Without a host the desktop has no size, and callers get an empty rectangle.
RECT DesktopRect() {
    if (!host::Installed()) {
        return RECT{0, 0, 0, 0};
    }
    auto& h = host::Current();
    return RECT{0, 0, h.DesktopWidth(), h.DesktopHeight()};
}

std::vector<HWND> WindowsInOrder() {
    std::vector<const Window*> live;
    for (const auto& [handle, w] : TheTable().windows) {
        live.push_back(w.get());
    }
    // The map is sorted by handle, so creation order has to be restored from the order numbers.
    std::sort(live.begin(), live.end(),
              [](const Window* a, const Window* b) { return a->order < b->order; });
    std::vector<HWND> out;
    out.reserve(live.size());
    for (const Window* w : live) {
        // Handles, not pointers, are returned, so a caller can find out through Find that a window
        // has gone in the meantime.
        out.push_back(w->handle);
    }
    return out;
}

FrameInsets FrameFor(DWORD style) {
    int border = 0;
    if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) {
        border = kBorderWidth;
    }
    if (style & WS_THICKFRAME) {
        border += kThickFrameExtra;
    }
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. A plain non-zero test would give
    // a caption to a window with only a border.
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    return FrameInsets{border, border + caption, border, border};
}

RECT ClientOnScreen(const Window& w) {
    const FrameInsets f = FrameFor(w.style);
    RECT c{w.rect.left + f.left, w.rect.top + f.top, w.rect.right - f.right,
           w.rect.bottom - f.bottom};
    // A window smaller than its frame gets an empty client area, not a negative one: with width 4
    // and insets of 3, left is 3 and right is 1, which is raised to 3.
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    return c;
}

int ClientWidth(const Window& w) {
    const RECT c = ClientOnScreen(w);
    return c.right - c.left;
}

int ClientHeight(const Window& w) {
    const RECT c = ClientOnScreen(w);
    return c.bottom - c.top;
}

UINT HitTest(const Window& w, POINT p) {
    auto inside = [&p](const RECT& r) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    if (!inside(w.rect)) {
        return HTNOWHERE;
    }
    const RECT client = ClientOnScreen(w);
    if (inside(client)) {
        return HTCLIENT;
    }
    const FrameInsets f = FrameFor(w.style);
    // The left inset serves as the border's thickness, because the top inset includes the caption
    // too. The strip above the caption therefore counts as border.
    if ((w.style & WS_CAPTION) == WS_CAPTION && p.y >= w.rect.top + f.left && p.y < client.top &&
        p.x >= w.rect.left + f.left && p.x < w.rect.right - f.right) {
        return HTCAPTION;
    }
    return HTBORDER;
}

HWND MainWindow() {
    const Window* best = nullptr;
    for (const auto& [handle, w] : TheTable().windows) {
        if (w->parent == nullptr && !(w->style & WS_CHILD) && (!best || w->order < best->order)) {
            best = w.get();
        }
    }
    return best ? best->handle : nullptr;
}

void SyncHost() {
    if (!host::Installed()) {
        return;
    }
    host::WindowState state;
    // With no main window the lookup finds nothing and the state keeps its defaults, which is how
    // a closed window is reported.
    if (const Window* w = Find(MainWindow())) {
        state.exists = true;
        state.visible = (w->style & WS_VISIBLE) != 0;
        state.topmost = w->topmost;
        state.captioned = (w->style & WS_CAPTION) == WS_CAPTION;
        state.title = w->title;
        state.x = w->rect.left;
        state.y = w->rect.top;
        state.width = w->rect.right - w->rect.left;
        state.height = w->rect.bottom - w->rect.top;
        state.clientWidth = ClientWidth(*w);
        state.clientHeight = ClientHeight(*w);
    }
    host::Host* current = &host::Current();
    Report& last = LastReport();
    // Another host has been told nothing yet, so the report made to the previous one must not
    // suppress its first.
    if (last.host != current) {
        last = Report{};
        last.host = current;
    }
    // Nothing is news to a host until a window exists; after that, every change is.
    const bool news = last.sent ? !SameState(state, last.state) : state.exists;
    if (!news) {
        return;
    }
    // Recorded before the call, so a SyncHost made from inside UpdateWindow compares with this
    // state.
    last.sent = true;
    last.state = state;
    current->UpdateWindow(state);
}

void ResetHostReport() {
    LastReport() = Report{};
}

}  // namespace platform::win32::detail

namespace platform::win32 {

int LiveWindows() {
    return static_cast<int>(detail::TheTable().windows.size());
}

bool IsTopmost(HWND hwnd) {
    const detail::Window* w = detail::Find(hwnd);
    return w != nullptr && w->topmost;
}

}  // namespace platform::win32
