#include "dsound/device_core.h"

namespace platform::dsound {

// The core's lock is taken before the device's own lock, never after it: the device calls
// its sources under its lock, and sources never reach the core from there.
DeviceCore::DeviceCore(host::AudioDevice* audio) : audio_(audio), format_(audio->Format()) {}

bool DeviceCore::Alive() const {
    std::lock_guard lock(mutex_);
    return audio_ != nullptr;
}

bool DeviceCore::Attach(host::AudioSource* source) {
    std::lock_guard lock(mutex_);
    if (audio_ == nullptr) {
        return false;
    }
    if (attached_.insert(source).second) {
        audio_->AddSource(source);
    }
    return true;
}

void DeviceCore::Detach(host::AudioSource* source) {
    std::lock_guard lock(mutex_);
    if (attached_.erase(source) != 0 && audio_ != nullptr) {
        audio_->RemoveSource(source);
    }
}

std::uint64_t DeviceCore::FramesPlayed() const {
    std::lock_guard lock(mutex_);
    return audio_ != nullptr ? audio_->FramesPlayed() : 0;
}

void DeviceCore::Shutdown() {
    std::lock_guard lock(mutex_);
    if (audio_ == nullptr) {
        return;
    }
    for (host::AudioSource* source : attached_) {
        audio_->RemoveSource(source);
    }
    attached_.clear();
    audio_ = nullptr;
}

}  // namespace platform::dsound
