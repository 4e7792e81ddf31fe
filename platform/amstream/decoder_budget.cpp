/*
 * Puts a decoder's frame buffers under a shared byte limit by replacing its get_buffer2 callback.
 * GetBuffer lets libavcodec allocate as usual, then Wrap charges each buffer and hides it behind
 * an outer one whose free callback, Release, gives the bytes back. The count is atomic, so buffers
 * may be taken and released on different threads.
 */
#include "amstream/decoder_budget.h"

#include <new>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

namespace platform::amstream {
namespace {

// One counted buffer: the decoder's own buffer, and the budget it is charged to, kept alive
// for as long as the buffer is.
struct Counted {
    // The reference taken over from the frame; Release drops it when the outer buffer's last user
    // is gone.
    AVBufferRef* inner = nullptr;
    std::shared_ptr<DecoderBudget> budget;
    std::int64_t bytes = 0;
};

// The least a frame of this shape will take, known before anything is allocated.
std::int64_t LeastBytes(const AVCodecContext* codec, const AVFrame* frame) {
    if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
        const int bytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame->format),
                                                   frame->width, frame->height, 1);
        // A shape whose size cannot be worked out counts as 0, which leaves the decision to the
        // allocator and to Wrap.
        return bytes > 0 ? bytes : 0;
    }
    const int bytes =
        av_samples_get_buffer_size(nullptr, frame->ch_layout.nb_channels, frame->nb_samples,
                                   static_cast<AVSampleFormat>(frame->format), 1);
    return bytes > 0 ? bytes : 0;
}

}  // namespace

std::shared_ptr<DecoderBudget> DecoderBudget::Make(std::int64_t bytes) {
    try {
        std::shared_ptr<DecoderBudget> budget(new DecoderBudget(bytes));
        // Weak, so that the budget does not keep itself alive; Wrap turns it into a strong
        // reference for each buffer.
        budget->self_ = budget;
        return budget;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DecoderBudget::Attach(AVCodecContext* codec) {
    codec->opaque = this;
    codec->get_buffer2 = &DecoderBudget::GetBuffer;
}

bool DecoderBudget::Charge(std::int64_t bytes) {
    std::int64_t used = inUse_.load();
    do {
        // Written as a subtraction so that a huge request cannot overflow the sum: with a limit of
        // 100 and 70 in use, 40 is refused because only 30 are left. A failed exchange reloads
        // used, and the test runs again.
        if (bytes > limit_ - used) {
            exceeded_ = true;
            return false;
        }
    } while (!inUse_.compare_exchange_weak(used, used + bytes));
    return true;
}

void DecoderBudget::Release(void* opaque, std::uint8_t*) {
    auto* counted = static_cast<Counted*>(opaque);
    // Must come before the delete, which may drop the last reference to the budget.
    counted->budget->inUse_ -= counted->bytes;
    av_buffer_unref(&counted->inner);
    delete counted;
}

// Puts `ref` behind a buffer of the same memory whose release gives its bytes back.
bool DecoderBudget::Wrap(AVBufferRef*& ref) {
    if (!ref) {
        return true;
    }
    const std::int64_t bytes = static_cast<std::int64_t>(ref->size);
    std::shared_ptr<DecoderBudget> self = self_.lock();
    auto* counted = new (std::nothrow) Counted{ref, std::move(self), bytes};
    // On this and the later failures ref is left as it was, so the frame still owns the buffer and
    // deleting counted frees only the record.
    if (!counted || !counted->budget) {
        delete counted;
        return false;
    }
    if (!Charge(bytes)) {
        delete counted;
        return false;
    }
    // The outer buffer has a single reference and would look writable even where the inner one is
    // shared or read-only, so that state is carried over as a flag.
    AVBufferRef* outer = av_buffer_create(ref->data, ref->size, &DecoderBudget::Release, counted,
                                          av_buffer_is_writable(ref) ? 0 : AV_BUFFER_FLAG_READONLY);
    if (!outer) {
        inUse_ -= bytes;
        delete counted;
        return false;
    }
    ref = outer;
    return true;
}

int DecoderBudget::GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* self = static_cast<DecoderBudget*>(codec->opaque);
    // An early refusal before memory is taken; the exact charge, by real buffer size, is made in
    // Wrap.
    if (LeastBytes(codec, frame) > self->limit_ - self->inUse_.load()) {
        self->exceeded_ = true;
        return AVERROR(ENOMEM);
    }
    const int r = avcodec_default_get_buffer2(codec, frame, flags);
    if (r < 0) {
        return r;
    }
    bool ok = true;
    for (AVBufferRef*& ref : frame->buf) {
        ok = ok && self->Wrap(ref);
    }
    for (int i = 0; ok && i < frame->nb_extended_buf; ++i) {
        ok = self->Wrap(frame->extended_buf[i]);
    }
    if (!ok) {
        // Frees wrapped and unwrapped buffers alike; those already charged give their bytes back
        // through Release.
        av_frame_unref(frame);
        return AVERROR(ENOMEM);
    }
    return 0;
}

}  // namespace platform::amstream
