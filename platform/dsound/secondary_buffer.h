// Inside DirectSound, not part of the platform's outward face.
// A secondary buffer: PCM that the application fills through Lock and Unlock and that
// plays, once or looping, as a source of the host's audio device.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "dsound/device_core.h"
#include "dsound/dsound.h"
#include "dsound/pcm_render.h"

namespace platform::dsound {

class SecondaryBuffer final : public IDirectSoundBuffer,
                              public host::AudioSource,
                              public com::RefCounted {
  public:
    // Throws std::bad_alloc when the sound memory cannot be had.
    SecondaryBuffer(std::shared_ptr<DeviceCore> core, const WAVEFORMATEX& format, DWORD bytes);
    ~SecondaryBuffer() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;
    KEL_COM_REFCOUNT()
    HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override;
    HRESULT GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audioPtr1, LPDWORD audioBytes1,
                 LPVOID* audioPtr2, LPDWORD audioBytes2, DWORD flags) override;
    HRESULT Play(DWORD reserved1, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD newPosition) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID audioPtr1, DWORD audioBytes1, LPVOID audioPtr2,
                   DWORD audioBytes2) override;

    // Called by the device, under the device's lock.
    void Render(std::int16_t* out, std::size_t frames) override;

  private:
    struct LockedRegion {
        bool active = false;
        DWORD offset = 0;
        DWORD bytes1 = 0;
        DWORD bytes2 = 0;
    };

    DWORD Size() const { return static_cast<DWORD>(data_.size()); }
    DWORD CursorBytes() const;  // under mutex_

    std::shared_ptr<DeviceCore> core_;
    WAVEFORMATEX format_;
    PcmFormat pcm_;
    std::size_t frames_;

    // Guards data_ and cursor_, which the device reads while rendering.
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> data_;
    PlayCursor cursor_;

    // Lock hands out this copy, and Unlock commits it, so that the application never
    // writes memory that the device is reading.
    std::vector<std::uint8_t> staging_;
    LockedRegion locked_;
};

}  // namespace platform::dsound
