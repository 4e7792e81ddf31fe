// The application object: single-instance start, the idle trigger of the movie, and the
// release of the single-instance mutex at exit.
#pragma once

#include "afx/afxwin.h"

class CDemoApp : public CWinApp {
  public:
    HCURSOR m_hBlankCursor;
    HANDLE m_hMutex;

    BOOL InitInstance() override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;
};

// The mutex name and the main window's title.
extern CString g_strAppName;

// Cursor resource 102: every pixel transparent.
constexpr UINT IDC_BLANK = 102;
