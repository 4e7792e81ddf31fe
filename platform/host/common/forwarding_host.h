// A host that hands every call to an inner host. A test or benchmark host derives from it
// and overrides only the calls it changes.
#pragma once

#include <memory>

#include "host/host.h"

namespace platform::host {

class ForwardingHost : public Host {
  public:
    explicit ForwardingHost(std::unique_ptr<Host> inner);
    ~ForwardingHost() override;
    ForwardingHost(const ForwardingHost&) = delete;
    ForwardingHost& operator=(const ForwardingHost&) = delete;

    Host& Inner() { return *inner_; }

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

  private:
    std::unique_ptr<Host> inner_;
};

}  // namespace platform::host
