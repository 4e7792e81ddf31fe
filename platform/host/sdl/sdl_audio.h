// The one audio device: SDL's callback mixes every source, summed with saturation.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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
    void AddSource(AudioSource* source) override;
    void RemoveSource(AudioSource* source) override;
    // After it returns no source is called again.
    void RemoveAllSources();
    std::uint64_t FramesPlayed() const override;
    std::uint64_t FramesRendered() const override;

    // Frames the device holds between the callback and the listener: the estimate of
    // FramesPlayed.
    int BufferFrames() const { return bufferFrames_; }

  private:
    AudioOut() = default;
    static void SDLCALL Callback(void* self, Uint8* stream, int len);
    void Mix(std::int16_t* out, std::size_t frames);

    SDL_AudioDeviceID device_ = 0;
    AudioFormat format_;
    int bufferFrames_ = 0;

    std::mutex sourcesMutex_;  // held by the callback for a whole mix
    std::vector<AudioSource*> sources_;
    std::vector<std::int32_t> sum_;
    std::vector<std::int16_t> part_;

    // The clock: what the callbacks rendered, and when the last one ended.
    mutable std::mutex clockMutex_;
    std::uint64_t rendered_ = 0;
    std::chrono::steady_clock::time_point lastCallback_{};
    mutable std::uint64_t lastPlayed_ = 0;  // FramesPlayed never goes back
};

}  // namespace platform::host::sdl
