/*
 * Plays the machine for a test on a virtual clock that moves only when the program sleeps, waits
 * or polls in vain. AdvanceTo is the one place the time changes: it renders the audio up to the
 * new time, then DeliverDue moves due events from scheduled_ to pending_, from where PollEvent
 * hands them out. mutex_ is recursive because locked calls reach others that lock again, as
 * DeliverDue does through LoseDisplay. Present and ShowMessageBox record what they are given, then
 * run the test's callback.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/headless/frame_files.h"
#include "host/headless/virtual_audio.h"

namespace platform::host {
namespace {

// Locks held by any headless host of this process, as other processes would hold them.
std::mutex g_lockMutex;
std::set<std::string> g_heldLocks;

class HeadlessLock final : public InstanceLock {
  public:
    explicit HeadlessLock(std::string name) : name_(std::move(name)) {}
    ~HeadlessLock() override {
        std::lock_guard lock(g_lockMutex);
        g_heldLocks.erase(name_);
    }

  private:
    std::string name_;
};

// The top byte of a pixel is masked out, so frames differing only there hash alike. The size is
// not hashed: a 4 x 2 and a 2 x 4 frame with the same pixel sequence get the same value.
std::uint64_t HashPixels(const std::uint32_t* p, int w, int h, int pitch) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            hash =
                (hash ^ (p[static_cast<std::size_t>(y) * pitch + x] & 0xFFFFFF)) * 1099511628211ull;
        }
    }
    return hash;
}

}  // namespace

HeadlessHost::HeadlessHost(MachineConfig config) : config_(std::move(config)) {
    if (config_.audioDevice) {
        audio_ = std::make_unique<VirtualAudio>(config_.audioFormat, now_, config_.keepRecords);
    }
    if (config_.saveFramesFolder.empty()) {
        config_.saveFramesFolder = FrameFiles::FolderFromEnvironment();
    }
    if (!config_.saveFramesFolder.empty()) {
        frameFiles_ = std::make_unique<FrameFiles>(config_.saveFramesFolder);
    }
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::ScheduleEvent(std::uint64_t at, const Event& e) {
    std::lock_guard lock(mutex_);
    scheduled_.emplace(at, e);
}

void HeadlessHost::ScheduleMouseUp(std::uint64_t at, int button, int x, int y) {
    Event e;
    e.type = Event::Type::kMouseButtonUp;
    e.button = button;
    e.x = x;
    e.y = y;
    ScheduleEvent(at, e);
}

void HeadlessHost::ScheduleClose(std::uint64_t at) {
    Event e;
    e.type = Event::Type::kCloseRequest;
    ScheduleEvent(at, e);
}

void HeadlessHost::LoseDisplay() {
    std::lock_guard lock(mutex_);
    // Only the step from available to lost counts: two losses with no regain between them raise
    // the count by one.
    if (displayAvailable_) {
        displayAvailable_ = false;
        ++lossCount_;
    }
}

void HeadlessHost::RegainDisplay() {
    std::lock_guard lock(mutex_);
    displayAvailable_ = true;
}

void HeadlessHost::OnPresent(
    std::function<void(const PresentedFrame&, const std::uint32_t*, int)> cb) {
    std::lock_guard lock(mutex_);
    onPresent_ = std::move(cb);
}

void HeadlessHost::OnMessageBox(std::function<void(const MessageBoxRecord&)> cb) {
    std::lock_guard lock(mutex_);
    onMessageBox_ = std::move(cb);
}

std::vector<PresentedFrame> HeadlessHost::Frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<MessageBoxRecord> HeadlessHost::MessageBoxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<std::int16_t> HeadlessHost::PlayedAudio() {
    std::lock_guard lock(mutex_);
    if (!audio_) {
        return {};
    }
    audio_->RenderUntil(now_);
    return audio_->Played();
}

std::size_t HeadlessHost::ScheduledEventsLeft() const {
    std::lock_guard lock(mutex_);
    return scheduled_.size();
}

std::uint64_t HeadlessHost::NowMicros() {
    std::lock_guard lock(mutex_);
    return now_;
}

// The caller holds mutex_. A time already past leaves the clock where it is, so it never runs
// backwards.
void HeadlessHost::AdvanceTo(std::uint64_t micros) {
    if (micros > now_) {
        now_ = micros;
    }
    if (audio_) {
        audio_->RenderUntil(now_);
    }
    DeliverDue();
}

// Events with the same time keep the order they were scheduled in. A focus event changes the
// display state here, when it is delivered, even if the program has yet to poll it.
void HeadlessHost::DeliverDue() {
    while (!scheduled_.empty() && scheduled_.begin()->first <= now_) {
        const Event e = scheduled_.begin()->second;
        scheduled_.erase(scheduled_.begin());
        if (e.type == Event::Type::kFocusLost) {
            LoseDisplay();
        } else if (e.type == Event::Type::kFocusGained) {
            RegainDisplay();
        }
        pending_.push_back(e);
    }
}

void HeadlessHost::SleepMicros(std::uint64_t micros) {
    std::lock_guard lock(mutex_);
    AdvanceTo(now_ + micros);
}

bool HeadlessHost::PollEvent(Event& event) {
    std::lock_guard lock(mutex_);
    DeliverDue();
    if (pending_.empty()) {
        // Time passes on an empty look: at 50 a look from 0, an event at 120 is moved to pending_
        // by the third look, which still returns false, and handed out by the fourth.
        AdvanceTo(now_ + config_.idlePollMicros);
        return false;
    }
    event = pending_.front();
    pending_.erase(pending_.begin());
    return true;
}

void HeadlessHost::WaitEvent(std::uint64_t timeout) {
    std::lock_guard lock(mutex_);
    DeliverDue();
    if (!pending_.empty()) {
        return;
    }
    if (!scheduled_.empty()) {
        const std::uint64_t next = scheduled_.begin()->first;
        // DeliverDue left only events later than now_, so the subtraction cannot wrap. From 1000
        // with the next event at 5000, a timeout of 4000 stops at 5000 with the event pending; one
        // of 3000 ends at 4000 without it.
        if (timeout == kWaitForever || next - now_ <= timeout) {
            AdvanceTo(next);
            return;
        }
    }
    // No scripted event can end this wait, and aborting shows that where a test would otherwise
    // hang.
    if (timeout == kWaitForever) {
        std::fputs("headless host: the program waits for input and none is scripted\n", stderr);
        std::abort();
    }
    AdvanceTo(now_ + timeout);
}

void HeadlessHost::UpdateWindow(const WindowState& state) {
    std::lock_guard lock(mutex_);
    window_ = state;
    if (config_.keepRecords) {
        windowHistory_.push_back(state);
    }
}

void HeadlessHost::SetCursor(const CursorImage* image) {
    std::lock_guard lock(mutex_);
    cursorSet_ = true;
    cursorBlank_ = image != nullptr && image->IsBlank();
}

void HeadlessHost::ShowMessageBox(const std::string& caption, const std::string& text) {
    std::function<void(const MessageBoxRecord&)> cb;
    MessageBoxRecord record;
    {
        std::lock_guard lock(mutex_);
        record = {now_, caption, text};
        if (config_.keepRecords) {
            boxes_.push_back(record);
        }
        // The callback is copied and run after the lock is released, so it may replace itself, and
        // other threads may use the host meanwhile.
        cb = onMessageBox_;
    }
    if (cb) {
        cb(record);
    }
}

bool HeadlessHost::EnterExclusiveMode(const DisplayMode& mode) {
    std::lock_guard lock(mutex_);
    if (!config_.display.Offers(mode)) {
        return false;
    }
    exclusive_ = true;
    exclusiveMode_ = mode;
    // Each accepted mode counts, a repeat of the current one too, but leaving counts only while
    // exclusive: enter, enter, leave, leave makes 3.
    ++exclusiveChanges_;
    return true;
}

void HeadlessHost::LeaveExclusiveMode() {
    std::lock_guard lock(mutex_);
    if (exclusive_) {
        exclusive_ = false;
        ++exclusiveChanges_;
    }
}

bool HeadlessHost::DisplayAvailable() {
    std::lock_guard lock(mutex_);
    DeliverDue();
    return displayAvailable_;
}

std::uint64_t HeadlessHost::DisplayLossCount() {
    std::lock_guard lock(mutex_);
    DeliverDue();
    return lossCount_;
}

void HeadlessHost::Present(const std::uint32_t* xrgb, int w, int h, int pitch) {
    std::function<void(const PresentedFrame&, const std::uint32_t*, int)> cb;
    PresentedFrame f;
    {
        std::lock_guard lock(mutex_);
        f = {now_, w, h, HashPixels(xrgb, w, h, pitch)};
        if (config_.keepRecords) {
            frames_.push_back(f);
        }
        // Kept even without records, as one frame only, packed to w pixels a row with the pitch
        // padding left out.
        lastFrame_.resize(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            std::memcpy(&lastFrame_[static_cast<std::size_t>(y) * w],
                        xrgb + static_cast<std::size_t>(y) * pitch,
                        static_cast<std::size_t>(w) * 4);
        }
        if (frameFiles_) {
            frameFiles_->Save(xrgb, w, h, pitch);
        }
        cb = onPresent_;
    }
    if (cb) {
        cb(f, xrgb, pitch);
    }
}

std::unique_ptr<InstanceLock> HeadlessHost::TryLockInstance(const std::string& name) {
    if (config_.instanceLocksHeldElsewhere.count(name)) {
        return nullptr;
    }
    std::lock_guard lock(g_lockMutex);
    // The insert tells whether the name was new, so test and claim are one step under the lock.
    if (!g_heldLocks.insert(name).second) {
        return nullptr;
    }
    return std::make_unique<HeadlessLock>(name);
}

AudioDevice* HeadlessHost::Audio() {
    return audio_.get();
}

}  // namespace platform::host
