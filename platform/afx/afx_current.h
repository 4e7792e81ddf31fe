// Inside the framework: who the current application object is.
#pragma once

class CWinApp;

namespace platform::afx {
// CWinApp's constructor registers itself here and its destructor clears it (null).
void SetCurrentApp(CWinApp* app);
}  // namespace platform::afx
