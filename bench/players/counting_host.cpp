#include "counting_host.h"

namespace kel::bench {

class CountingDevice::Counted final : public platform::host::AudioSource {
  public:
    explicit Counted(platform::host::AudioSource* inner) : inner_(inner) {}
    void Render(std::int16_t* out, std::size_t frames) override {
        inner_->Render(out, frames);
        taken_ += frames;
    }
    std::uint64_t Taken() const { return taken_.load(); }

  private:
    platform::host::AudioSource* inner_;
    std::atomic<std::uint64_t> taken_{0};
};

CountingDevice::CountingDevice(platform::host::AudioDevice& inner) : inner_(inner) {}

CountingDevice::~CountingDevice() {
    std::lock_guard lock(mutex_);
    for (auto& [source, counted] : sources_) {
        inner_.RemoveSource(counted.get());
    }
}

void CountingDevice::AddSource(platform::host::AudioSource* source) {
    std::lock_guard lock(mutex_);
    auto& slot = sources_[source];
    if (!slot) {
        slot = std::make_unique<Counted>(source);
        inner_.AddSource(slot.get());
    }
    latest_ = slot.get();
}

void CountingDevice::RemoveSource(platform::host::AudioSource* source) {
    std::lock_guard lock(mutex_);
    const auto it = sources_.find(source);
    if (it == sources_.end()) {
        return;
    }
    inner_.RemoveSource(it->second.get());
    if (latest_ == it->second.get()) {
        latest_ = nullptr;
    }
    sources_.erase(it);
}

std::uint64_t CountingDevice::HeardOfLatest() const {
    std::lock_guard lock(mutex_);
    if (latest_ == nullptr) {
        return 0;
    }
    const std::uint64_t taken = latest_->Taken();
    const std::uint64_t queued = inner_.FramesRendered() - inner_.FramesPlayed();
    return taken > queued ? taken - queued : 0;
}

CountingHost::~CountingHost() {
    device_.reset();
}

platform::host::AudioDevice* CountingHost::Audio() {
    if (!device_) {
        platform::host::AudioDevice* real = inner_->Audio();
        if (real == nullptr) {
            return nullptr;
        }
        device_ = std::make_unique<CountingDevice>(*real);
    }
    return device_.get();
}

}  // namespace kel::bench
