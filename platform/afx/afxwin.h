// The application framework: application object and run loop, windows with chained
// message maps, device-context and palette wrappers, the critical-section wrapper and the
// message box. The program's entry point (AfxWinMain) runs the one application object.
#pragma once

#include "afx/afxstr.h"
#include "win32/windows.h"

class CObject {
  public:
    virtual ~CObject() = default;
};

class CPoint : public POINT {
  public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
};

class CRect : public RECT {
  public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}  // NOLINT
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }         // NOLINT
    operator LPCRECT() const { return this; }  // NOLINT
};

class CCriticalSection {
  public:
    CCriticalSection();
    ~CCriticalSection();
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    BOOL Lock();
    BOOL Unlock();
    operator CRITICAL_SECTION*() { return &m_sect; }  // NOLINT
    CRITICAL_SECTION m_sect;
};

class CGdiObject : public CObject {
  public:
    ~CGdiObject() override;  // deletes the GDI object it holds
    BOOL DeleteObject();
    HGDIOBJ m_hObject = nullptr;
};

class CPalette : public CGdiObject {
  public:
    BOOL CreatePalette(LPLOGPALETTE logPalette);
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }  // NOLINT
    int GetEntryCount();
    UINT GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) const;
};

class CWnd;

class CDC : public CObject {
  public:
    ~CDC() override;  // deletes a context made by CreateCompatibleDC
    BOOL CreateCompatibleDC(CDC* other);
    BOOL DeleteDC();
    int GetDeviceCaps(int index) const;
    HDC m_hDC = nullptr;

  protected:
    bool m_bOwned = false;
};

class CPaintDC : public CDC {
  public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;  // EndPaint
    PAINTSTRUCT m_ps{};

  private:
    HWND m_hWnd;
};

// Message maps: each class's table of handlers, chained to its base class's table.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    LRESULT (*pfn)(CWnd* wnd, WPARAM wParam, LPARAM lParam);
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
  protected:                                      \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        using ThisClass = theClass;                     \
        using TheBaseClass = baseClass;                 \
        static const AFX_MSGMAP_ENTRY kEntries[] = {
#define END_MESSAGE_MAP()                                                            \
    { 0, nullptr }                                                                   \
    }                                                                                \
    ;                                                                                \
    static const AFX_MSGMAP kMap = {&TheBaseClass::GetThisMessageMap, &kEntries[0]}; \
    return &kMap;                                                                    \
    }

#define ON_WM_CREATE()                                                                      \
    {WM_CREATE, [](CWnd* w, WPARAM, LPARAM lp) -> LRESULT {                                 \
         return static_cast<ThisClass*>(w)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp)); \
     }},
#define ON_WM_PAINT()                                   \
    {WM_PAINT, [](CWnd* w, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(w)->OnPaint();         \
         return 0;                                      \
     }},
#define ON_WM_CLOSE()                                   \
    {WM_CLOSE, [](CWnd* w, WPARAM, LPARAM) -> LRESULT { \
         static_cast<ThisClass*>(w)->OnClose();         \
         return 0;                                      \
     }},
#define ON_WM_GETMINMAXINFO()                                                            \
    {WM_GETMINMAXINFO, [](CWnd* w, WPARAM, LPARAM lp) -> LRESULT {                       \
         static_cast<ThisClass*>(w)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp)); \
         return 0;                                                                       \
     }},
#define KEL_ON_MOUSE(msg, fn)                                                        \
    {msg, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {                             \
         static_cast<ThisClass*>(w)->fn(static_cast<UINT>(wp),                       \
                                        CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))); \
         return 0;                                                                   \
     }},
#define ON_WM_LBUTTONUP() KEL_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_RBUTTONUP() KEL_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_SETCURSOR()                                                                  \
    {WM_SETCURSOR, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {                          \
         return static_cast<ThisClass*>(w)->OnSetCursor(                                   \
             CWnd::FromHandle(reinterpret_cast<HWND>(wp)), LOWORD(static_cast<DWORD>(lp)), \
             HIWORD(static_cast<DWORD>(lp)));                                              \
     }},
#define ON_MESSAGE(msg, memberFn)                             \
    {msg, [](CWnd* w, WPARAM wp, LPARAM lp) -> LRESULT {      \
         return static_cast<ThisClass*>(w)->memberFn(wp, lp); \
     }},

class CCmdTarget : public CObject {};

class CWnd : public CCmdTarget {
  public:
    CWnd() = default;
    ~CWnd() override;  // destroys the window if it still exists

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }  // NOLINT

    // The framework object of a window: its own, or a temporary one for a window that no
    // framework object owns (kept until the window is destroyed).
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);

    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    void CenterWindow(CWnd* alternateOwner = nullptr);
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL ShowWindow(int command);
    void UpdateWindow();
    void Invalidate(BOOL erase = TRUE);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Message handling: WindowProc looks the message up in the chain of maps and passes
    // whatever no map handles to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The framework's default handlers, each of which passes the message on with Default.
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    void OnClose();
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);

  protected:
    // The message being handled, passed to DefWindowProc.
    LRESULT Default();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    static const AFX_MSGMAP* GetThisMessageMap();
    // Called after the window's last message; the frame window deletes itself here.
    virtual void PostNcDestroy();

  private:
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    // Attaches the object being created to its new window, before the window's first message.
    static void AttachOnCreate(HWND hwnd);
    MSG m_msgCurrent{};
    // The class's own procedure, for a window whose class is not the framework's.
    WNDPROC m_pfnSuper = nullptr;
    // Set while CreateEx runs: a window that fails to be created then is not deleted by
    // PostNcDestroy, since its creator may still be inside the object's constructor.
    bool m_bCreating = false;
};

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

struct CCreateContext;

class CFrameWnd : public CWnd {
  public:
    // A null class name means the framework's standard frame-window class.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                DWORD exStyle = 0, CCreateContext* context = nullptr);
    static const RECT rectDefault;

    // The main window's default close: destroy the window, which ends the run loop.
    void OnClose();

  protected:
    DECLARE_MESSAGE_MAP()
    void PostNcDestroy() override;  // delete this
};

class CWinThread : public CCmdTarget {
  public:
    CWnd* m_pMainWnd = nullptr;
    MSG m_msgCur{};

    virtual BOOL InitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Takes the next message (waiting for one) and dispatches it; FALSE on the quit message.
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG count);
    // Whether a message should start idle processing again.
    virtual BOOL IsIdleMessage(MSG* msg);
    virtual int ExitInstance();

  protected:
    POINT m_ptCursorLast{-1, -1};
    UINT m_nMsgLast = 0;

  private:
    friend int AfxWinMain();
};

class CWinApp : public CWinThread {
  public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCSTR m_pszAppName = nullptr;

    HCURSOR LoadCursor(UINT resourceId) const;

  private:
    std::string m_strAppName;  // what m_pszAppName points at
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
void AfxPostQuitMessage(int exitCode);

// The program's entry: runs the one application object (InitInstance, the run loop,
// ExitInstance) and returns the exit code. main() calls it after installing a host.
int AfxWinMain();
