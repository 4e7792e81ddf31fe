/*
 * Turns packets of compressed sound into 16-bit sound at the device's rate, in a loop driven by
 * the caller: Pump works until the sink holds enough or the decoder wants input, and Send then
 * feeds it one packet. Inside Pump a received frame passes through Take, which sets up the
 * resampler and works out any silence due, and then through ConvertSlice until it is used up. What
 * is unfinished stays in silence_, pending_ and pendingOffset_, so a call may stop in mid-frame
 * and the next goes on from there.
 */
#include "amstream/audio_decoder.h"

#include <algorithm>
#include <new>
#include <vector>

#include "amstream/refusal_note.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace platform::amstream {
namespace {

// Also the size of the plane pointer array in ConvertSlice, so Configure must refuse a frame with
// more channels before one gets there.
constexpr int kMaxInputChannels = 64;
// A soundtrack that starts late, or goes on after packets that were passed over, is
// padded with silence, but not with more than this at a time.
constexpr std::int64_t kMaxSilenceSeconds = 10;
// One packet makes at most this much sound; the rest of it is dropped.
constexpr std::int64_t kMaxSecondsPerPacket = 12;
// Device frames converted at a time.
constexpr std::int64_t kSliceFrames = 8192;
// A soundtrack gives up after this many packets or frames in a row fail to decode.
constexpr int kMaxRejectedInARow = 64;
// A gap shorter than this after a packet that was passed over is not filled.
constexpr std::int64_t kGapToleranceDivisor = 50;  // 20 ms

bool RateInRange(int rate) {
    return rate >= kMinInputRate && rate <= kMaxInputRate;
}

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const AVStream* stream, host::AudioFormat device,
                                                 DecoderBudget& budget) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec || device.sampleRate <= 0 || device.channels <= 0) {
        return nullptr;
    }
    const int rate = stream->codecpar->sample_rate;
    // A rate of 0 is let through as not yet known; Configure checks the rate of each frame it sets
    // up from.
    if (rate != 0 && !RateInRange(rate)) {
        NoteRefused("the sound's sample rate is outside 100 Hz to 200 kHz");
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> d(new (std::nothrow) AudioDecoder);
    if (!d) {
        return nullptr;
    }
    d->codec_.reset(avcodec_alloc_context3(codec));
    // frame_ is allocated by its member initialiser, which cannot report a failure, so the null
    // check is made here.
    if (!d->codec_ || !d->frame_ ||
        avcodec_parameters_to_context(d->codec_.get(), stream->codecpar) < 0) {
        return nullptr;
    }
    d->codec_->thread_count = 1;
    // Attached before the codec is opened, so that no frame buffer is requested outside the
    // budget.
    budget.Attach(d->codec_.get());
    if (avcodec_open2(d->codec_.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    d->timeBase_ = stream->time_base;
    d->device_ = device;
    return d;
}

// Counts failures from both Send and Pump; Take sets the count back to 0 when a frame is accepted.
// The first 64 in a row return true and the 65th returns false. Setting gap_ makes the next
// accepted frame line up by its time stamp.
bool AudioDecoder::Rejected() {
    gap_ = true;
    return ++rejectedInARow_ <= kMaxRejectedInARow;
}

bool AudioDecoder::Send(const AVPacket* packet) {
    // The allowance is per packet, not per frame: ConvertSlice adds to this across all frames that
    // come out of one packet.
    packetOutput_ = 0;
    const int r = avcodec_send_packet(codec_.get(), packet);
    if (r == 0) {
        return true;
    }
    // These cannot be cured by skipping a packet: memory has run out, the decoder is already
    // draining, or the end-of-file signal itself failed.
    if (r == AVERROR(ENOMEM) || r == AVERROR_EOF || !packet) {
        return false;
    }
    return Rejected();
}

bool AudioDecoder::Configure(const AVFrame* frame) {
    if (!RateInRange(frame->sample_rate) || frame->ch_layout.nb_channels <= 0 ||
        frame->ch_layout.nb_channels > kMaxInputChannels) {
        return false;
    }
    // A frame may give only a channel count; the resampler gets the default layout for that count
    // instead.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_uninit(&inLayout_);
        av_channel_layout_default(&inLayout_, frame->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&inLayout_, &frame->ch_layout) < 0) {
        return false;
    }
    inFormat_ = frame->format;
    inRate_ = frame->sample_rate;
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, device_.channels);
    SwrContext* swr = nullptr;
    const int r =
        swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, device_.sampleRate, &inLayout_,
                            static_cast<AVSampleFormat>(inFormat_), inRate_, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    swr_.reset(swr);
    // A null swr_ is how Take knows that no setup has succeeded yet, so a half-made resampler must
    // not stay behind.
    if (r < 0 || swr_init(swr_.get()) < 0) {
        swr_.reset();  // the next frame tries again
        return false;
    }
    return true;
}

