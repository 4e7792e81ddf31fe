#include "dsound/primary_buffer.h"

#include "dsound/wave_format.h"

namespace platform::dsound {
namespace {
// The device's output seen as a ring of one second.
constexpr std::uint64_t kRingSeconds = 1;
}  // namespace

PrimaryBuffer::PrimaryBuffer(std::shared_ptr<DeviceCore> core)
    : RefCounted("dsound"), core_(std::move(core)) {}

HRESULT PrimaryBuffer::QueryInterface(REFIID riid, void** out) {
    return com::QueryInterfaceAs<IDirectSoundBuffer>(this, riid, out, {IID_IDirectSoundBuffer});
}

WAVEFORMATEX PrimaryBuffer::DeviceFormat() const {
    const host::AudioFormat device = core_->Format();
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(device.channels);
    f.nSamplesPerSec = static_cast<DWORD>(device.sampleRate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = static_cast<WORD>(device.channels * 2);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) {
    if (playCursor == nullptr && writeCursor == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const WAVEFORMATEX f = DeviceFormat();
    const std::uint64_t ringFrames = kRingSeconds * f.nSamplesPerSec;
    const auto bytes = static_cast<DWORD>((core_->FramesPlayed() % ringFrames) * f.nBlockAlign);
    if (playCursor != nullptr) {
        *playCursor = bytes;
    }
    if (writeCursor != nullptr) {
        *writeCursor = bytes;
    }
    return DS_OK;
}

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated, LPDWORD sizeWritten) {
    return CopyWaveFormat(DeviceFormat(), format, sizeAllocated, sizeWritten);
}

HRESULT PrimaryBuffer::GetStatus(LPDWORD status) {
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *status = playing_ && core_->Alive() ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
    return DS_OK;
}

HRESULT PrimaryBuffer::Lock(DWORD, DWORD, LPVOID* audioPtr1, LPDWORD audioBytes1, LPVOID* audioPtr2,
                            LPDWORD audioBytes2, DWORD) {
    if (audioPtr1 != nullptr) {
        *audioPtr1 = nullptr;
    }
    if (audioBytes1 != nullptr) {
        *audioBytes1 = 0;
    }
    if (audioPtr2 != nullptr) {
        *audioPtr2 = nullptr;
    }
    if (audioBytes2 != nullptr) {
        *audioBytes2 = 0;
    }
    return DSERR_PRIOLEVELNEEDED;
}

HRESULT PrimaryBuffer::Play(DWORD reserved1, DWORD, DWORD flags) {
    // The device's output runs as a ring; it can only be played looping.
    if (reserved1 != 0 || (flags & DSBPLAY_LOOPING) == 0) {
        return DSERR_INVALIDPARAM;
    }
    if (!core_->Alive()) {
        return DSERR_NODRIVER;
    }
    playing_ = true;
    return DS_OK;
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) {
    return DSERR_INVALIDCALL;
}

HRESULT PrimaryBuffer::Stop() {
    playing_ = false;
    return DS_OK;
}

HRESULT PrimaryBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) {
    return DSERR_PRIOLEVELNEEDED;
}

}  // namespace platform::dsound
