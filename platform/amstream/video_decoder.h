// Inside the streaming service, not part of the platform's outward face.
// Decodes the picture from the packets the reading side queues, frame by frame, and gives
// each frame its time. It never reads the file itself, so the thread that shows the frames
// can decode them: the picture is then in that core's cache when it is drawn, instead of
// crossing from another core's.
//
// A packet the decoder rejects is passed over; a long run of them in a row ends the
// picture (a failure), as does a stream whose frames need more memory than its budget.
#pragma once

#include <cstdint>
#include <memory>

#include "amstream/av_handles.h"
#include "amstream/decoder_budget.h"
#include "amstream/packet_queue.h"
#include "amstream/time_math.h"
#include "win32/types.h"

namespace platform::amstream {

// Frames larger than this on either side are refused.
constexpr int kMaxFrameSide = 4096;
// Further apart than this, two frames' times are taken as a broken time stamp.
constexpr std::int64_t kMaxFrameGapMicros = 10'000'000;

struct DecodedFrame {
    const AVFrame* frame = nullptr;  // valid until the next NextFrame
    std::int64_t dueMicros = 0;      // when it is to be shown, in stream time
};

class VideoDecoder {
  public:
    // A decoder for `stream` with `codec`, its buffers charged to `budget`, fed from
    // `packets`. `truncated` says the file is known to be cut off already.
    static HRESULT Open(const AVStream* stream, const AVCodec* codec,
                        std::shared_ptr<DecoderBudget> budget, std::shared_ptr<PacketQueue> packets,
                        std::int64_t frameMicros, std::unique_ptr<VideoDecoder>& out);

    // S_OK and the next frame; S_FALSE while it needs packets that are not read yet;
    // MS_S_ENDOFSTREAM after the last; the failure that ended the picture, and the same
    // failure from then on.
    HRESULT NextFrame(DecodedFrame& out);
    // The end of the last frame delivered: its due time plus one frame's time.
    std::int64_t EndMicros() const { return SaturatingAdd(lastDue_, frameMicros_); }

  private:
    VideoDecoder() = default;
    HRESULT DecodeFrame(DecodedFrame& out);
    // Counts a packet the decoder rejected; the failure once there were too many.
    HRESULT Rejected();
    HRESULT Deliver(DecodedFrame& out);
    HRESULT Fail(HRESULT hr);

    // Declared first: the decoder's buffers are charged to it until they are freed.
    std::shared_ptr<DecoderBudget> budget_;
    std::shared_ptr<PacketQueue> packets_;
    CodecPtr codec_;
    FramePtr frame_{av_frame_alloc()};
    AVRational timeBase_{1, 1};
    std::int64_t frameMicros_ = 0;
    int rejectedInARow_ = 0;
    int sentSinceFrame_ = 0;
    bool drained_ = false;  // the decoder was told the packets ended
    HRESULT error_ = S_OK;
    bool delivered_ = false;
    std::int64_t lastDue_ = 0;
    std::int64_t dueShift_ = 0;
};

}  // namespace platform::amstream
