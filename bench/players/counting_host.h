// A host that hands every call to a real one and counts, for each audio source, the frames
// the device took from it, keeping the first of them. With the device's own position that
// tells what part of a soundtrack the listener has heard, independently of the streaming
// service's clock: the soundtrack's time at the first frame taken is read off the sound
// itself, a sine tone of known frequency, and every frame taken since follows it.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "host/host.h"

namespace kel::bench {

class CountingDevice final : public platform::host::AudioDevice {
  public:
    explicit CountingDevice(platform::host::AudioDevice& inner);
    ~CountingDevice() override;

    platform::host::AudioFormat Format() const override { return inner_.Format(); }
    void AddSource(platform::host::AudioSource* source) override;
    void RemoveSource(platform::host::AudioSource* source) override;
    std::uint64_t FramesPlayed() const override { return inner_.FramesPlayed(); }
    std::uint64_t FramesRendered() const override { return inner_.FramesRendered(); }

    // Where the listener is in the most recently added source, in seconds of its own time:
    // the time of its first frame taken, found by fitting a sine of `toneHz` to the first
    // frames taken (good to half the tone's period), plus the frames taken since less those
    // still queued in the device. Negative before its sound is heard; NaN before enough of
    // it was taken to fit.
    double HeardSecondsOfLatest(double toneHz) const;

  private:
    class Counted;
    platform::host::AudioDevice& inner_;
    mutable std::mutex mutex_;
    std::map<platform::host::AudioSource*, std::unique_ptr<Counted>> sources_;
    Counted* latest_ = nullptr;
};

class CountingHost final : public platform::host::Host {
  public:
    explicit CountingHost(std::unique_ptr<platform::host::Host> inner) : inner_(std::move(inner)) {}
    ~CountingHost() override;

    CountingDevice* Counter() { return device_.get(); }

    std::uint64_t NowMicros() override { return inner_->NowMicros(); }
    void SleepMicros(std::uint64_t micros) override { inner_->SleepMicros(micros); }
    bool PollEvent(platform::host::Event& event) override { return inner_->PollEvent(event); }
    void WaitEvent(std::uint64_t timeoutMicros) override { inner_->WaitEvent(timeoutMicros); }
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
        inner_->Present(xrgb, width, height, pitch);
    }
    std::unique_ptr<platform::host::InstanceLock> TryLockInstance(
        const std::string& name) override {
        return inner_->TryLockInstance(name);
    }
    platform::host::AudioDevice* Audio() override;

  private:
    std::unique_ptr<platform::host::Host> inner_;
    std::unique_ptr<CountingDevice> device_;
};

}  // namespace kel::bench
