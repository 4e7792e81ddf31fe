// A host without a window system, for tests: a virtual clock that sleeping advances,
// scripted input, a configurable machine, and a record of what the program showed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace platform::host {

class VirtualAudio;
class FrameFiles;

struct MachineConfig {
    int desktopWidth = 1024;
    int desktopHeight = 768;
    DisplayCapabilities display;
    bool audioDevice = true;
    AudioFormat audioFormat{};
    // Virtual time that one look at the input costs when nothing is pending, as a real
    // program's busy loop spends real time: a loop that only polls still reaches the
    // scripted events.
    std::uint64_t idlePollMicros = 50;
    // Names whose single-instance lock another process holds.
    std::set<std::string> instanceLocksHeldElsewhere;
    // Whether the host keeps a record of every frame presented, every sample played, every
    // window change and every message box. Off for long runs (soak, fuzzing), where the
    // records would be the only memory that grows; the callbacks are called either way.
    bool keepRecords = true;
    // A folder to write every presented frame into as a numbered PPM image, so that a
    // person can look at what a test saw. Empty: the folder named by the environment
    // variable KEL_HEADLESS_SAVE_FRAMES, if any.
    std::string saveFramesFolder;
};

struct PresentedFrame {
    std::uint64_t timeMicros = 0;
    int width = 0;
    int height = 0;
    std::uint64_t hash = 0;  // of the pixels, row by row
};

struct MessageBoxRecord {
    std::uint64_t timeMicros = 0;
    std::string caption;
    std::string text;
};

class HeadlessHost final : public Host {
  public:
    explicit HeadlessHost(MachineConfig config = {});
    ~HeadlessHost() override;

    // Scripting.
    void ScheduleEvent(std::uint64_t atMicros, const Event& event);
    void ScheduleMouseUp(std::uint64_t atMicros, int button = 1, int x = 320, int y = 240);
    void ScheduleClose(std::uint64_t atMicros);
    // Losing exclusive mode at once (as a focus loss would), and getting it back.
    void LoseDisplay();
    void RegainDisplay();
    // Called on every Present with the frame's pixels (XRGB, pitch in pixels).
    void OnPresent(std::function<void(const PresentedFrame&, const std::uint32_t*, int pitch)> cb);
    // Called whenever a message box is shown (after it is recorded).
    void OnMessageBox(std::function<void(const MessageBoxRecord&)> cb);

    // Records.
    const MachineConfig& Config() const { return config_; }
    std::vector<PresentedFrame> Frames() const;
    const std::vector<std::uint32_t>& LastFramePixels() const { return lastFrame_; }
    std::vector<MessageBoxRecord> MessageBoxes() const;
    const WindowState& Window() const { return window_; }
    const std::vector<WindowState>& WindowHistory() const { return windowHistory_; }
    bool CursorSet() const { return cursorSet_; }
    bool CursorBlank() const { return cursorBlank_; }
    bool InExclusiveMode() const { return exclusive_; }
    DisplayMode ExclusiveMode() const { return exclusiveMode_; }
    int ExclusiveModeChanges() const { return exclusiveChanges_; }
    // Everything the audio device played so far, mixed, interleaved (nothing when records
    // are off).
    std::vector<std::int16_t> PlayedAudio();
    std::size_t ScheduledEventsLeft() const;

    // Host.
    std::uint64_t NowMicros() override;
    void SleepMicros(std::uint64_t micros) override;
    bool PollEvent(Event& event) override;
    void WaitEvent(std::uint64_t timeoutMicros) override;
    int DesktopWidth() override { return config_.desktopWidth; }
    int DesktopHeight() override { return config_.desktopHeight; }
    void UpdateWindow(const WindowState& state) override;
    void SetCursor(const CursorImage* image) override;
    void ShowMessageBox(const std::string& caption, const std::string& text) override;
    const DisplayCapabilities& Capabilities() override { return config_.display; }
    bool EnterExclusiveMode(const DisplayMode& mode) override;
    void LeaveExclusiveMode() override;
    bool DisplayAvailable() override;
    std::uint64_t DisplayLossCount() override;
    void Present(const std::uint32_t* xrgb, int width, int height, int pitch) override;
    std::unique_ptr<InstanceLock> TryLockInstance(const std::string& name) override;
    AudioDevice* Audio() override;

  private:
    void AdvanceTo(std::uint64_t micros);
    void DeliverDue();

    MachineConfig config_;
    mutable std::recursive_mutex mutex_;
    std::uint64_t now_ = 0;
    std::multimap<std::uint64_t, Event> scheduled_;
    std::vector<Event> pending_;
    std::vector<PresentedFrame> frames_;
    std::vector<std::uint32_t> lastFrame_;
    std::vector<MessageBoxRecord> boxes_;
    WindowState window_;
    std::vector<WindowState> windowHistory_;
    bool cursorSet_ = false;
    bool cursorBlank_ = false;
    bool exclusive_ = false;
    DisplayMode exclusiveMode_;
    int exclusiveChanges_ = 0;
    bool displayAvailable_ = true;
    std::uint64_t lossCount_ = 0;
    std::function<void(const PresentedFrame&, const std::uint32_t*, int)> onPresent_;
    std::function<void(const MessageBoxRecord&)> onMessageBox_;
    std::unique_ptr<VirtualAudio> audio_;
    std::unique_ptr<FrameFiles> frameFiles_;
};

}  // namespace platform::host
