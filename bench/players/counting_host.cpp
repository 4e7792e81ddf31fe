#include "counting_host.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace kel::bench {

namespace {

// Frames kept from the start of a source for the fit: 40 ms at 48 kHz.
constexpr std::size_t kFitFrames = 1920;

// Least squares of x[i] = a sin(w t_i) + b cos(w t_i) + c, t_i = i / rate; the phase of the
// fitted sine is the time of x[0] within the tone's period.
double FitStartSeconds(const std::vector<float>& x, double rate, double toneHz) {
    const double w = 2 * std::numbers::pi * toneHz;
    double m[3][4] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f[3] = {std::sin(w * t), std::cos(w * t), 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                m[r][c] += f[r] * f[c];
            }
            m[r][3] += f[r] * x[i];
        }
    }
    for (int k = 0; k < 3; ++k) {  // Gauss-Jordan; the system is well conditioned
        for (int r = 0; r < 3; ++r) {
            if (r != k && m[k][k] != 0) {
                const double q = m[r][k] / m[k][k];
                for (int c = k; c < 4; ++c) {
                    m[r][c] -= q * m[k][c];
                }
            }
        }
    }
    const double a = m[0][3] / m[0][0];  // A cos(w t0)
    const double b = m[1][3] / m[1][1];  // A sin(w t0)
    // Within [-1/4, 3/4) of a period: a source may start a little before its own time 0
    // (resampling) or well after it (its start skipped), never a period away.
    const double period = 1 / toneHz;
    double t0 = std::atan2(b, a) / w;
    if (t0 < -period / 4) {
        t0 += period;
    } else if (t0 >= 3 * period / 4) {
        t0 -= period;
    }
    return t0;
}

}  // namespace

class CountingDevice::Counted final : public platform::host::AudioSource {
  public:
    Counted(platform::host::AudioSource* inner, int channels)
        : inner_(inner), channels_(static_cast<std::size_t>(channels)) {
        first_.reserve(kFitFrames);
    }
    void Render(std::int16_t* out, std::size_t frames) override {
        inner_->Render(out, frames);
        {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < frames && first_.size() < kFitFrames; ++i) {
                first_.push_back(out[i * channels_]);
            }
        }
        taken_ += frames;
    }
    std::uint64_t Taken() const { return taken_.load(); }
    std::vector<float> First() const {
        std::lock_guard lock(mutex_);
        return first_.size() == kFitFrames ? first_ : std::vector<float>();
    }

  private:
    platform::host::AudioSource* inner_;
    std::size_t channels_;
    mutable std::mutex mutex_;
    std::vector<float> first_;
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
        slot = std::make_unique<Counted>(source, inner_.Format().channels);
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

double CountingDevice::HeardSecondsOfLatest(double toneHz) const {
    std::lock_guard lock(mutex_);
    const double rate = inner_.Format().sampleRate;
    if (latest_ == nullptr || rate <= 0) {
        return NAN;
    }
    const std::vector<float> first = latest_->First();
    if (first.empty()) {
        return NAN;
    }
    // The source's count and the device's, read with no callback between them: one that
    // ended in between would put the listener a whole buffer behind.
    std::uint64_t taken = 0;
    std::uint64_t rendered = 0;
    for (std::uint64_t before = inner_.FramesRendered();; before = rendered) {
        taken = latest_->Taken();
        rendered = inner_.FramesRendered();
        if (rendered == before) {
            break;
        }
    }
    const std::uint64_t queued = rendered - inner_.FramesPlayed();
    return FitStartSeconds(first, rate, toneHz) +
           (static_cast<double>(taken) - static_cast<double>(queued)) / rate;
}

CountingHost::~CountingHost() {
    device_.reset();
}

platform::host::AudioDevice* CountingHost::Audio() {
    if (!device_) {
        platform::host::AudioDevice* real = Inner().Audio();
        if (real == nullptr) {
            return nullptr;
        }
        device_ = std::make_unique<CountingDevice>(*real);
    }
    return device_.get();
}

}  // namespace kel::bench
