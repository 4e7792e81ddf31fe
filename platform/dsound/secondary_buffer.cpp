#include "dsound/secondary_buffer.h"

#include "dsound/wave_format.h"

#include <algorithm>
#include <cstring>

namespace platform::dsound {

SecondaryBuffer::SecondaryBuffer(std::shared_ptr<DeviceCore> core, const WAVEFORMATEX& format,
                                 DWORD bytes)
    : RefCounted("dsound"),
      core_(std::move(core)),
      format_(format),
      pcm_{format.nChannels, format.wBitsPerSample, static_cast<int>(format.nSamplesPerSec)},
      frames_(bytes / format.nBlockAlign),
      // Whole frames only: a cursor can then never point into a partial frame.
      data_(frames_ * format.nBlockAlign,
            format.wBitsPerSample == 8 ? std::uint8_t{0x80} : std::uint8_t{0}),
      staging_(data_.size()) {
    format_.cbSize = 0;
}

SecondaryBuffer::~SecondaryBuffer() {
    core_->Detach(this);
}

HRESULT SecondaryBuffer::QueryInterface(REFIID riid, void** out) {
    return com::QueryInterfaceAs<IDirectSoundBuffer>(this, riid, out, {IID_IDirectSoundBuffer});
}

DWORD SecondaryBuffer::CursorBytes() const {
    return cursor_.Frame() * format_.nBlockAlign;
}

HRESULT SecondaryBuffer::GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) {
    if (playCursor == nullptr && writeCursor == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard lock(mutex_);
    // The device takes what it plays at the moment it renders, so everything from the play
    // cursor on is free to be written.
    const DWORD bytes = CursorBytes();
    if (playCursor != nullptr) {
        *playCursor = bytes;
    }
    if (writeCursor != nullptr) {
        *writeCursor = bytes;
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::GetFormat(LPWAVEFORMATEX format, DWORD sizeAllocated,
                                   LPDWORD sizeWritten) {
    return CopyWaveFormat(format_, format, sizeAllocated, sizeWritten);
}

HRESULT SecondaryBuffer::GetStatus(LPDWORD status) {
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const bool deviceAlive = core_->Alive();
    std::lock_guard lock(mutex_);
    DWORD s = 0;
    if (cursor_.playing && deviceAlive) {
        s = DSBSTATUS_PLAYING | (cursor_.looping ? DSBSTATUS_LOOPING : 0);
    }
    *status = s;
    return DS_OK;
}

HRESULT SecondaryBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* audioPtr1, LPDWORD audioBytes1,
                              LPVOID* audioPtr2, LPDWORD audioBytes2, DWORD flags) {
    if (audioPtr1 == nullptr || audioBytes1 == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if (locked_.active) {
        return DSERR_INVALIDCALL;
    }
    std::lock_guard lock(mutex_);
    if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
        bytes = Size();
    }
    if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) {
        offset = CursorBytes();
    }
    if (offset >= Size() || bytes == 0 || bytes > Size()) {
        return DSERR_INVALIDPARAM;
    }
    const DWORD first = std::min(bytes, Size() - offset);
    const DWORD second = bytes - first;
    if (second != 0 && (audioPtr2 == nullptr || audioBytes2 == nullptr)) {
        return DSERR_INVALIDPARAM;
    }
    std::memcpy(staging_.data() + offset, data_.data() + offset, first);
    std::memcpy(staging_.data(), data_.data(), second);
    locked_ = {true, offset, first, second};

    *audioPtr1 = staging_.data() + offset;
    *audioBytes1 = first;
    if (audioPtr2 != nullptr) {
        *audioPtr2 = second != 0 ? staging_.data() : nullptr;
    }
    if (audioBytes2 != nullptr) {
        *audioBytes2 = second;
    }
    return DS_OK;
}

HRESULT SecondaryBuffer::Unlock(LPVOID audioPtr1, DWORD audioBytes1, LPVOID audioPtr2,
                                DWORD audioBytes2) {
    if (!locked_.active) {
        return DSERR_INVALIDCALL;
    }
    if (audioPtr1 != staging_.data() + locked_.offset || audioBytes1 > locked_.bytes1 ||
        audioBytes2 > locked_.bytes2 || (audioBytes2 != 0 && audioPtr2 != staging_.data())) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard lock(mutex_);
    std::memcpy(data_.data() + locked_.offset, staging_.data() + locked_.offset, audioBytes1);
    std::memcpy(data_.data(), staging_.data(), audioBytes2);
    locked_ = {};
    return DS_OK;
}

HRESULT SecondaryBuffer::Play(DWORD reserved1, DWORD, DWORD flags) {
    if (reserved1 != 0) {
        return DSERR_INVALIDPARAM;
    }
    if (!core_->Attach(this)) {
        return DSERR_NODRIVER;
    }
    std::lock_guard lock(mutex_);
    cursor_.playing = true;
    cursor_.looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SecondaryBuffer::SetCurrentPosition(DWORD newPosition) {
    if (newPosition >= Size()) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard lock(mutex_);
    cursor_.position = static_cast<std::uint64_t>(newPosition / format_.nBlockAlign) << 32;
    return DS_OK;
}

HRESULT SecondaryBuffer::Stop() {
    {
        std::lock_guard lock(mutex_);
        cursor_.playing = false;
    }
    core_->Detach(this);
    return DS_OK;
}

void SecondaryBuffer::Render(std::int16_t* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    RenderPcm(data_.data(), frames_, pcm_, core_->Format(), cursor_, out, frames);
}

}  // namespace platform::dsound
