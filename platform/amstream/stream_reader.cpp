#include "amstream/stream_reader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "amstream/amstream.h"
#include "amstream/movie_reader.h"
#include "com/guard.h"

namespace platform::amstream {
namespace {

using Clock = std::chrono::steady_clock;

// Each wake-up of the thread costs more than most of the reading it does, so it reads
// ahead in batches: woken once the picture's packets or the sound run short, it tops up
// both before it waits again.
// The picture's packets are read this far ahead of its decoder, and the thread is woken
// for them once fewer than half wait.
constexpr std::size_t kPicturePacketsAhead = 8;
constexpr std::size_t kPicturePacketsRefill = kPicturePacketsAhead / 2;
// The soundtrack is read this far beyond what the caller asks for, so that the caller
// seldom finds it short, in steps of at most this, so that a request for a frame or a stop
// is taken up soon.
constexpr std::int64_t kSoundSlackMicros = 500'000;
constexpr std::int64_t kSoundStepMicros = 250'000;
// The thread is woken for the slack once it is a step short, not at every request that
// moves what is asked for on a little.
constexpr std::int64_t kSoundRefillMicros = kSoundSlackMicros - kSoundStepMicros;
// Far beyond any movie; keeps the sums below clear of overflow.
constexpr std::int64_t kMaxSoundMicros = std::int64_t{1} << 50;
// One step of reading or decoding takes milliseconds; a step this long is a read that
// does not return.
constexpr auto kStuckAfter = std::chrono::seconds(1);
// Waits look at the host's clock at least this often (real microseconds).
constexpr std::uint64_t kWaitSliceMicros = 5'000;
// While this many readers left behind are stuck, new movies are refused rather than given
// yet another thread to hang in the same file system.
constexpr int kMaxStuck = 3;

// The file system has not answered in time.
constexpr HRESULT kTimedOut = static_cast<HRESULT>(0x8004022E);

std::atomic<int> g_alive{0};

enum class Step { kNone, kOpen, kPicture, kSound };

}  // namespace

struct StreamReader::State {
    std::string path;
    std::optional<host::AudioFormat> sound;

    std::mutex mutex;
    // Notified when a step ends and when the caller asks for something.
    std::condition_variable changed;

    // Set by the caller.
    bool quit = false;
    std::int64_t soundWanted = 0;  // stream microseconds

    // Set by the thread. The movie reader itself is the thread's alone once it is open.
    bool opened = false;
    HRESULT openResult = S_OK;
    std::unique_ptr<MovieReader> reader;
    MovieFacts facts;
    // The picture's decoder until the caller takes it, and the packets read for it.
    std::unique_ptr<VideoDecoder> video;
    std::shared_ptr<PacketQueue> packets;
    bool soundStalled = false;
    bool busy = false;  // in a step
    Clock::time_point busySince;

    // Set by the caller, which decodes the frames.
    std::deque<QueuedFrame> queue;  // at most the front; the end, once there, stays
    // The caller holds the picture the decoder keeps to draw the next one over.
    bool keptHeld = false;
    bool ended = false;  // the frames have ended

    // Set by either.
    bool failed = false;  // nothing more is to be read

    std::uint64_t SoundFramesAt(std::int64_t micros) const {
        return static_cast<std::uint64_t>(av_rescale(micros, facts.soundRate, 1'000'000));
    }
    std::uint64_t SoundPushed() const { return facts.soundtrack->FramesPushed(); }
    bool SoundCanGrow() const {
        return facts.soundtrack && !soundStalled && !facts.soundtrack->Finished();
    }
    bool SoundThere() const {
        return !opened || FAILED(openResult) || failed || !SoundCanGrow() ||
               SoundPushed() >= SoundFramesAt(soundWanted);
    }
    // Where one step of reading the sound is to take it.
    // What the caller asks for is read in one step, as it may be waiting for it; the
    // slack beyond in short ones.
    std::int64_t SoundStepTarget() const {
        if (SoundPushed() < SoundFramesAt(soundWanted)) {
            return soundWanted;
        }
        const std::int64_t pushed =
            av_rescale(static_cast<std::int64_t>(SoundPushed()), 1'000'000, facts.soundRate);
        return std::min(soundWanted + kSoundSlackMicros, pushed + kSoundStepMicros);
    }
    bool Stuck() const { return busy && Clock::now() - busySince > kStuckAfter; }

