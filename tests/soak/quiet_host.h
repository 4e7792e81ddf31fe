// A headless machine that keeps no record of what it played and showed. The headless host
// keeps every sample and every frame, which over a long run is memory of the host's own;
// this one renders its audio sources up to the virtual time whenever the time is read or
// moves, as the headless host's device does, and throws the sound away, and hands each
// presented frame to a callback instead of recording it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/headless/headless_host.h"

namespace kel::test {

class QuietHost final : public platform::host::Host {
  public:
    explicit QuietHost(platform::host::MachineConfig config);
    ~QuietHost() override;

    platform::host::HeadlessHost& Inner() { return *inner_; }
    using PresentFn =
        std::function<void(const std::uint32_t* xrgb, int width, int height, int pitch)>;
    void OnPresent(PresentFn fn) { onPresent_ = std::move(fn); }

    std::uint64_t NowMicros() override;
    void SleepMicros(std::uint64_t micros) override;
    bool PollEvent(platform::host::Event& event) override;
    void WaitEvent(std::uint64_t timeoutMicros) override;
    int DesktopWidth() override { return inner_->DesktopWidth(); }
    int DesktopHeight() override { return inner_->DesktopHeight(); }
    void UpdateWindow(const platform::host::WindowState& state) override {
        inner_->UpdateWindow(state);
    }
    void SetCursor(const platform::host::CursorImage* image) override { inner_->SetCursor(image); }
    void ShowMessageBox(const std::string& caption, const std::string& text) override {
        inner_->ShowMessageBox(caption, text);
    }
    std::vector<platform::host::DisplayMode> DisplayModes() override {
        return inner_->DisplayModes();
    }
    platform::host::Rgb16Layout HighColorLayout() override { return inner_->HighColorLayout(); }
    std::size_t VideoMemoryBytes() override { return inner_->VideoMemoryBytes(); }
    bool EnterExclusiveMode(const platform::host::DisplayMode& mode) override {
        return inner_->EnterExclusiveMode(mode);
    }
    void LeaveExclusiveMode() override { inner_->LeaveExclusiveMode(); }
    bool DisplayAvailable() override { return inner_->DisplayAvailable(); }
    std::uint64_t DisplayLossCount() override { return inner_->DisplayLossCount(); }
    void Present(const std::uint32_t* xrgb, int width, int height, int pitch) override {
        if (onPresent_) {
            onPresent_(xrgb, width, height, pitch);
        }
    }
    std::unique_ptr<platform::host::InstanceLock> TryLockInstance(
        const std::string& name) override {
        return inner_->TryLockInstance(name);
    }
    platform::host::AudioDevice* Audio() override;

  private:
    class Device;
    void CatchUp();

    std::unique_ptr<platform::host::HeadlessHost> inner_;
    std::unique_ptr<Device> audio_;
    PresentFn onPresent_;
};

}  // namespace kel::test
