// Inside the window system: the table of windows and classes, and what the message queue,
// the painting code and the cursors need of it. Not part of the platform's outward face.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win32/message.h"
#include "win32/window.h"

namespace platform::win32::detail {

struct Window {
    HWND handle = nullptr;
    std::uint64_t order = 0;  // creation order: the oldest top-level window is the main one
    WNDPROC proc = nullptr;
    HCURSOR classCursor = nullptr;
    HBRUSH classBackground = nullptr;
    DWORD style = 0;  // WS_VISIBLE is the window's visibility
    DWORD exStyle = 0;
    RECT rect{};  // outer rectangle in screen coordinates
    HWND parent = nullptr;
    std::string title;
    bool topmost = false;
    bool destroying = false;
    bool hasUpdate = false;  // the update region, kept as its bounding rectangle
    bool eraseUpdate = false;
    RECT update{};  // client coordinates
};

struct Table {
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::uint64_t nextOrder = 1;
    UINT_PTR nextHandle = 0x10020;
    WindowCreateHook createHook = nullptr;
};
// The UI thread's windows.
Table& TheTable();

// The window of a handle, or null when the handle names no live window (the desktop
// window is not in the table).
Window* Find(HWND hwnd);
HWND DesktopHandle();
RECT DesktopRect();
// Whether a handle names a live window; safe from any thread (PostMessage asks it).
bool IsLiveHandle(HWND hwnd);
void SetLiveHandle(HWND hwnd, bool live);
// The registered class of that name, or null.
const WNDCLASSA* FindClass(LPCSTR name);
// Live windows in creation order.
std::vector<HWND> WindowsInOrder();

// The frame drawn around the client area for a style.
struct FrameInsets {
    int left;
    int top;
    int right;
    int bottom;
};
FrameInsets FrameFor(DWORD style);
// The client rectangle on the screen.
RECT ClientOnScreen(const Window& w);
int ClientWidth(const Window& w);
int ClientHeight(const Window& w);
// The hit-test code of a screen point for the window.
UINT HitTest(const Window& w, POINT screen);

// The main window: the oldest live top-level window, or null.
HWND MainWindow();
// Tells the host about the main window if anything it shows has changed.
void SyncHost();
// Marks the whole client area for painting.
void InvalidateAll(Window& w, bool erase);
// After a window has become visible: the cursor over it may need to change.
void RefreshPointer(HWND hwnd);

// Holds an outer size to the limits the window's procedure gives for WM_GETMINMAXINFO
// (overlapped windows and those with a sizing border; others are left as asked).
void ApplySizeLimits(HWND hwnd, int& width, int& height);

// Calls the window's procedure (nothing for a handle that names no window).
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The first visible window (matching the filter, if any) that needs painting.
HWND FindWindowToPaint(HWND filter);

// The pointer, in screen coordinates, and the mouse buttons held.
POINT PointerPosition();
void SetPointerPosition(POINT p);

// Parts of ResetWindows kept with the data they reset.
void ResetClasses();
void ResetCursors();
void ResetPointer();
void ResetHostReport();
void ResetDesktopInvalidations();

// Messages queued for a window that is gone are dropped with it.
void ForgetMessagesFor(HWND hwnd);
// Queues a message that came from the user's input (after posted messages and the quit).
struct InputMessage {
    MSG msg{};
    bool mouse = false;  // WM_SETCURSOR is sent before the message is taken
    UINT hitTest = HTNOWHERE;
};
void QueueInput(const InputMessage& input);
// Stamps a message with the time and the pointer position.
void StampMessage(MSG& msg);
// Turns the host's pending events into messages.
void PumpHostInput();

}  // namespace platform::win32::detail
