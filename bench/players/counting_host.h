// A host that hands every call to a real one, and counts, for each audio source, the frames
// the device took from it, keeping the first of them. With the device's own position that
// tells what part of a soundtrack the listener has heard, independently of the streaming
// service's clock: the soundtrack's time at the first frame taken is read off the sound
// itself, a sine tone of known frequency, and every frame taken since follows it.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "host/common/forwarding_host.h"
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

class CountingHost final : public platform::host::ForwardingHost {
  public:
    explicit CountingHost(std::unique_ptr<platform::host::Host> inner)
        : ForwardingHost(std::move(inner)) {}
    ~CountingHost() override;

    CountingDevice* Counter() { return device_.get(); }

    platform::host::AudioDevice* Audio() override;

  private:
    std::unique_ptr<CountingDevice> device_;
};

}  // namespace kel::bench
