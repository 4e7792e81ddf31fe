// CWinApp, the framework's global helpers and the program's entry, AfxWinMain.
#include <cerrno>
#include <string>

#include "afx/afx_current.h"
#include "afx/afxwin.h"

namespace {

// The running program's file name without its extension, as the default application name.
std::string ProgramName() {
    std::string name = program_invocation_short_name;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

}  // namespace

CWinApp::CWinApp(LPCSTR appName) : m_strAppName(appName ? appName : ProgramName()) {
    m_pszAppName = m_strAppName.c_str();
    m_hInstance = ::GetModuleHandleA(nullptr);
    platform::afx::SetCurrentApp(this);
}

CWinApp::~CWinApp() {
    if (AfxGetApp() == this) {
        platform::afx::SetCurrentApp(nullptr);
    }
}

HCURSOR CWinApp::LoadCursor(UINT resourceId) const {
    return ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCE(static_cast<WORD>(resourceId)));
}

HINSTANCE AfxGetInstanceHandle() {
    const CWinApp* app = AfxGetApp();
    return app && app->m_hInstance ? app->m_hInstance : ::GetModuleHandleA(nullptr);
}

// The program's resources are in the program itself.
HINSTANCE AfxGetResourceHandle() {
    return AfxGetInstanceHandle();
}

// The help context is accepted for the framework's signature: there is no help here.
int AfxMessageBox(LPCSTR text, UINT type, UINT /*helpId*/) {
    const CWinApp* app = AfxGetApp();
    const std::string caption = app && app->m_pszAppName ? app->m_pszAppName : ProgramName();
    const CWnd* main = AfxGetMainWnd();
    return ::MessageBoxA(main ? main->m_hWnd : nullptr, text, caption.c_str(), type);
}

void AfxPostQuitMessage(int exitCode) {
    ::PostQuitMessage(exitCode);
}

// Runs as a fresh process would: no main window yet, an empty queue, no loop state.
int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return -1;
    }
    platform::win32::ResetMessageQueue();
    CWinThread* thread = app;
    thread->m_pMainWnd = nullptr;
    thread->m_msgCur = MSG{};
    thread->m_ptCursorLast = POINT{-1, -1};
    thread->m_nMsgLast = 0;
    app->m_hInstance = ::GetModuleHandleA(nullptr);
    app->m_nCmdShow = SW_SHOWNORMAL;

    if (!app->InitInstance()) {
        if (app->m_pMainWnd != nullptr) {
            app->m_pMainWnd->DestroyWindow();
        }
        return app->ExitInstance();
    }
    return app->Run();
}
