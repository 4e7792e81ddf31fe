// The demonstration movie: one playback per UM_PLAYMOVIE, a frame per synchronous sample
// update, and one pump pass between frames so that a released mouse button is noticed.
#include "amstream/amstream.h"
#include "app/demo_frame.h"
#include "ddraw/ddraw.h"
#include "display/display.h"
#include "win32/windows.h"

BOOL g_bPumpIdle = FALSE;

namespace {
constexpr char kMovieFile[] = "kel_demo.avi";
constexpr int kMaxPath = 260;
constexpr DWORD kPumpSleepMs = 10;
constexpr LONG kMaxIdleCalls = 50;
}  // namespace

// Both messages lack a message map entry, so they end up here. A UM_PLAYMOVIE that arrives during
// a playback is dropped: the pump dispatches messages while PlayMovie is still on the stack, and
// m_bPlaying keeps it from being entered a second time.
LRESULT CDemoFrame::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case UM_PLAYMOVIE:
            if (!m_bPlaying) {
                PlayMovie();
            }
            return 0;
        case UM_FRAMETICK:
            return 0;
        default:
            return CFrameWnd::DefWindowProc(message, wParam, lParam);
    }
}

// Runs a whole playback before returning. A setup step that fails leaves its pointer null, and the
// null tests skip what depends on it while still releasing what was obtained.
void CDemoFrame::PlayMovie() {
    m_bPlaying = TRUE;

    IAMMultiMediaStream* pAMStream = nullptr;
    CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER,
                     IID_IAMMultiMediaStream, reinterpret_cast<void**>(&pAMStream));
    if (pAMStream != nullptr) {
        WCHAR wszPath[kMaxPath];
        MultiByteToWideChar(CP_ACP, 0, kMovieFile, -1, wszPath, kMaxPath);

        pAMStream->Initialize(STREAMTYPE_READ, AMMSF_NOGRAPHTHREAD, nullptr);
        // The video stream makes its surfaces on the engine's DirectDraw object, so that they can
        // be blitted to its primary surface.
        pAMStream->AddMediaStream(g_pDD, &MSPID_PrimaryVideo, 0, nullptr);
        pAMStream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr);
        pAMStream->OpenFile(wszPath, 0);

        IMediaStream* pPrimaryVidStream = nullptr;
        IDirectDrawMediaStream* pDDStream = nullptr;
        IDirectDrawStreamSample* pSample = nullptr;
        pAMStream->GetMediaStream(MSPID_PrimaryVideo, &pPrimaryVidStream);
        // Without a video stream (the file could not be opened) there is no sample either.
        if (pPrimaryVidStream != nullptr) {
            pPrimaryVidStream->QueryInterface(IID_IDirectDrawMediaStream,
                                              reinterpret_cast<void**>(&pDDStream));
        }
        if (pDDStream != nullptr) {
            pDDStream->CreateSample(nullptr, nullptr, 0, &pSample);
        }

        if (pSample != nullptr) {
            IDirectDrawSurface* pSurface = nullptr;
            RECT rcSample = {0, 0, 0, 0};
            pSample->GetSurface(&pSurface, &rcSample);
            if (pSurface != nullptr) {
                pAMStream->SetState(STREAMSTATE_RUN);
                HRESULT hr = pSample->Update(0, nullptr, nullptr, 0);
                RECT rcDest = {0, 0, 640, 480};
                // The end of the stream is a success code other than S_OK, so a SUCCEEDED test
                // would not stop there.
                while (hr == S_OK) {
                    if (m_bStopRequested) {
                        break;
                    }
                    // Without a primary surface (the mode could not be set) frames are
                    // decoded but have nowhere to go.
                    if (g_pPrimary != nullptr &&
                        g_pPrimary->Blt(&rcDest, pSurface, &rcSample, DDBLT_WAIT, nullptr) ==
                            DDERR_SURFACELOST) {
                        // The lost frame is not drawn again; the next one goes to the restored
                        // surface.
                        g_pPrimary->Restore();
                    }
                    PumpPendingMessages();
                    // Leaves a message for the next pass, whose PumpMessage would otherwise wait
                    // on an empty queue and hold up the movie.
                    PostMessage(UM_FRAMETICK, 0, 0);
                    hr = pSample->Update(0, nullptr, nullptr, 0);
                }
                pAMStream->SetState(STREAMSTATE_STOP);
                pSurface->Release();
            }
            pSample->Release();
        }
        if (pDDStream != nullptr) {
            pDDStream->Release();
        }
        if (pPrimaryVidStream != nullptr) {
            pPrimaryVidStream->Release();
        }
        pAMStream->Release();
    }

    const BOOL bStop = m_bStopRequested;
    m_bPlaying = FALSE;
    if (bStop) {
        // Posted, not sent: OnClose destroys this object, so PlayMovie has to return first.
        PostMessage(WM_CLOSE, 0, 0);
    }
}

void CDemoFrame::PumpPendingMessages() {
    CWinApp* pApp = AfxGetApp();
    MSG msg;

    Sleep(kPumpSleepMs);
    // While this is set, OnClose ignores WM_CLOSE, which would delete the engine and this frame
    // under the running PlayMovie.
    m_bInPump = TRUE;

    LONG lIdleCount = 0;
    // OnIdle posts a message to the main window, so the queue is usually filled after one call;
    // the limit of 50 covers the case where it is not.
    while (g_bPumpIdle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) &&
           lIdleCount < kMaxIdleCalls) {
        if (!pApp->OnIdle(lIdleCount)) {
            g_bPumpIdle = FALSE;
            break;
        }
        ++lIdleCount;
    }

    do {
        if (!pApp->PumpMessage()) {
            // The framework's loop must still see the quit message.
            ::PostQuitMessage(0);
            break;
        }
        // A pass that sees such a message lets the next pass run idle work again.
        if (pApp->IsIdleMessage(&pApp->m_msgCur)) {
            g_bPumpIdle = TRUE;
        }
    } while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));

    m_bInPump = FALSE;
}
