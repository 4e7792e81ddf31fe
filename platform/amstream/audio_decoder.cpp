#include "amstream/audio_decoder.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace platform::amstream {
namespace {

constexpr int kMaxInputRate = 768000;
constexpr int kMaxInputChannels = 64;
// A soundtrack that starts late is preceded by silence, but not by more than this.
constexpr std::int64_t kMaxLeadingSilenceSeconds = 10;

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const AVStream* stream, host::AudioFormat device) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec || device.sampleRate <= 0 || device.channels <= 0) {
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> d(new AudioDecoder);
    d->codec_.reset(avcodec_alloc_context3(codec));
    if (!d->codec_ || !d->frame_ ||
        avcodec_parameters_to_context(d->codec_.get(), stream->codecpar) < 0) {
        return nullptr;
    }
    d->codec_->thread_count = 1;
    if (avcodec_open2(d->codec_.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    d->timeBase_ = stream->time_base;
    d->device_ = device;
    return d;
}

bool AudioDecoder::Decode(const AVPacket* packet, SoundtrackSource& out) {
    if (failed_) {
        return false;
    }
    if (avcodec_send_packet(codec_.get(), packet) < 0 || !ReceiveAll(out)) {
        failed_ = true;
    }
    return !failed_;
}

void AudioDecoder::Drain(SoundtrackSource& out) {
    if (failed_) {
        return;
    }
    if (avcodec_send_packet(codec_.get(), nullptr) < 0 || !ReceiveAll(out)) {
        failed_ = true;
        return;
    }
    Convert(nullptr, out);
}

bool AudioDecoder::ReceiveAll(SoundtrackSource& out) {
    for (;;) {
        const int r = avcodec_receive_frame(codec_.get(), frame_.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            return false;
        }
        const bool ok = Convert(frame_.get(), out);
        av_frame_unref(frame_.get());
        if (!ok) {
            return false;
        }
    }
}

bool AudioDecoder::Configure(const AVFrame* frame, SoundtrackSource& out) {
    if (frame->sample_rate <= 0 || frame->sample_rate > kMaxInputRate ||
        frame->ch_layout.nb_channels <= 0 || frame->ch_layout.nb_channels > kMaxInputChannels) {
        return false;
    }
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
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
    if (r < 0 || swr_init(swr_.get()) < 0) {
        return false;
    }
    const std::int64_t pts = frame->best_effort_timestamp;
    if (pts != AV_NOPTS_VALUE && pts > 0) {
        const std::int64_t frames = std::min(av_rescale_q(pts, timeBase_, {1, device_.sampleRate}),
                                             kMaxLeadingSilenceSeconds * device_.sampleRate);
        out.Push(std::vector<std::int16_t>(static_cast<std::size_t>(frames) * device_.channels));
    }
    return true;
}

bool AudioDecoder::Convert(const AVFrame* frame, SoundtrackSource& out) {
    if (frame) {
        if (!swr_) {
            if (!Configure(frame, out)) {
                return false;
            }
        } else if (frame->format != inFormat_ || frame->sample_rate != inRate_ ||
                   frame->ch_layout.nb_channels != inLayout_.nb_channels) {
            return false;
        }
    } else if (!swr_) {
        return true;
    }
    const int inFrames = frame ? frame->nb_samples : 0;
    const int room = swr_get_out_samples(swr_.get(), inFrames);
    if (room < 0) {
        return false;
    }
    if (room == 0) {
        return true;
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(room) * device_.channels);
    auto* dest = reinterpret_cast<std::uint8_t*>(samples.data());
    const int made = swr_convert(
        swr_.get(), &dest, room,
        frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inFrames);
    if (made < 0) {
        return false;
    }
    samples.resize(static_cast<std::size_t>(made) * device_.channels);
    out.Push(std::move(samples));
    return true;
}

}  // namespace platform::amstream