    // Whether the thread waits for work and now has some. Between steps it looks for the
    // next one by itself, so only then is it worth waking.
    bool IdleWithWork() const { return !busy && Next(false) != Step::kNone; }

    // A step failed: the picture ends with `hr` after the packets read before.
    void StopReading(HRESULT hr) {
        failed = true;
        packets->EndWith(false, hr);
    }
    // Whether the caller can decode a frame now, without waiting for the thread.
    bool CanDecode() const {
        return opened && SUCCEEDED(openResult) && !ended && queue.empty() && !keptHeld;
    }
    bool PictureReadable() const {
        return !ended && !failed && !packets->Ended().ended && !packets->Full();
    }

    // The step to take; `awake` when the thread has just taken one, so that it tops up
    // all it reads ahead rather than only what has run short.
    Step Next(bool awake) const {
        if (!opened) {
            return Step::kOpen;
        }
        if (FAILED(openResult) || failed) {
            return Step::kNone;
        }
        // The picture's packets when the decoder has none, then the sound asked for, then
        // the rest of the packets and the sound beyond.
        const std::size_t waiting = PictureReadable() ? packets->Size() : kPicturePacketsAhead;
        if (waiting == 0) {
            return Step::kPicture;
        }
        if (SoundCanGrow() && SoundPushed() < SoundFramesAt(soundWanted)) {
            return Step::kSound;
        }
        if (waiting < (awake ? kPicturePacketsAhead : kPicturePacketsRefill)) {
            return Step::kPicture;
        }
        const std::int64_t slack = awake ? kSoundSlackMicros : kSoundRefillMicros;
        if (SoundCanGrow() && SoundPushed() < SoundFramesAt(soundWanted + slack)) {
            return Step::kSound;
        }
        return Step::kNone;
    }
};

namespace {

// Readers left in a step by their caller, until their thread ends.
struct LeftBehindList {
    std::mutex mutex;
    std::vector<std::weak_ptr<StreamReader::State>> readers;

    // Forgets the readers that have ended; the number of those left.
    int Prune() {
        std::erase_if(readers, [](const auto& r) { return r.expired(); });
        return static_cast<int>(readers.size());
    }
};

LeftBehindList& LeftBehindReaders() {
    // Never destroyed: a reader may end while the process exits.
    static LeftBehindList* list = new LeftBehindList;
    return *list;
}

// A frame, S_FALSE (no frame) while the decoder waits for packets, or the end.
QueuedFrame DecodeNext(VideoDecoder& decoder) {
    QueuedFrame q;
    q.result = com::Guarded([&] {
        DecodedFrame decoded;
        const HRESULT hr = decoder.NextFrame(decoded);
        if (hr != S_OK) {
            q.dueMicros = decoder.EndMicros();
            return hr;
        }
        const AVBufferRef* picture = decoded.frame->buf[0];
        q.keptByDecoder = picture && av_buffer_get_ref_count(picture) > 1;
        q.frame.reset(av_frame_clone(decoded.frame));
        q.dueMicros = decoded.dueMicros;
        return q.frame ? S_OK : E_OUTOFMEMORY;
    });
    if (q.result != S_OK) {
        q.frame.reset();
    }
    return q;
}

MovieFacts FactsOf(const MovieReader& reader) {
    MovieFacts f;
    f.width = reader.Width();
    f.height = reader.Height();
    f.frameMicros = reader.FrameMicros();
    f.durationMicros = reader.DurationMicros();
    f.soundtrack = reader.Soundtrack();
    f.soundRate = reader.SoundRate();
    return f;
}

}  // namespace

HRESULT StreamReader::Start(const std::string& path, std::optional<host::AudioFormat> sound,
                            std::int64_t soundFirstMicros, std::unique_ptr<StreamReader>& out) {
    if (StuckReaders() >= kMaxStuck) {
        return kTimedOut;
    }
    auto state = std::make_shared<State>();
    state->path = path;
    state->sound = sound;
    state->soundWanted = std::clamp<std::int64_t>(soundFirstMicros, 0, kMaxSoundMicros);
    std::unique_ptr<StreamReader> reader(new StreamReader(state));
    ++g_alive;
    try {
        reader->thread_ = std::thread(&StreamReader::Main, std::move(state));
    } catch (...) {
        --g_alive;
        throw;
    }
    out = std::move(reader);
    return S_OK;
}

StreamReader::StreamReader(std::shared_ptr<State> state) : state_(std::move(state)) {}

StreamReader::~StreamReader() {
    if (!thread_.joinable()) {
        return;  // it never started
    }
    bool busy = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->quit = true;
        busy = state_->busy;
    }
    state_->changed.notify_all();
    if (!busy) {
        // Waiting for nothing, it ends at once; its memory goes back before the next
        // reader starts, so that one reader after another reuses it.
        thread_.join();
        return;
    }
    // The step may be a read that does not return: the thread ends on its own, and frees
    // the movie, when it does.
    {
        LeftBehindList& list = LeftBehindReaders();
        std::lock_guard lock(list.mutex);
        list.Prune();
        list.readers.push_back(state_);
    }
    thread_.detach();
}