// ConvertSlice reads samples by the stored format, rate and channel count, so a frame that differs
// in any of them must not reach it. Pump counts such a frame as rejected; the resampler is not set
// up again.
bool AudioDecoder::Matches(const AVFrame* frame) const {
    return frame->format == inFormat_ && frame->sample_rate == inRate_ &&
           frame->ch_layout.nb_channels == inLayout_.nb_channels;
}

bool AudioDecoder::Take(SoundtrackSource& out) {
    const bool first = !swr_;
    if (first ? !Configure(frame_.get()) : !Matches(frame_.get())) {
        return false;
    }
    // The first sound, and the first after packets that were passed over, starts at its
    // time stamp: the silence before it keeps it in step with the picture.
    const std::int64_t pts = frame_->best_effort_timestamp;
    if ((first || gap_) && pts != AV_NOPTS_VALUE && pts > 0 && timeBase_.num > 0 &&
        timeBase_.den > 0) {
        // Both positions are in device frames. With a 1/48000 time base and a 44100 Hz device, a
        // first pts of 96000 gives 88200; if nothing is pushed or delayed yet, two seconds of
        // silence are due. The resampler's delay counts as sound already placed. Later gaps must
        // exceed 44100 / 50 = 882 frames to be filled.
        const std::int64_t at = av_rescale_q(pts, timeBase_, {1, device_.sampleRate});
        const std::int64_t now = static_cast<std::int64_t>(out.FramesPushed() + silence_) +
                                 swr_get_delay(swr_.get(), device_.sampleRate);
        const std::int64_t gap = at - now;
        const std::int64_t tolerance = first ? 0 : device_.sampleRate / kGapToleranceDivisor;
        if (at > 0 && gap > tolerance) {
            silence_ += static_cast<std::uint64_t>(
                std::min<std::int64_t>(gap, kMaxSilenceSeconds * device_.sampleRate));
        }
    }
    gap_ = false;
    rejectedInARow_ = 0;
    pending_ = true;
    pendingOffset_ = 0;
    return true;
}

