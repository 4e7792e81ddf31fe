// Inside DirectSound, not part of the platform's outward face.
// The primary buffer: the device's own output as the application sees it. It reports the
// device's format and position; its memory is the device's and cannot be locked.
#pragma once

#include <memory>

#include "dsound/device_core.h"
#include "dsound/dsound.h"

namespace platform::dsound {

class PrimaryBuffer final : public IDirectSoundBuffer, public com::RefCounted {
  public:
    explicit PrimaryBuffer(std::shared_ptr<DeviceCore> core);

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

  private:
    WAVEFORMATEX DeviceFormat() const;

    std::shared_ptr<DeviceCore> core_;
    bool playing_ = false;
};

}  // namespace platform::dsound