int StreamReader::LeftBehind() {
    LeftBehindList& list = LeftBehindReaders();
    std::lock_guard lock(list.mutex);
    return list.Prune();
}

int StreamReader::StuckReaders() {
    LeftBehindList& list = LeftBehindReaders();
    std::lock_guard lock(list.mutex);
    list.Prune();
    int stuck = 0;
    for (const auto& r : list.readers) {
        if (const std::shared_ptr<State> state = r.lock()) {
            std::lock_guard stateLock(state->mutex);
            stuck += state->Stuck() ? 1 : 0;
        }
    }
    return stuck;
}

int StreamReader::Alive() {
    return g_alive.load();
}

void StreamReader::Main(std::shared_ptr<State> state) {
    State& s = *state;
    std::unique_lock lock(s.mutex);
    bool awake = false;
    while (!s.quit) {
        const Step step = s.Next(awake);
        if (step == Step::kNone) {
            awake = false;
            s.changed.wait(lock);
            continue;
        }
        awake = true;
        s.busy = true;
        s.busySince = Clock::now();
        const std::int64_t soundTarget = step == Step::kSound ? s.SoundStepTarget() : 0;
        lock.unlock();
        switch (step) {
            case Step::kOpen: {
                std::unique_ptr<MovieReader> reader;
                const HRESULT hr =
                    com::Guarded([&] { return MovieReader::Open(s.path, s.sound, reader); });
                lock.lock();
                s.openResult = hr;
                if (SUCCEEDED(hr)) {
                    s.facts = FactsOf(*reader);
                    s.video = reader->TakeVideo();
                    s.packets = reader->Packets();
                    s.reader = std::move(reader);
                }
                s.opened = true;
                break;
            }
            case Step::kPicture: {
                const HRESULT hr = com::Guarded([&] {
                    s.reader->BeginUpdate();
                    s.reader->ReadPictureAhead(kPicturePacketsAhead);
                    return S_OK;
                });
                lock.lock();
                s.soundStalled = false;
                if (FAILED(hr)) {
                    s.StopReading(hr);
                }
                break;
            }
            case Step::kSound: {
                const std::uint64_t before = s.SoundPushed();
                const HRESULT hr = com::Guarded([&] {
                    // Each step is an update's worth of reading and sound at most.
                    s.reader->BeginUpdate();
                    s.reader->ReadSoundAhead(soundTarget);
                    return S_OK;
                });
                lock.lock();
                s.soundStalled = s.SoundPushed() == before;
                if (FAILED(hr)) {
                    s.StopReading(hr);
                }
                break;
            }
            case Step::kNone:
                break;
        }
        s.busy = false;
        // Woken after the unlock, a waiting caller finds the lock free.
        lock.unlock();
        s.changed.notify_all();
        lock.lock();
    }
    lock.unlock();
    state.reset();
    --g_alive;
}

