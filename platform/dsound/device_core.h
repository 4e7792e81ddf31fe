// Inside DirectSound, not part of the platform's outward face.
// What a DirectSound object shares with its buffers: the host's audio device and the
// buffers registered with it. A buffer that outlives its DirectSound object keeps the core
// and finds it shut down, instead of reaching a device it may no longer use.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>

#include "host/host.h"

namespace platform::dsound {

class DeviceCore {
  public:
    explicit DeviceCore(host::AudioDevice* audio);
    DeviceCore(const DeviceCore&) = delete;
    DeviceCore& operator=(const DeviceCore&) = delete;

    host::AudioFormat Format() const { return format_; }
    bool Alive() const;
    // Makes `source` one of the device's sources; false once the core is shut down.
    bool Attach(host::AudioSource* source);
    // After Detach returns the device no longer calls `source`.
    void Detach(host::AudioSource* source);
    std::uint64_t FramesPlayed() const;
    // Detaches every source and lets go of the device.
    void Shutdown();

  private:
    mutable std::mutex mutex_;
    host::AudioDevice* audio_;
    host::AudioFormat format_;
    std::set<host::AudioSource*> attached_;
};

}  // namespace platform::dsound
