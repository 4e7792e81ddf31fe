#include "host/sdl/sdl_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace platform::host::sdl {
namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
// About 43 ms a callback, as movie players take: half the wake-ups of 1024, and the clock
// makes up for the latency.
constexpr int kBufferFrames = 2048;

}  // namespace

std::unique_ptr<AudioOut> AudioOut::Open() {
    std::unique_ptr<AudioOut> out(new AudioOut());
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kBufferFrames;
    want.callback = &AudioOut::Callback;
    want.userdata = out.get();
    SDL_AudioSpec have{};
    // No changes allowed: the sources see one fixed format and SDL converts for the device.
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (out->device_ == 0) {
        std::fprintf(stderr, "sdl host: no audio device: %s\n", SDL_GetError());
        return nullptr;
    }
    out->format_.sampleRate = have.freq;
    out->format_.channels = have.channels;
    out->bufferFrames_ = have.samples;
    out->mixer_ = std::make_unique<Mixer>(have.channels);
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

AudioOut::~AudioOut() {
    if (device_ != 0) {
        // Returns once the callback has finished for good.
        SDL_CloseAudioDevice(device_);
    }
}

std::uint64_t AudioOut::FramesRendered() const {
    std::lock_guard lock(clockMutex_);
    return rendered_;
}

std::uint64_t AudioOut::FramesPlayed() const {
    std::lock_guard lock(clockMutex_);
    if (rendered_ == 0) {
        return 0;
    }
    // When a callback ends, about one buffer is still ahead of the listener; from then on
    // the listener moves at the device's rate, never past what was rendered.
    const auto buffer = static_cast<std::uint64_t>(bufferFrames_);
    const std::uint64_t base = rendered_ > buffer ? rendered_ - buffer : 0;
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - lastCallback_)
                           .count();
    const std::uint64_t moved = since > 0
                                    ? static_cast<std::uint64_t>(since) *
                                          static_cast<std::uint64_t>(format_.sampleRate) / 1000000u
                                    : 0;
    const std::uint64_t played = std::min(base + moved, rendered_);
    lastPlayed_ = std::max(lastPlayed_, played);
    return lastPlayed_;
}

void SDLCALL AudioOut::Callback(void* self, Uint8* stream, int len) {
    auto* out = static_cast<AudioOut*>(self);
    const std::size_t frameBytes =
        sizeof(std::int16_t) * static_cast<std::size_t>(out->format_.channels);
    const std::size_t frames = static_cast<std::size_t>(len) / frameBytes;
    // A source counts its frames as it renders them. Under the clock's lock, nobody sees a
    // source's count move on before the device's: a listener's position worked out from
    // the two would otherwise run a whole buffer ahead for the length of a mix.
    std::lock_guard lock(out->clockMutex_);
    out->mixer_->Mix(reinterpret_cast<std::int16_t*>(stream), frames);
    out->rendered_ += frames;
    out->lastCallback_ = std::chrono::steady_clock::now();
}

}  // namespace platform::host::sdl
