// The main window: centred, at least 640 x 480 of client area, an invisible cursor over
// it, a released mouse button as the stop request, and the movie playback it drives.
// Its handlers live in three files:
//   demo_frame.cpp       constructor, message map, OnPaint, OnGetMinMaxInfo, the button
//                        handlers (the stop request) and OnSetCursor (the blank cursor)
//   frame_lifecycle.cpp  OnCreate (COM and the media engine start) and OnClose (their stop)
//   play_movie.cpp       DefWindowProc (UM_PLAYMOVIE, UM_FRAMETICK), PlayMovie and the
//                        per-frame PumpPendingMessages
#pragma once

#include "afx/afxwin.h"

class CMediaEngine;

constexpr UINT UM_PLAYMOVIE = WM_USER + 1000;  // 2024
constexpr UINT UM_FRAMETICK = WM_USER + 1001;  // 2025

// The smallest outer window size, raised by OnPaint to what gives a 640 x 480 client area.
extern int g_nMinWindowWidth;
extern int g_nMinWindowHeight;

// Whether a pump pass may run idle processing; kept across passes and playbacks.
extern BOOL g_bPumpIdle;

class CDemoFrame : public CFrameWnd {
  public:
    CDemoFrame();

    BOOL m_bPlaying;
    BOOL m_bInPump;
    BOOL m_bStopRequested;
    CMediaEngine* m_pEngine;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PlayMovie();
    void PumpPendingMessages();

  protected:
    void OnPaint();
    void OnGetMinMaxInfo(MINMAXINFO* pInfo);
    int OnCreate(LPCREATESTRUCT pCreate);
    void OnClose();
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);

    DECLARE_MESSAGE_MAP()
};
