// The host on a real machine: SDL2 for the window, input, cursor, message boxes and the
// audio device, a POSIX file lock for the single instance, the steady clock for time.
//
// SDL is started lazily: video and events on the first call that needs the window system,
// audio on the first Audio() call. (Which thread makes which call: host/host.h.)
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "host/host.h"

namespace platform::host {

namespace sdl {
class Screen;
class EventQueue;
class CursorSlot;
class AudioOut;
}  // namespace sdl

class SdlHost final : public Host {
  public:
    SdlHost();
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    std::uint64_t NowMicros() override;
    void SleepMicros(std::uint64_t micros) override;

    bool PollEvent(Event& event) override;
    void WaitEvent(std::uint64_t timeoutMicros) override;

    int DesktopWidth() override;
    int DesktopHeight() override;
    void UpdateWindow(const WindowState& state) override;
    void SetCursor(const CursorImage* image) override;
    void ShowMessageBox(const std::string& caption, const std::string& text) override;

    const DisplayCapabilities& Capabilities() override;
    bool EnterExclusiveMode(const DisplayMode& mode) override;
    void LeaveExclusiveMode() override;
    bool DisplayAvailable() override;
    std::uint64_t DisplayLossCount() override;
    void Present(const std::uint32_t* xrgb, int width, int height, int pitch) override;

    std::unique_ptr<InstanceLock> TryLockInstance(const std::string& name) override;

    AudioDevice* Audio() override;

    // For the end of the process: the audio device is left open, silent, for the process's
    // end to close, and SDL is not shut down. Closing the device waits until two buffers
    // have drained, which nobody hears once the program is done.
    void LeaveAudioToProcessEnd() { leaveAudio_ = true; }

    // Runs `hook` once, on the thread that starts video, as soon as the window system is
    // there: work the program wants done beside its start but not before SDL's own.
    void WhenDisplayReady(std::function<void()> hook) { displayReady_ = std::move(hook); }

  private:
    // Starts video and events once; false when there is no window system.
    bool VideoReady();

    enum class VideoState { kNotTried, kReady, kFailed };
    VideoState video_ = VideoState::kNotTried;
    bool eventsOnly_ = false;
    std::function<void()> displayReady_;
    DisplayCapabilities display_;
    std::unique_ptr<sdl::Screen> screen_;
    std::unique_ptr<sdl::EventQueue> events_;
    std::unique_ptr<sdl::CursorSlot> cursor_;

    std::mutex audioMutex_;
    bool audioTried_ = false;
    bool leaveAudio_ = false;
    std::unique_ptr<sdl::AudioOut> audio_;
};

}  // namespace platform::host
