#include "amstream/playback.h"

#include <algorithm>

#include "amstream/amstream.h"

namespace platform::amstream {
namespace {

// How far the sound is decoded ahead of the frame being waited for.
constexpr std::int64_t kSoundLeadMicros = 500'000;
constexpr int kMaxSkippedInARow = 3;
// Waits are cut into slices so that a clock that runs slower or faster than the host's is
// followed closely.
constexpr std::int64_t kWaitSliceMicros = 10'000;
// A wait is at most one frame gap (10 s) plus the device's stall time, in slices; this many
// steps is far beyond that and only bounds the loop.
constexpr int kMaxWaitSteps = 100'000;

}  // namespace

Playback::~Playback() {
    Stop();
}

HRESULT Playback::Open(const std::string& path, host::AudioDevice* device) {
    std::optional<host::AudioFormat> sound;
    if (device) {
        sound = device->Format();
    }
    const HRESULT hr = MovieReader::Open(path, sound, reader_);
    if (FAILED(hr)) {
        return hr;
    }
    if (device && reader_->Soundtrack()) {
        device_ = device;
        clock_.FollowAudio(device_, reader_->Soundtrack(), reader_->SoundRate());
    }
    return S_OK;
}

HRESULT Playback::Run() {
    if (!reader_) {
        return MS_E_NOTINIT;
    }
    if (running_) {
        return S_OK;
    }
    reader_->BeginUpdate();
    if (!ran_) {
        // The first frame is decoded before the clock starts: the first update would
        // otherwise return late by the time its decoding took.
        primedResult_ = reader_->NextFrame(primedFrame_);
        primed_ = true;
        ran_ = true;
    }
    if (device_) {
        // Sound first, so the device has it from its first call.
        reader_->ReadSoundAhead(clock_.NowMicros() + kSoundLeadMicros);
        // The device has a buffer of its own queued ahead of the listener. The soundtrack
        // joins at the listener's position by passing over that much of its start, so the
        // clock, which follows what is heard, starts moving at once and the first frames
        // do not wait out the device's latency.
        reader_->Soundtrack()->Skip(device_->FramesRendered() - device_->FramesPlayed());
        device_->AddSource(reader_->Soundtrack());
        playing_ = true;
    }
    clock_.Start();
    running_ = true;
    return S_OK;
}

void Playback::Stop() {
    if (!running_) {
        return;
    }
    clock_.Stop();
    if (playing_) {
        device_->RemoveSource(reader_->Soundtrack());
        playing_ = false;
    }
    running_ = false;
}

HRESULT Playback::NextFrame(DecodedFrame& out) {
    reader_->BeginUpdate();
    for (int skipped = 0;; ++skipped) {
        HRESULT hr = S_OK;
        if (primed_) {
            primed_ = false;
            hr = primedResult_;
            out = primedFrame_;
        } else {
            hr = reader_->NextFrame(out);
        }
        if (hr == MS_S_ENDOFSTREAM) {
            WaitUntil(reader_->EndMicros());
        }
        if (hr != S_OK) {
            return hr;
        }
        reader_->ReadSoundAhead(out.dueMicros + kSoundLeadMicros);
        if (clockless_ || skipped == kMaxSkippedInARow ||
            clock_.NowMicros() < out.dueMicros + reader_->FrameMicros()) {
            return S_OK;
        }
    }
}

void Playback::WaitUntil(std::int64_t dueMicros) {
    if (clockless_ || !running_) {
        return;
    }
    host::Host& host = host::Current();
    for (int step = 0; step < kMaxWaitSteps; ++step) {
        const std::int64_t now = clock_.NowMicros();
        if (now >= dueMicros) {
            return;
        }
        host.SleepMicros(static_cast<std::uint64_t>(std::min(dueMicros - now, kWaitSliceMicros)));
    }
}

}  // namespace platform::amstream