template <typename Ready>
bool StreamReader::WaitFor(std::uint64_t deadline, Ready ready) {
    host::Host& host = host::Current();
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (ready(lock)) {
            return true;
        }
        // A reader with nothing to do will not bring it; a stuck one not in time.
        if (s.Stuck() || (!s.busy && s.Next(false) == Step::kNone)) {
            return false;
        }
        lock.unlock();
        const std::uint64_t now = host.NowMicros();
        lock.lock();
        if (now >= deadline) {
            return ready(lock);
        }
        const std::uint64_t slice = std::min(deadline - now, kWaitSliceMicros);
        s.changed.wait_for(lock, std::chrono::microseconds(slice));
    }
}

HRESULT StreamReader::WaitOpened(std::uint64_t deadline) {
    if (!WaitFor(deadline, [&](std::unique_lock<std::mutex>&) { return state_->opened; })) {
        return kTimedOut;
    }
    std::lock_guard lock(state_->mutex);
    facts_ = state_->facts;
    return state_->openResult;
}

const QueuedFrame* StreamReader::WaitFront(std::uint64_t deadline) {
    if (!WaitFor(deadline, [&](std::unique_lock<std::mutex>& lock) {
            return !state_->queue.empty() || DecodeHere(lock);
        })) {
        return nullptr;
    }
    // Only this side adds to the queue or takes from it, so the front stays where it is.
    std::lock_guard lock(state_->mutex);
    return &state_->queue.front();
}

bool StreamReader::DecodeHere(std::unique_lock<std::mutex>& lock) {
    State& s = *state_;
    // The decoder is this side's alone: the state is unlocked while it decodes.
    while (s.CanDecode()) {
        if (!video_) {
            video_ = std::move(s.video);
        }
        lock.unlock();
        QueuedFrame q = DecodeNext(*video_);
        lock.lock();
        if (q.result == S_FALSE) {
            // Its packets are not read yet: the thread is asked for them, unless some came
            // while this one decoded.
            if (s.packets->Size() > 0 || s.packets->Ended().ended) {
                continue;
            }
            if (s.IdleWithWork()) {
                s.changed.notify_all();
            }
            return false;
        }
        if (!q.frame) {
            s.ended = true;
            s.failed = q.result != MS_S_ENDOFSTREAM;
        }
        s.queue.push_back(std::move(q));
        if (s.IdleWithWork()) {
            s.changed.notify_all();
        }
        return true;
    }
    return false;
}

TakenFrame StreamReader::TakeFront() {
    TakenFrame taken;
    bool wake = false;
    {
        std::lock_guard lock(state_->mutex);
        QueuedFrame& front = state_->queue.front();
        taken.frame_ = std::move(front.frame);
        taken.dueMicros_ = front.dueMicros;
        if (front.keptByDecoder) {
            state_->keptHeld = true;
            taken.waiting_ = state_;
        }
        state_->queue.pop_front();
        wake = state_->IdleWithWork();
    }
    if (wake) {
        state_->changed.notify_all();
    }
    return taken;
}

TakenFrame& TakenFrame::operator=(TakenFrame&& other) noexcept {
    if (this != &other) {
        Release();
        frame_ = std::move(other.frame_);
        dueMicros_ = other.dueMicros_;
        waiting_ = std::move(other.waiting_);
        other.waiting_.reset();
    }
    return *this;
}

void TakenFrame::Release() {
    // The picture's reference goes first, so the decoder finds it its own again.
    frame_.reset();
    if (const std::shared_ptr<StreamReader::State> state = waiting_.lock()) {
        bool wake = false;
        {
            std::lock_guard lock(state->mutex);
            state->keptHeld = false;
            wake = state->IdleWithWork();
        }
        if (wake) {
            state->changed.notify_all();
        }
    }
    waiting_.reset();
}

bool StreamReader::ReadSoundTo(std::int64_t untilMicros, std::uint64_t deadline) {
    bool wake = false;
    {
        std::lock_guard lock(state_->mutex);
        const std::int64_t until = std::clamp<std::int64_t>(untilMicros, 0, kMaxSoundMicros);
        if (until > state_->soundWanted) {
            state_->soundWanted = until;
            state_->soundStalled = false;
            wake = state_->IdleWithWork();
        }
    }
    if (wake) {
        state_->changed.notify_all();
    }
    return WaitFor(deadline, [&](std::unique_lock<std::mutex>&) { return state_->SoundThere(); });
}

}  // namespace platform::amstream
