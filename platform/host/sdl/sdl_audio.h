// The one audio device: SDL's callback mixes every source through the shared mixer.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "host/common/mixer.h"
#include "host/host.h"

namespace platform::host::sdl {

class AudioOut final : public AudioDevice {
  public:
    // Opens the default device (signed 16-bit stereo at 48 kHz, SDL converting for the
    // hardware) and starts it; null when none opens. The audio subsystem must be started.
    static std::unique_ptr<AudioOut> Open();
    ~AudioOut() override;
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    AudioFormat Format() const override { return format_; }
    void AddSource(AudioSource* source) override { mixer_->Add(source); }
    void RemoveSource(AudioSource* source) override { mixer_->Remove(source); }
    // After it returns no source is called again.
    void RemoveAllSources() { mixer_->RemoveAll(); }
    std::uint64_t FramesPlayed() const override;
    std::uint64_t FramesRendered() const override;

    // Frames the device holds between the callback and the listener: the estimate of
    // FramesPlayed.

  private:
    AudioOut() = default;
    static void SDLCALL Callback(void* self, Uint8* stream, int len);

    SDL_AudioDeviceID device_ = 0;
    AudioFormat format_;
    int bufferFrames_ = 0;

    std::unique_ptr<Mixer> mixer_;  // made once the device's channel count is known

    // The clock: what the callbacks rendered, and when the last one ended. Held through a
    // callback's mix as well, so that a source's count of frames rendered, read before
    // these, is never ahead of them.
    mutable std::mutex clockMutex_;
    std::uint64_t rendered_ = 0;
    std::chrono::steady_clock::time_point lastCallback_{};
    mutable std::uint64_t lastPlayed_ = 0;  // FramesPlayed never goes back
};

}  // namespace platform::host::sdl
