// The media engine's DirectSound layer: a fixed number of channel slots, each able to hold
// one DirectSound buffer, on top of a DirectSound object and its primary buffer.
#pragma once

#include "dsound/dsound.h"
#include "win32/windows.h"

// One channel's reserved record: nothing in this program gives it a meaning, so nothing
// reads or writes it. Open allocates one a channel, uninitialised; only its size counts.
struct CHANNELRECORD {
    BYTE abReserved[632];
};
static_assert(sizeof(CHANNELRECORD) == 632);

class CSoundChannels {
  public:
    // Creating the set initialises the lock and nothing else; deleting it closes an open
    // set and deletes the lock where Close has not.
    CSoundChannels();
    ~CSoundChannels();
    CSoundChannels(const CSoundChannels&) = delete;
    CSoundChannels& operator=(const CSoundChannels&) = delete;

    // The outcome is m_bOpen. With pDirectSound NULL the set creates its own DirectSound,
    // which Close releases; a given object gets no reference and is never released.
    // Opening an open set first gives up what the earlier Open holds; after a failed Open
    // no channel is valid.
    void Open(HWND hWnd, int nChannels, IDirectSound* pDirectSound);
    // Releases what Open holds and deletes the lock; a set that is not open is left alone.
    void Close();
    // Keeps the messages flowing while m_nPending is non-zero, then releases the channel.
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
