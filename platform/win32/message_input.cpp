// The host's input as messages: mouse buttons and moves for the main window (each with
// the WM_SETCURSOR that precedes it), close requests, exposure and focus.
#include <mutex>

#include "host/host.h"
#include "win32/message.h"
#include "win32/window_table.h"

namespace platform::win32::detail {
namespace {

struct Pointer {
    std::mutex mutex;
    bool known = false;  // until the host reports the mouse, it rests at the desktop's centre
    POINT position{0, 0};
    UINT buttons = 0;  // MK_ flags of the buttons held
};

Pointer& ThePointer() {
    static Pointer pointer;
    return pointer;
}

UINT ButtonFlag(int button) {
    switch (button) {
        case 1:
            return MK_LBUTTON;
        case 2:
            return MK_MBUTTON;
        case 3:
            return MK_RBUTTON;
        default:
            return 0;
    }
}

// The message for a button event, in the client area or over the frame.
UINT ButtonMessage(int button, bool down, bool client) {
    static constexpr UINT kClient[3][2] = {{WM_LBUTTONUP, WM_LBUTTONDOWN},
                                           {WM_MBUTTONUP, WM_MBUTTONDOWN},
                                           {WM_RBUTTONUP, WM_RBUTTONDOWN}};
    static constexpr UINT kFrame[3][2] = {{WM_NCLBUTTONUP, WM_NCLBUTTONDOWN},
                                          {WM_NCMBUTTONUP, WM_NCMBUTTONDOWN},
                                          {WM_NCRBUTTONUP, WM_NCRBUTTONDOWN}};
    return (client ? kClient : kFrame)[button - 1][down ? 1 : 0];
}

UINT HeldButtons() {
    Pointer& p = ThePointer();
    std::lock_guard lock(p.mutex);
    return p.buttons;
}

void SetButton(UINT flag, bool down) {
    Pointer& p = ThePointer();
    std::lock_guard lock(p.mutex);
    p.buttons = down ? (p.buttons | flag) : (p.buttons & ~flag);
}

// A mouse message for the window at a screen point; `message` is the client-area one.
void QueueMouse(HWND hwnd, const Window& w, POINT screen, UINT clientMessage, UINT frameMessage) {
    const UINT hit = HitTest(w, screen);
    if (hit == HTNOWHERE) {
        return;
    }
    InputMessage input;
    input.mouse = true;
    input.hitTest = hit;
    input.msg.hwnd = hwnd;
    if (hit == HTCLIENT) {
        const RECT client = ClientOnScreen(w);
        input.msg.message = clientMessage;
        input.msg.wParam = HeldButtons();
        input.msg.lParam = MAKELPARAM(static_cast<WORD>(screen.x - client.left),
                                      static_cast<WORD>(screen.y - client.top));
    } else {
        input.msg.message = frameMessage;
        input.msg.wParam = hit;
        input.msg.lParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
    }
    StampMessage(input.msg);
    QueueInput(input);
}

void Translate(const host::Event& e) {
    using Type = host::Event::Type;
    const HWND main = MainWindow();
    const Window* w = Find(main);
    if (w == nullptr) {
        return;
    }
    switch (e.type) {
        case Type::kCloseRequest:
            PostMessageA(main, WM_CLOSE, 0, 0);
            return;
        case Type::kExpose:
            InvalidateRect(main, nullptr, TRUE);
            return;
        case Type::kFocusLost:
        case Type::kFocusGained: {
            InputMessage input;
            input.msg.hwnd = main;
            input.msg.message = WM_ACTIVATEAPP;
            input.msg.wParam = e.type == Type::kFocusGained ? TRUE : FALSE;
            StampMessage(input.msg);
            QueueInput(input);
            return;
        }
        case Type::kMouseButtonDown:
        case Type::kMouseButtonUp:
        case Type::kMouseMove:
            break;
    }
    // Host positions are in the main window's client area.
    const RECT client = ClientOnScreen(*w);
    const POINT screen{client.left + e.x, client.top + e.y};
    SetPointerPosition(screen);
    if (!(w->style & WS_VISIBLE)) {
        return;
    }
    if (e.type == Type::kMouseMove) {
        QueueMouse(main, *w, screen, WM_MOUSEMOVE, WM_NCMOUSEMOVE);
        return;
    }
    const UINT flag = ButtonFlag(e.button);
    if (flag == 0) {
        return;
    }
    const bool down = e.type == Type::kMouseButtonDown;
    SetButton(flag, down);
    QueueMouse(main, *w, screen, ButtonMessage(e.button, down, true),
               ButtonMessage(e.button, down, false));
}

}  // namespace

void PumpHostInput() {
    if (!host::Installed()) {
        return;
    }
    host::Host& h = host::Current();
    host::Event e;
    while (h.PollEvent(e)) {
        Translate(e);
    }
}

POINT PointerPosition() {
    Pointer& p = ThePointer();
    std::lock_guard lock(p.mutex);
    if (!p.known) {
        const RECT desk = DesktopRect();
        return POINT{(desk.left + desk.right) / 2, (desk.top + desk.bottom) / 2};
    }
    return p.position;
}

void SetPointerPosition(POINT position) {
    Pointer& p = ThePointer();
    std::lock_guard lock(p.mutex);
    p.known = true;
    p.position = position;
}

// A window that appears under the pointer gets the move the pointer would have made, so
// that its cursor is right at once.
void RefreshPointer(HWND hwnd) {
    const Window* w = Find(hwnd);
    if (w == nullptr || hwnd != MainWindow()) {
        return;
    }
    QueueMouse(hwnd, *w, PointerPosition(), WM_MOUSEMOVE, WM_NCMOUSEMOVE);
}

void ResetPointer() {
    Pointer& p = ThePointer();
    std::lock_guard lock(p.mutex);
    p.known = false;
    p.position = POINT{0, 0};
    p.buttons = 0;
}

}  // namespace platform::win32::detail
