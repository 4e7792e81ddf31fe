#include "amstream/playback.h"

#include <algorithm>

#include "amstream/amstream.h"
#include "amstream/time_math.h"

namespace platform::amstream {
namespace {

// How far the sound is read ahead of the frame being waited for.
constexpr std::int64_t kSoundLeadMicros = 500'000;
constexpr int kMaxSkippedInARow = 3;
// An update with nothing to show gives the caller back its time after at most this long,
// so that a click is seen soon while a frame stays long.
constexpr std::uint64_t kHeldMicros = 25'000;
// A wait sleeps to the due time in one go. A clock that follows the sound may wake a
// little short of it and sleeps again for the rest; this many steps is far beyond that
// and only bounds the loop.
constexpr int kMaxWaitSteps = 1000;

// How far `due` lies after `now`; nothing when it has come.
std::uint64_t Ahead(std::int64_t due, std::int64_t now) {
    return due > now ? static_cast<std::uint64_t>(due - now) : 0;
}

}  // namespace

Playback::~Playback() {
    Stop();
}

HRESULT Playback::Open(const std::string& path, host::AudioDevice* device) {
    std::optional<host::AudioFormat> sound;
    if (device) {
        sound = device->Format();
    }
    BeginUpdate();
    std::unique_ptr<StreamReader> reader;
    HRESULT hr = StreamReader::Start(path, sound, kSoundLeadMicros, reader);
    if (FAILED(hr) || FAILED(hr = reader->WaitOpened(deadline_))) {
        return hr;
    }
    reader_ = std::move(reader);
    const MovieFacts& movie = reader_->Facts();
    if (device && movie.soundtrack) {
        device_ = device;
        clock_.FollowAudio(device_, movie.soundtrack, movie.soundRate);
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
    BeginUpdate();
    // The first frame is decoded before the clock starts: the first update would otherwise
    // return late by the time its decoding took.
    reader_->WaitFront(deadline_);
    if (device_) {
        // Sound first, so the device has it from its first call.
        ReadSoundTo(clock_.NowMicros());
        // The device has a buffer of its own queued ahead of the listener. The soundtrack
        // joins at the listener's position by passing over that much of its start, so the
        // clock, which follows what is heard, starts moving at once and the first frames
        // do not wait out the device's latency.
        SoundtrackSource* soundtrack = Movie().soundtrack;
        soundtrack->Skip(device_->FramesRendered() - device_->FramesPlayed());
        device_->AddSource(soundtrack);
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
        device_->RemoveSource(Movie().soundtrack);
        playing_ = false;
    }
    running_ = false;
}

void Playback::BeginUpdate() {
    deadline_ = host::Current().NowMicros() + kUpdateMicros;
}

std::uint64_t Playback::UpdateLeft() {
    const std::uint64_t now = host::Current().NowMicros();
    return deadline_ > now ? deadline_ - now : 0;
}

void Playback::SleepOutUpdate() {
    if (const std::uint64_t left = std::min(UpdateLeft(), kHeldMicros)) {
        host::Current().SleepMicros(left);
    }
}

void Playback::ReadSoundTo(std::int64_t dueMicros) {
    reader_->ReadSoundTo(SaturatingAdd(dueMicros, kSoundLeadMicros), deadline_);
}

HRESULT Playback::NextFrame(TakenFrame& out) {
    const std::int64_t frameMicros = Movie().frameMicros;
    for (int skipped = 0;; ++skipped) {
        const QueuedFrame* front = reader_->WaitFront(deadline_);
        if (!front) {
            ReadSoundTo(clock_.NowMicros());
            SleepOutUpdate();
            return S_FALSE;
        }
        if (!front->frame && front->result != MS_S_ENDOFSTREAM) {
            return front->result;
        }
        const std::int64_t now = clock_.NowMicros();
        const std::int64_t due = front->dueMicros;
        if (front->frame && !clockless_ && skipped < kMaxSkippedInARow &&
            now >= SaturatingAdd(due, frameMicros)) {
            reader_->TakeFront().Release();  // passed over
            continue;
        }
        ReadSoundTo(std::max(due, now));
        if (!DueInTime(due)) {
            return S_FALSE;
        }
        if (!front->frame) {
            WaitUntil(due);
            return MS_S_ENDOFSTREAM;
        }
        out = reader_->TakeFront();
        return S_OK;
    }
}

bool Playback::DueInTime(std::int64_t dueMicros) {
    if (clockless_) {
        return true;
    }
    const std::uint64_t ahead = Ahead(dueMicros, clock_.NowMicros());
    const std::uint64_t left = UpdateLeft();
    if (ahead <= left) {
        return true;
    }
    constexpr auto kUpdate = static_cast<std::uint64_t>(kUpdateMicros);
    if (const std::uint64_t sleep =
            ahead > kUpdate ? std::min({ahead - kUpdate, left, kHeldMicros}) : 0) {
        host::Current().SleepMicros(sleep);
    }
    return false;
}

void Playback::WaitUntil(std::int64_t dueMicros) {
    if (clockless_ || !running_) {
        return;
    }
    host::Host& host = host::Current();
    for (int step = 0; step < kMaxWaitSteps; ++step) {
        const std::uint64_t ahead = Ahead(dueMicros, clock_.NowMicros());
        const std::uint64_t left = UpdateLeft();
        if (ahead == 0 || left == 0) {
            return;
        }
        host.SleepMicros(std::min(ahead, left));
    }
}

void Playback::RestUntil(std::int64_t earliestDueMicros) {
    if (clockless_ || !running_ || Ahead(earliestDueMicros, clock_.NowMicros()) == 0 ||
        reader_->WaitFront(0) != nullptr) {
        return;
    }
    ReadSoundTo(earliestDueMicros);
    WaitUntil(earliestDueMicros);
}

}  // namespace platform::amstream
