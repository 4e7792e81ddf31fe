// The framework's pointer to the one application object, set by CWinApp's constructor.
#include "afx/afx_current.h"

#include "afx/afxwin.h"

namespace platform::afx {
namespace {
CWinApp* g_pCurrentApp = nullptr;
}
void SetCurrentApp(CWinApp* app) {
    g_pCurrentApp = app;
}
}  // namespace platform::afx

CWinApp* AfxGetApp() {
    return platform::afx::g_pCurrentApp;
}

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}
