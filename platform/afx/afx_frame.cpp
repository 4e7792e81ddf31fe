// CFrameWnd: the framework's standard frame window, which deletes itself when its window
// is destroyed.
#include "afx/afxwin.h"

namespace {

constexpr char kFrameClass[] = "FrameWindow";

LPCSTR StandardFrameClass() {
    WNDCLASSA wc{};
    if (!::GetClassInfoA(AfxGetInstanceHandle(), kFrameClass, &wc)) {
        wc = WNDCLASSA{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.hIcon = ::LoadIconA(nullptr, IDI_APPLICATION);
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kFrameClass;
        ::RegisterClassA(&wc);
    }
    return kFrameClass;
}

}  // namespace

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

// Frame windows have no menus here; the menu name is accepted and unused.
BOOL CFrameWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                       CWnd* parent, LPCSTR /*menuName*/, DWORD exStyle, CCreateContext* context) {
    return CreateEx(exStyle, className ? className : StandardFrameClass(), windowName, style, rect,
                    parent, 0, context);
}

void CFrameWnd::OnClose() {
    DestroyWindow();
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}
