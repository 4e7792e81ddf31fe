// CWnd: creation with the object attached before the first message, dispatch through the
// chain of message maps, and the framework's handling of a window's last message.
#include <algorithm>
#include <cstdint>

#include "afx/afx_wnd_map.h"
#include "afx/afxwin.h"

namespace {
// The object whose window is being created on this thread.
thread_local CWnd* t_pWndInit = nullptr;

int Extent(LONG from, LONG to) {
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    return static_cast<int>(std::clamp<std::int64_t>(d, 0, INT32_MAX));
}
}  // namespace

CWnd::~CWnd() {
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
        if (m_hWnd != nullptr) {
            platform::afx::DetachPermanent(m_hWnd);
            m_hWnd = nullptr;
        }
    }
}

void CWnd::AttachOnCreate(HWND hwnd) {
    CWnd* wnd = t_pWndInit;
    if (wnd == nullptr) {
        return;
    }
    t_pWndInit = nullptr;
    wnd->m_hWnd = hwnd;
    platform::afx::AttachPermanent(hwnd, wnd);
    const WNDPROC old = platform::win32::SubclassWindow(hwnd, AfxWndProc);
    wnd->m_pfnSuper = old == AfxWndProc ? nullptr : old;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
    if (m_hWnd != nullptr) {
        return FALSE;
    }
    int x = rect.left;
    int y = rect.top;
    int cx = CW_USEDEFAULT;
    int cy = CW_USEDEFAULT;
    if (rect.left != CW_USEDEFAULT) {
        cx = Extent(rect.left, rect.right);
        cy = Extent(rect.top, rect.bottom);
    }
    const HMENU menu =
        (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    platform::win32::SetWindowCreateHook(&CWnd::AttachOnCreate);
    t_pWndInit = this;
    m_bCreating = true;
    const HWND hwnd =
        ::CreateWindowExA(exStyle, className, windowName, style, x, y, cx, cy,
                          parent ? parent->m_hWnd : nullptr, menu, AfxGetInstanceHandle(), param);
    m_bCreating = false;
    t_pWndInit = nullptr;
    // A failed creation leaves the object alive with no window: Create reports FALSE and
    // the creator deletes the object. Deleting it here would free an object that may still
    // be under construction (a frame that creates its window in its constructor).
    return hwnd != nullptr ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd != nullptr ? ::DestroyWindow(m_hWnd) : FALSE;
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    if (m_hWnd == nullptr) {
        return;
    }
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    // The work area is the whole desktop: there are no task bars here.
    RECT area;
    ::GetWindowRect(::GetDesktopWindow(), &area);
    RECT center = area;
    if (alternateOwner != nullptr && alternateOwner->m_hWnd != nullptr) {
        ::GetWindowRect(alternateOwner->m_hWnd, &center);
    }
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    int x = (center.left + center.right) / 2 - w / 2;
    int y = (center.top + center.bottom) / 2 - h / 2;
    // Kept on the desktop, its top-left corner first.
    if (x < area.left) {
        x = area.left;
    } else if (x + w > area.right) {
        x = area.right - w;
    }
    if (y < area.top) {
        y = area.top;
    } else if (y + h > area.bottom) {
        y = area.bottom - h;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}

void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e != nullptr && e->pfn != nullptr; ++e) {
            if (e->nMessage == message) {
                return e->pfn(this, wParam, lParam);
            }
        }
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr) {
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    return DefWindowProc(m_msgCurrent.message, m_msgCurrent.wParam, m_msgCurrent.lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT /*create*/) {
    return static_cast<int>(Default());
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO* /*info*/) {
    Default();
}
void CWnd::OnLButtonUp(UINT /*flags*/, CPoint /*point*/) {
    Default();
}
void CWnd::OnRButtonUp(UINT /*flags*/, CPoint /*point*/) {
    Default();
}
BOOL CWnd::OnSetCursor(CWnd* /*wnd*/, UINT /*hitTest*/, UINT /*message*/) {
    return static_cast<BOOL>(Default());
}

const AFX_MSGMAP* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY kEntries[] = {{0, nullptr}};
    static const AFX_MSGMAP kMap = {nullptr, &kEntries[0]};
    return &kMap;
}

void CWnd::PostNcDestroy() {}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (wnd == nullptr) {
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // Messages nest (a handler may send more), so the current one is saved and put back.
    const MSG saved = wnd->m_msgCurrent;
    wnd->m_msgCurrent = MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}};
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // A handler may have destroyed the window and with it the object.
    if (CWnd::FromHandlePermanent(hwnd) != wnd) {
        return result;
    }
    wnd->m_msgCurrent = saved;
    if (message == WM_NCDESTROY) {
        // The window's last message: the main window's end ends the program's loop.
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd == wnd) {
            app->m_pMainWnd = nullptr;
            AfxPostQuitMessage(0);
        }
        platform::afx::DetachPermanent(hwnd);
        wnd->m_hWnd = nullptr;
        wnd->m_pfnSuper = nullptr;
        if (!wnd->m_bCreating) {
            wnd->PostNcDestroy();
        }
    }
    return result;
}
