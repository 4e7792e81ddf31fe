// The DirectSound object on the host's audio device, and its creation.
#include <memory>
#include <new>

#include "dsound/device_core.h"
#include "dsound/dsound.h"
#include "dsound/primary_buffer.h"
#include "dsound/secondary_buffer.h"
#include "fault/fault.h"

const IID IID_IDirectSound = {
    0x279AFA83, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const IID IID_IDirectSoundBuffer = {
    0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace platform::dsound {
namespace {

constexpr DWORD kMinRate = 100;
constexpr DWORD kMaxRate = 200000;

bool IsPlayableFormat(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && f.nSamplesPerSec >= kMinRate &&
           f.nSamplesPerSec <= kMaxRate;
}

class DirectSound final : public IDirectSound, public com::RefCounted {
  public:
    explicit DirectSound(host::AudioDevice* audio)
        : RefCounted("dsound"), core_(std::make_shared<DeviceCore>(audio)) {}
    // Buffers may outlive the object: they keep the core, which no longer plays them.
    ~DirectSound() override { core_->Shutdown(); }

    HRESULT QueryInterface(REFIID riid, void** out) override {
        return com::QueryInterfaceAs<IDirectSound>(this, riid, out, {IID_IDirectSound});
    }
    KEL_COM_REFCOUNT()

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                              LPUNKNOWN outer) override {
        if (buffer != nullptr) {
            *buffer = nullptr;
        }
        if (auto code = fault::Take("CreateSoundBuffer")) {
            return *code;
        }
        if (desc == nullptr || buffer == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        if (outer != nullptr) {
            return DSERR_NOAGGREGATION;
        }
        if (desc->dwSize != kDsBufferDescSize32 && desc->dwSize != sizeof(DSBUFFERDESC)) {
            return DSERR_INVALIDPARAM;
        }
        if ((desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
            if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) {
                return DSERR_INVALIDPARAM;
            }
            *buffer = new PrimaryBuffer(core_);
            return DS_OK;
        }
        if (desc->lpwfxFormat == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        const WAVEFORMATEX& format = *desc->lpwfxFormat;
        if (!IsPlayableFormat(format)) {
            return DSERR_BADFORMAT;
        }
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
            desc->dwBufferBytes < format.nBlockAlign) {
            return DSERR_INVALIDPARAM;
        }
        try {
            *buffer = new SecondaryBuffer(core_, format, desc->dwBufferBytes);
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        if (window == nullptr || level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) {
            return DSERR_INVALIDPARAM;
        }
        window_ = window;
        level_ = level;
        return DS_OK;
    }

    DWORD Level() const { return level_; }
    HWND Window() const { return window_; }

  private:
    std::shared_ptr<DeviceCore> core_;
    HWND window_ = nullptr;
    DWORD level_ = 0;
};

}  // namespace

DWORD CooperativeLevel(IDirectSound* directSound, HWND* window) {
    const auto* ds = dynamic_cast<const DirectSound*>(directSound);
    if (window != nullptr) {
        *window = ds != nullptr ? ds->Window() : nullptr;
    }
    return ds != nullptr ? ds->Level() : 0;
}

}  // namespace platform::dsound

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* directSound, LPUNKNOWN outer) {
    if (directSound != nullptr) {
        *directSound = nullptr;
    }
    if (auto code = platform::fault::Take("DirectSoundCreate")) {
        return *code;
    }
    if (directSound == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if (outer != nullptr) {
        return DSERR_NOAGGREGATION;
    }
    if (device != nullptr && *device != GUID_NULL) {
        return DSERR_NODRIVER;
    }
    platform::host::AudioDevice* audio = platform::host::Current().Audio();
    if (audio == nullptr) {
        return DSERR_NODRIVER;
    }
    *directSound = new platform::dsound::DirectSound(audio);
    return DS_OK;
}
