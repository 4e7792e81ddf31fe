// Inside the framework: which object belongs to which window.
#pragma once

#include "win32/types.h"

class CWnd;

namespace platform::afx {
void AttachPermanent(HWND hwnd, CWnd* wnd);
void DetachPermanent(HWND hwnd);
// Deletes the temporary objects of windows that no longer exist.
void PurgeTemporaryWindows();
}  // namespace platform::afx
