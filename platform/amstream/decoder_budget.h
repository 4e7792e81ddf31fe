// Inside the streaming service, not part of the platform's outward face.
// A byte budget for the frame buffers of a movie's decoders. Every buffer a decoder asks for
// (the frames it hands out and the reference frames it keeps) is counted while it lives; a
// request that would take the total past the budget is refused, so that a stream which needs
// more memory than the player allows fails to decode instead of growing without bound.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace platform::amstream {

class DecoderBudget {
  public:
    // Null when even the budget's own state cannot be allocated.
    static std::shared_ptr<DecoderBudget> Make(std::int64_t bytes);

    // Makes `codec` take its buffers from this budget; the budget must outlive the codec
    // context (buffers still in use after that keep the budget's state alive themselves).
    void Attach(AVCodecContext* codec);

    std::int64_t InUse() const { return inUse_.load(); }
    std::int64_t Limit() const { return limit_; }
    // Whether a request has been refused since the budget was made.
    bool Exceeded() const { return exceeded_.load(); }

  private:
    explicit DecoderBudget(std::int64_t bytes) : limit_(bytes) {}
    static int GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags);
    static void Release(void* opaque, std::uint8_t* data);
    bool Charge(std::int64_t bytes);
    bool Wrap(AVBufferRef*& ref);

    std::weak_ptr<DecoderBudget> self_;
    const std::int64_t limit_;
    std::atomic<std::int64_t> inUse_{0};
    std::atomic<bool> exceeded_{false};
};

}  // namespace platform::amstream
