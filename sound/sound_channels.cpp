#include "sound/sound_channels.h"

#include <stdlib.h>
#include <climits>
#include <cstring>

#include "afx/afxwin.h"

namespace {

// The primary buffer's description has its published size, that of 32-bit pointers.
constexpr DWORD kPrimaryDescSize = 20;
constexpr DWORD kChannelPauseMs = 100;
// Like the frame pump, the wait's idle step stops after this many calls, so that an
// application whose OnIdle never reports FALSE still gets its messages pumped.
constexpr LONG kMaxIdleCalls = 50;

struct RESULTNAME {
    HRESULT hr;
    LPCSTR pszName;
};

const RESULTNAME s_aPrimaryResultNames[] = {
    {DSERR_INVALIDPARAM, "INVALIDPARAM"},    {DSERR_UNSUPPORTED, "UNSUPPORTED"},
    {DSERR_NOAGGREGATION, "NOAGGRREGATION"}, {DSERR_OUTOFMEMORY, "OUTOFMEMORY"},
    {DSERR_ALLOCATED, "ALLOCATED"},          {DSERR_BADFORMAT, "BADFORMAT"},
    {DSERR_UNINITIALIZED, "UNINITIALIZED"},
};

LPCSTR PrimaryResultName(HRESULT hr) {
    for (const RESULTNAME& entry : s_aPrimaryResultNames) {
        if (entry.hr == hr) {
            return entry.pszName;
        }
    }
    return nullptr;
}

// Close zero-fills the lock after deleting it, which is how the destructor tells a lock
// that still needs deleting (the set was never opened, or its Open failed).
bool IsLockLive(const CRITICAL_SECTION& cs) {
    static const CRITICAL_SECTION s_csNone{};
    return std::memcmp(&cs, &s_csNone, sizeof cs) != 0;
}

}  // namespace

CSoundChannels::CSoundChannels() {
    std::memset(&m_csLock, 0, sizeof m_csLock);
    InitializeCriticalSection(&m_csLock);
}

CSoundChannels::~CSoundChannels() {
    if (m_bOpen) {
        Close();
    }
    if (IsLockLive(m_csLock)) {
        DeleteCriticalSection(&m_csLock);
    }
}

void CSoundChannels::Open(HWND hWnd, int nChannels, IDirectSound* pDirectSound) {
    if (m_bOpen) {
        ReleaseAll();
    }
    m_bOpen = FALSE;
    m_nPending = 0;
    // No channel is valid until the set is open.
    m_nChannels = 0;

    // No channels, or so many that the record table's size overflows, is a table that
    // cannot be had: a short table would be written beyond its end.
    if (nChannels <= 0 || nChannels > INT_MAX / static_cast<int>(sizeof(CHANNELRECORD))) {
        return;
    }
    const size_t nCount = static_cast<size_t>(nChannels);
    m_ppBuffers = static_cast<IDirectSoundBuffer**>(malloc(nCount * sizeof(IDirectSoundBuffer*)));
    if (m_ppBuffers == nullptr) {
        return;
    }
    m_pChannelRecords = static_cast<CHANNELRECORD*>(malloc(nCount * sizeof(CHANNELRECORD)));
    if (m_pChannelRecords == nullptr) {
        free(m_ppBuffers);
        m_ppBuffers = nullptr;
        return;
    }

    if (pDirectSound == nullptr) {
        m_bOwnDirectSound = TRUE;
        if (FAILED(DirectSoundCreate(nullptr, &m_pDirectSound, nullptr))) {
            m_pDirectSound = nullptr;
            free(m_ppBuffers);
            m_ppBuffers = nullptr;
            free(m_pChannelRecords);
            m_pChannelRecords = nullptr;
            AfxMessageBox("DirectSound initialize failed.", MB_OK, 0);
            return;
        }
        m_pDirectSound->SetCooperativeLevel(hWnd, DSSCL_PRIORITY);
    } else {
        // The caller keeps its object: no reference is added and its level is its own.
        m_bOwnDirectSound = FALSE;
        m_pDirectSound = pDirectSound;
    }

    DSBUFFERDESC dsbd;
    std::memset(&dsbd, 0, sizeof dsbd);
    dsbd.dwSize = kPrimaryDescSize;
    dsbd.dwFlags = DSBCAPS_PRIMARYBUFFER;
    const HRESULT hr = m_pDirectSound->CreateSoundBuffer(&dsbd, &m_pPrimaryBuffer, nullptr);
    if (FAILED(hr)) {
        m_pPrimaryBuffer = nullptr;
        if (LPCSTR pszName = PrimaryResultName(hr)) {
            AfxMessageBox(pszName, MB_OK, 0);
        }
    }

    for (int i = 0; i < nChannels; ++i) {
        m_ppBuffers[i] = nullptr;
    }
    m_nChannels = nChannels;
    m_bOpen = TRUE;
}

