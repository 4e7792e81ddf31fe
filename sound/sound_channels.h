// The media engine's DirectSound layer: a fixed number of channel slots, each able to hold
// one DirectSound buffer, on top of a DirectSound object and its primary buffer.
#pragma once

#include "dsound/dsound.h"
#include "win32/windows.h"

// One channel's reserved record. Nothing reads or writes it yet; its size is fixed so
// that the record table keeps its size.
struct CHANNELRECORD {
    BYTE abReserved[632];
};
static_assert(sizeof(CHANNELRECORD) == 632);

class CSoundChannels {
  public:
    CSoundChannels();
    ~CSoundChannels();
    CSoundChannels(const CSoundChannels&) = delete;
    CSoundChannels& operator=(const CSoundChannels&) = delete;

    // The outcome is m_bOpen. With pDirectSound NULL the set creates its own DirectSound.
    // Opening an open set first gives up what the earlier Open holds.
    void Open(HWND hWnd, int nChannels, IDirectSound* pDirectSound);
    void Close();
    void StopChannel(int nChannel, BOOL bRelease, BOOL bWait);
    BOOL IsValidChannel(int nChannel);
    void ReleaseChannel(int nChannel, BOOL bRelease, BOOL bWait);

    BOOL m_bBusy = FALSE;
    CRITICAL_SECTION m_csLock;
    int m_nPending = 0;
    CHANNELRECORD* m_pChannelRecords = nullptr;
    BOOL m_bOwnDirectSound = FALSE;
    BOOL m_bOpen = FALSE;
    IDirectSoundBuffer* m_pPrimaryBuffer = nullptr;
    IDirectSound* m_pDirectSound = nullptr;
    int m_nChannels = 0;
    IDirectSoundBuffer** m_ppBuffers = nullptr;

  private:
    // Stops and releases every filled channel, the primary buffer, an own DirectSound
    // object and both tables; the lock stays.
    void ReleaseAll();
};
