// The UI thread's message queue: posted messages, the quit request, the user's input and
// synthesised paint messages, taken in that order.
#include <deque>
#include <mutex>

#include "host/host.h"
#include "win32/error.h"
#include "win32/message.h"
#include "win32/sync.h"
#include "win32/window_table.h"

namespace platform::win32::detail {
namespace {

// One queue serves the whole process. The mutex is not recursive, so it must not be held while
// calling anything that may queue a message, window procedures included.
struct Queue {
    std::mutex mutex;
    std::deque<MSG> posted;
    std::deque<InputMessage> input;
    bool quit = false;
    int quitCode = 0;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

// A range of 0 to 0 means no filter at all.
bool InRange(UINT message, UINT min, UINT max) {
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

// A null hwnd matches messages for any window as well as those posted to no window.
bool Matches(const MSG& m, HWND hwnd, UINT min, UINT max) {
    return (hwnd == nullptr || m.hwnd == hwnd) && InRange(m.message, min, max);
}

bool IsMove(UINT message) {
    return message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE;
}

// Looks for the next message; with `remove`, takes it.
bool Take(MSG& out, HWND hwnd, UINT min, UINT max, bool remove) {
    // Must come before the lock: translating host events calls PostMessageA and QueueInput, which
    // lock the same mutex.
    PumpHostInput();
    Queue& q = TheQueue();
    InputMessage taken;
    bool tookInput = false;
    {
        std::unique_lock lock(q.mutex);
        // The first match is taken, so a filter can pull a message out from behind others, which
        // keep their order.
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            if (Matches(*it, hwnd, min, max)) {
                out = *it;
                if (remove) {
                    q.posted.erase(it);
                }
                return true;
            }
        }
        // The quit is taken whatever the filter asks for.
        if (q.quit) {
            out = MSG{};
            out.message = WM_QUIT;
            out.wParam = static_cast<WPARAM>(q.quitCode);
            // Released early so that the stamping, which takes the pointer's mutex, runs outside
            // this one.
            lock.unlock();
            StampMessage(out);
            if (remove) {
                std::lock_guard relock(q.mutex);
                q.quit = false;
            }
            return true;
        }
        auto it = q.input.begin();
        while (it != q.input.end() && !Matches(it->msg, hwnd, min, max)) {
            ++it;
        }
        if (it != q.input.end()) {
            out = it->msg;
            // Merely peeking leaves the message in place and sends no WM_SETCURSOR; that waits
            // until it is removed.
            if (!remove) {
                return true;
            }
            // Copied out because the procedure is called after the lock is released, when the
            // queue may already have changed.
            taken = *it;
            tookInput = true;
            q.input.erase(it);
        }
    }
    if (tookInput) {
        // The cursor is set for a mouse message as it is taken, before it is dispatched.
        if (taken.mouse && Find(taken.msg.hwnd)) {
            // The low word of lParam carries the hit-test code and the high word the mouse
            // message.
            CallProc(
                taken.msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(taken.msg.hwnd),
                MAKELPARAM(static_cast<WORD>(taken.hitTest), static_cast<WORD>(taken.msg.message)));
        }
        return true;
    }
    if (!InRange(WM_PAINT, min, max)) {
        return false;
    }
    // Paint messages are not queued: one is made while a window needs painting, and it
    // stays until the window is validated.
    if (HWND paint = FindWindowToPaint(hwnd)) {
        out = MSG{};
        out.hwnd = paint;
        out.message = WM_PAINT;
        StampMessage(out);
        return true;
    }
    return false;
}

}  // namespace

void StampMessage(MSG& msg) {
    // Without a host the time is 0.
    msg.time = host::Installed() ? GetTickCount() : 0;
    msg.pt = PointerPosition();
}

void QueueInput(const InputMessage& input) {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    // Moves that nobody has looked at yet are worth only their latest position.
    if (IsMove(input.msg.message) && !q.input.empty() && IsMove(q.input.back().msg.message) &&
        q.input.back().msg.hwnd == input.msg.hwnd) {
        // Only the last entry is compared, so moves never merge across a click: move, move, press,
        // move is kept as the second move, the press and the third move. The hit test is replaced
        // along with the position.
        q.input.back() = input;
        return;
    }
    q.input.push_back(input);
}

// Takes out both posted messages and input for the window, but leaves a pending quit alone.
void ForgetMessagesFor(HWND hwnd) {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    std::erase_if(q.posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(q.input, [hwnd](const InputMessage& m) { return m.msg.hwnd == hwnd; });
}

}  // namespace platform::win32::detail

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace platform::win32::detail;
    // A null hwnd is allowed and posts a message that belongs to no window.
    if (hwnd != nullptr && !IsLiveHandle(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG msg{hwnd, message, wParam, lParam, 0, POINT{0, 0}};
    StampMessage(msg);
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.posted.push_back(msg);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    auto& q = platform::win32::detail::TheQueue();
    std::lock_guard lock(q.mutex);
    // The quit is a flag and not a queue entry, so matching posted messages are still taken first,
    // and a second request before it is taken only replaces the exit code.
    q.quit = true;
    q.quitCode = exitCode;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (msg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return platform::win32::detail::Take(*msg, hwnd, filterMin, filterMax,
                                         (removeFlags & PM_REMOVE) != 0)
               ? TRUE
               : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (msg == nullptr || (hwnd != nullptr && !IsWindow(hwnd))) {
        SetLastError(msg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // The search is repeated after each wake, since the event that ended the wait may yield
    // nothing that passes the filter.
    while (!platform::win32::detail::Take(*msg, hwnd, filterMin, filterMax, true)) {
        platform::host::Current().WaitEvent(platform::host::kWaitForever);
    }
    // The test is on the message value, so a WM_QUIT posted through PostMessageA also gives 0.
    return msg->message == WM_QUIT ? 0 : 1;
}

namespace platform::win32 {

int QueuedMessageCount() {
    auto& q = detail::TheQueue();
    std::lock_guard lock(q.mutex);
    // Host input counts too; a pending quit and paint messages do not.
    return static_cast<int>(q.posted.size() + q.input.size());
}

void ResetMessageQueue() {
    auto& q = detail::TheQueue();
    std::lock_guard lock(q.mutex);
    q.posted.clear();
    q.input.clear();
    q.quit = false;
    q.quitCode = 0;
}

}  // namespace platform::win32