void CSoundChannels::Close() {
    if (!m_bOpen) {
        return;
    }
    ReleaseAll();
    m_bOpen = FALSE;
    DeleteCriticalSection(&m_csLock);
    std::memset(&m_csLock, 0, sizeof m_csLock);
}

void CSoundChannels::ReleaseAll() {
    for (int i = 0; i < m_nChannels; ++i) {
        if (m_ppBuffers[i] != nullptr) {
            StopChannel(i, TRUE, TRUE);
        }
    }
    if (m_pPrimaryBuffer != nullptr) {
        m_pPrimaryBuffer->Release();
        m_pPrimaryBuffer = nullptr;
    }
    if (m_bOwnDirectSound && m_pDirectSound != nullptr) {
        m_pDirectSound->Release();
        m_pDirectSound = nullptr;
    }
    if (m_ppBuffers != nullptr) {
        free(m_ppBuffers);
        m_ppBuffers = nullptr;
    }
    if (m_pChannelRecords != nullptr) {
        free(m_pChannelRecords);
        m_pChannelRecords = nullptr;
    }
}

BOOL CSoundChannels::IsValidChannel(int nChannel) {
    return nChannel >= 0 && nChannel < m_nChannels;
}

void CSoundChannels::StopChannel(int nChannel, BOOL bRelease, BOOL bWait) {
    if (!m_bOpen || !IsValidChannel(nChannel)) {
        return;
    }
    m_bBusy = TRUE;

    MSG msg;
    while (m_nPending != 0) {
        CWinApp* pApp = AfxGetApp();
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!pApp->PumpMessage()) {
                // The quit belongs to the application's own loop: hand it back.
                PostQuitMessage(0);
                return;
            }
        }
        LONG lIdleCount = 0;
        while (lIdleCount < kMaxIdleCalls && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!pApp->OnIdle(lIdleCount++)) {
                break;
            }
        }
    }

    ReleaseChannel(nChannel, bRelease, bWait);
    m_bBusy = FALSE;
}

void CSoundChannels::ReleaseChannel(int nChannel, BOOL bRelease, BOOL bWait) {
    // Reached directly, a set that is not open has no table and perhaps no lock.
    if (!m_bOpen || !IsValidChannel(nChannel)) {
        return;
    }
    EnterCriticalSection(&m_csLock);
    IDirectSoundBuffer* pBuffer = m_ppBuffers[nChannel];
    if (pBuffer != nullptr) {
        DWORD dwStatus = 0;
        if (SUCCEEDED(pBuffer->GetStatus(&dwStatus)) && (dwStatus & DSBSTATUS_PLAYING) != 0) {
            pBuffer->Stop();
        }
        if (bRelease) {
            pBuffer->Release();
            m_ppBuffers[nChannel] = nullptr;
        }
    }
    LeaveCriticalSection(&m_csLock);

    if (bWait) {
        Sleep(kChannelPauseMs);
    }
}
