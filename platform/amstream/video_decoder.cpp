#include "amstream/video_decoder.h"

#include <algorithm>
#include <new>

#include "amstream/amstream.h"
#include "amstream/refusal_note.h"

namespace platform::amstream {
namespace {

// Packets sent without a frame coming out: a stream that never gives one is broken.
constexpr int kMaxPacketsPerFrame = 4096;
// Steps of receiving and sending in one call: four per packet, more than any codec needs.
constexpr int kMaxStepsPerFrame = 4 * kMaxPacketsPerFrame;
// Packets in a row the decoder may reject before the picture is given up.
constexpr int kMaxRejectedInARow = 64;

}  // namespace

HRESULT VideoDecoder::Open(const AVStream* stream, const AVCodec* codec,
                           std::shared_ptr<DecoderBudget> budget,
                           std::shared_ptr<PacketQueue> packets, std::int64_t frameMicros,
                           std::unique_ptr<VideoDecoder>& out) {
    std::unique_ptr<VideoDecoder> d(new VideoDecoder);
    d->budget_ = std::move(budget);
    d->packets_ = std::move(packets);
    d->codec_.reset(avcodec_alloc_context3(codec));
    if (!d->frame_ || !d->codec_ ||
        avcodec_parameters_to_context(d->codec_.get(), stream->codecpar) < 0) {
        return E_OUTOFMEMORY;
    }
    d->codec_->thread_count = 1;
    d->codec_->max_pixels = static_cast<std::int64_t>(kMaxFrameSide) * kMaxFrameSide;
    d->budget_->Attach(d->codec_.get());
    if (avcodec_open2(d->codec_.get(), codec, nullptr) < 0) {
        return VFW_E_UNSUPPORTED_STREAM;
    }
    d->timeBase_ = stream->time_base;
    d->frameMicros_ = frameMicros;
    out = std::move(d);
    return S_OK;
}

HRESULT VideoDecoder::Fail(HRESULT hr) {
    error_ = hr;
    return hr;
}

HRESULT VideoDecoder::NextFrame(DecodedFrame& out) {
    if (error_ != S_OK) {
        return error_;
    }
    try {
        return DecodeFrame(out);
    } catch (const std::bad_alloc&) {
        return Fail(E_OUTOFMEMORY);
    }
}

HRESULT VideoDecoder::Rejected() {
    if (budget_->Exceeded()) {
        NoteRefused("decoding the picture needs more memory than the player allows");
        return Fail(VFW_E_UNSUPPORTED_STREAM);
    }
    return ++rejectedInARow_ > kMaxRejectedInARow ? Fail(E_FAIL) : S_OK;
}

HRESULT VideoDecoder::DecodeFrame(DecodedFrame& out) {
    for (int step = 0; step < kMaxStepsPerFrame; ++step) {
        const int r = avcodec_receive_frame(codec_.get(), frame_.get());
        if (r == 0) {
            rejectedInARow_ = 0;
            sentSinceFrame_ = 0;
            return Deliver(out);
        }
        if (r == AVERROR_EOF) {
            return Fail(packets_->Ended().result);
        }
        if (r != AVERROR(EAGAIN)) {
            // A frame that failed to decode is passed over like a rejected packet.
            if (FAILED(Rejected())) {
                return error_;
            }
            continue;
        }
        if (PacketPtr packet = packets_->Pop()) {
            if (++sentSinceFrame_ > kMaxPacketsPerFrame) {
                return Fail(VFW_E_INVALID_FILE_FORMAT);
            }
            // A packet the decoder rejects is passed over: the picture before it stays for
            // its time, and the next one that decodes is shown at its own.
            if (avcodec_send_packet(codec_.get(), packet.get()) < 0 && FAILED(Rejected())) {
                return error_;
            }
            continue;
        }
        // Looked at after the queue: a packet queued before the end is never passed over.
        const PacketQueue::End end = packets_->Ended();
        if (!end.ended) {
            return S_FALSE;
        }
        if (packets_->Size() > 0) {
            continue;
        }
        if (!end.drain) {
            return Fail(end.result);
        }
        if (drained_) {
            return Fail(E_FAIL);
        }
        drained_ = true;
        avcodec_send_packet(codec_.get(), nullptr);
    }
    return Fail(VFW_E_INVALID_FILE_FORMAT);
}

HRESULT VideoDecoder::Deliver(DecodedFrame& out) {
    const AVFrame* f = frame_.get();
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxFrameSide || f->height > kMaxFrameSide) {
        return Fail(VFW_E_UNSUPPORTED_STREAM);
    }
    // A time stamp beyond what microseconds can hold counts as none: one frame later.
    std::int64_t due = SaturatingAdd(lastDue_, delivered_ ? frameMicros_ : 0);
    if (const auto stamp = CheckedMicros(f->best_effort_timestamp, timeBase_)) {
        due = SaturatingSub(*stamp, dueShift_);
    }
    if (delivered_) {
        if (due < lastDue_) {
            due = lastDue_;  // a time stamp that goes back: show it at once
        } else if (due - lastDue_ > kMaxFrameGapMicros) {
            // A broken time stamp: carry on one frame later, and keep the frames after it
            // in step with it. Both are at least lastDue_ (never negative): no overflow.
            dueShift_ = SaturatingAdd(dueShift_, due - lastDue_ - frameMicros_);
            due = SaturatingAdd(lastDue_, frameMicros_);
        }
    } else {
        due = std::clamp<std::int64_t>(due, 0, kMaxFrameGapMicros);
    }
    delivered_ = true;
    lastDue_ = due;
    out.frame = f;
    out.dueMicros = due;
    return S_OK;
}

}  // namespace platform::amstream
