// A window procedure that records what it receives, for tests of the window system.
#pragma once

#include <vector>

#include "support/headless_test.h"
#include "win32/windows.h"

namespace kel::test {

struct LoggedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Everything LoggingProc received since the last Clear.
std::vector<LoggedMessage>& MessageLog();
std::vector<UINT> LoggedIds();
// Records the message, then leaves it to DefWindowProcA. WM_CREATE returns CreateResult().
LRESULT LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT& CreateResult();
// The creation structure of the last WM_CREATE that LoggingProc received.
CREATESTRUCTA& LastCreate();

// Registers the logging class "TestWindow" (once per reset of the window system) and
// creates a window of it.
HWND CreateLoggingWindow(DWORD style, const RECT& rect, DWORD exStyle = 0);

// A fresh machine with an empty log.
class WindowTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        MessageLog().clear();
        CreateResult() = 0;
    }
};

}  // namespace kel::test