bool AudioDecoder::ConvertSlice(SoundtrackSource& out, std::uint64_t untilFrames) {
    const std::uint64_t perPacket = static_cast<std::uint64_t>(kMaxSecondsPerPacket) *
                                    static_cast<std::uint64_t>(device_.sampleRate);
    const int left = frame_->nb_samples - pendingOffset_;
    // Once the allowance is spent, later frames of the same packet also end here unconverted. The
    // test comes before a slice is made, so the last slice may go past the limit.
    if (left <= 0 || packetOutput_ >= perPacket) {
        pending_ = false;
        av_frame_unref(frame_.get());
        return true;
    }
    // Pump has checked that fewer than untilFrames are pushed, so this unsigned subtraction cannot
    // wrap.
    const std::uint64_t want =
        std::min<std::uint64_t>(untilFrames - out.FramesPushed(), kSliceFrames);
    // Input needed for the wanted output: 8192 frames at 48000 Hz from 44100 Hz sound take 7526.
    // The lower bound of 1 keeps the loop moving when the result rounds to 0, as with 100 Hz input
    // and 50 frames wanted; that one frame can then yield more than was asked for.
    const std::int64_t inFrames = std::clamp<std::int64_t>(
        av_rescale(static_cast<std::int64_t>(want), inRate_, device_.sampleRate), 1, left);
    const int room = swr_get_out_samples(swr_.get(), static_cast<int>(inFrames));
    if (room < 0) {
        return false;
    }
    const auto format = static_cast<AVSampleFormat>(inFormat_);
    const int bytes = av_get_bytes_per_sample(format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int channels = inLayout_.nb_channels;
    const std::uint8_t* in[kMaxInputChannels] = {};
    for (int ch = 0; ch < (planar ? channels : 1); ++ch) {
        // Planar sound has one pointer per channel, packed sound a single one whose step covers
        // all channels. At offset 1000, 16-bit stereo starts 4000 bytes in when packed and 2000
        // bytes into each plane when planar. extended_data is used because data has room for only
        // eight planes.
        in[ch] = frame_->extended_data[ch] +
                 static_cast<std::ptrdiff_t>(pendingOffset_) * bytes * (planar ? 1 : channels);
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(room) * device_.channels);
    auto* dest = reinterpret_cast<std::uint8_t*>(samples.data());
    const int made = swr_convert(swr_.get(), &dest, room, in, static_cast<int>(inFrames));
    if (made < 0) {
        return false;
    }
    pendingOffset_ += static_cast<int>(inFrames);
    packetOutput_ += static_cast<std::uint64_t>(made);
    samples.resize(static_cast<std::size_t>(made) * device_.channels);
    out.Push(std::move(samples));
    return true;
}

bool AudioDecoder::Flush(SoundtrackSource& out) {
    // No frame was ever accepted, so there is no resampler holding a tail.
    if (!swr_) {
        return true;
    }
    const int room = swr_get_out_samples(swr_.get(), 0);
    if (room <= 0) {
        return room == 0;
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(room) * device_.channels);
    auto* dest = reinterpret_cast<std::uint8_t*>(samples.data());
    // Null input tells the resampler to give out the samples it still holds back. This tail is
    // pushed whole, without regard to untilFrames.
    const int made = swr_convert(swr_.get(), &dest, room, nullptr, 0);
    if (made < 0) {
        return false;
    }
    samples.resize(static_cast<std::size_t>(made) * device_.channels);
    out.Push(std::move(samples));
    return true;
}

AudioDecoder::Pumped AudioDecoder::Pump(SoundtrackSource& out, std::uint64_t untilFrames) {
    // Each step converts a slice, pushes silence or receives a frame; the bound only keeps
    // a decoder that answers nonsense from looping for ever.
    for (int step = 0; step < 1'000'000; ++step) {
        if (out.FramesPushed() >= untilFrames) {
            return Pumped::kFull;
        }
        // Silence goes out before the pending frame, because Take queued it to stand in front of
        // that frame's sound.
        if (silence_ > 0) {
            const std::uint64_t frames =
                std::min<std::uint64_t>({silence_, untilFrames - out.FramesPushed(),
                                         static_cast<std::uint64_t>(kSliceFrames)});
            // The vector's elements start at zero, which is silence in signed 16-bit sound.
            out.Push(
                std::vector<std::int16_t>(static_cast<std::size_t>(frames) * device_.channels));
            silence_ -= frames;
            continue;
        }
        if (pending_) {
            if (!ConvertSlice(out, untilFrames)) {
                return Pumped::kFailed;
            }
            continue;
        }
        // Reached only when no silence or pending frame is left, so frame_ can be overwritten
        // without losing sound.
        const int r = avcodec_receive_frame(codec_.get(), frame_.get());
        if (r == AVERROR(EAGAIN)) {
            return Pumped::kNeedsPacket;
        }
        if (r == AVERROR_EOF) {
            return Flush(out) ? Pumped::kEnded : Pumped::kFailed;
        }
        if (r == AVERROR(ENOMEM)) {
            return Pumped::kFailed;
        }
        // A decoding error and a frame that Take refuses are handled alike: the frame is dropped
        // and the loop asks for the next, until Rejected gives up.
        if (r < 0 || !Take(out)) {
            av_frame_unref(frame_.get());
            if (!Rejected()) {
                return Pumped::kFailed;
            }
        }
    }
    return Pumped::kFailed;
}

}  // namespace platform::amstream
