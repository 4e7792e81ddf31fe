/*
 * Holds what a test window has received and lets a test choose the answer to WM_CREATE. The log,
 * the result and the last creation structure are function-local statics handed out by reference,
 * so they outlive a single test and have to be reset between tests.
 */
#include "message_log.h"

namespace kel::test {

std::vector<LoggedMessage>& MessageLog() {
    static std::vector<LoggedMessage> log;
    return log;
}

std::vector<UINT> LoggedIds() {
    std::vector<UINT> ids;
    for (const auto& m : MessageLog()) {
        ids.push_back(m.message);
    }
    return ids;
}

LRESULT& CreateResult() {
    static LRESULT result = 0;
    return result;
}

CREATESTRUCTA& LastCreate() {
    static CREATESTRUCTA cs{};
    return cs;
}

LRESULT LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before it is handled, so a message sent from inside DefWindowProcA appears after the
    // one that caused it.
    MessageLog().push_back({hwnd, message, wParam, lParam});
    if (message == WM_CREATE) {
        LastCreate() = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
        return CreateResult();
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreateLoggingWindow(DWORD style, const RECT& rect, DWORD exStyle) {
    WNDCLASSA wc{};
    // Registering a name twice fails, so the class is registered only when the lookup misses.
    if (!GetClassInfoA(nullptr, "TestWindow", &wc)) {
        wc.lpfnWndProc = LoggingProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "TestWindow";
        RegisterClassA(&wc);
    }
    return CreateWindowExA(exStyle, "TestWindow", "test", style, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

}  // namespace kel::test
