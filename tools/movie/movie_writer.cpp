#include "movie/movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "movie/frame_code.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/parseutils.h>
#include <libswscale/swscale.h>
}

namespace kel::movie {
namespace {

constexpr int kMaxSide = 8192;  // larger than any player accepts, for oversized test movies

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct OutputFree {
    void operator()(AVFormatContext* f) const {
        if (f->pb) {
            avio_closep(&f->pb);
        }
        avformat_free_context(f);
    }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;

std::string AvError(const char* what, int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return std::string(what) + ": " + text;
}

bool NeedsMultipleOf4(const std::string& codec) {
    return codec == "cinepak" || codec == "msvideo1";
}

struct Track {
    CodecPtr codec;
    AVStream* stream = nullptr;
    FramePtr frame;
};

class Writer {
  public:
    Writer(const std::string& path, const MovieSpec& spec, AVRational rate)
        : path_(path), spec_(spec), rate_(rate) {}

    std::string Run() {
        std::string error = Open();
        if (error.empty()) {
            error = WriteAll();
        }
        const bool opened = out_ && out_->pb;
        out_.reset();
        if (!error.empty() && opened) {
            std::remove(path_.c_str());
        }
        return error;
    }

  private:
    std::string Open() {
        AVFormatContext* raw = nullptr;
        int err = avformat_alloc_output_context2(&raw, nullptr, "avi", path_.c_str());
        if (err < 0) {
            return AvError("AVI muxer", err);
        }
        out_.reset(raw);
        std::string error = OpenVideo();
        if (error.empty() && spec_.audioCodec != "none") {
            error = OpenAudio();
        }
        if (!error.empty()) {
            return error;
        }
        if ((err = avio_open(&out_->pb, path_.c_str(), AVIO_FLAG_WRITE)) < 0) {
            return AvError(path_.c_str(), err);
        }
        if ((err = avformat_write_header(out_.get(), nullptr)) < 0) {
            return AvError("writing the header", err);
        }
        return {};
    }

    std::string AddTrack(Track& t, const AVCodec* codec) {
        if (avformat_query_codec(out_->oformat, codec->id, FF_COMPLIANCE_NORMAL) != 1) {
            return std::string("AVI cannot hold ") + codec->name;
        }
        t.codec.reset(avcodec_alloc_context3(codec));
        t.frame.reset(av_frame_alloc());
        t.stream = avformat_new_stream(out_.get(), nullptr);
        if (!t.codec || !t.frame || !t.stream) {
            return "out of memory";
        }
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) {
            t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        return {};
    }

    std::string FinishTrack(Track& t, const char* what, AVDictionary** options = nullptr) {
        int err = avcodec_open2(t.codec.get(), nullptr, options);
        if (err < 0) {
            return AvError(what, err);
        }
        if ((err = avcodec_parameters_from_context(t.stream->codecpar, t.codec.get())) < 0) {
            return AvError(what, err);
        }
        t.stream->time_base = t.codec->time_base;
        return {};
    }

    std::string OpenVideo() {
        const AVCodec* codec = avcodec_find_encoder_by_name(spec_.videoCodec.c_str());
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
            return "no video encoder named " + spec_.videoCodec;
        }
        if (std::string e = AddTrack(video_, codec); !e.empty()) {
            return e;
        }
        AVCodecContext* c = video_.codec.get();
        c->width = spec_.width;
        c->height = spec_.height;
        c->time_base = av_inv_q(rate_);
        c->framerate = rate_;
        // A fixed quality keeps the blocks sharp for encoders that take one.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 2;
        if (codec->pix_fmts) {
            c->pix_fmt =
                avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_RGB24, 0, nullptr);
        } else {
            c->pix_fmt = AV_PIX_FMT_BGR24;  // uncompressed AVI frames
        }
        AVDictionary* options = nullptr;
        if (spec_.videoCodec == "cinepak") {
            // The codebook search dominates the encoder's time; one pass is sharp enough.
            av_dict_set(&options, "max_extra_cb_iterations", "0", 0);
            av_dict_set(&options, "max_strips", "1", 0);
        }
        std::string error = FinishTrack(video_, "video encoder", &options);
        av_dict_free(&options);
        if (!error.empty()) {
            return error;
        }
        AVFrame* f = video_.frame.get();
        f->format = c->pix_fmt;
        f->width = c->width;
        f->height = c->height;
        if (av_frame_get_buffer(f, 0) < 0) {
            return "out of memory";
        }
        rgb_.resize(static_cast<std::size_t>(spec_.width) * spec_.height * 3);
        sws_.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height,
                                  c->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr));
        if (!sws_) {
            return std::string("no conversion to ") + av_get_pix_fmt_name(c->pix_fmt);
        }
        return {};
    }

    std::string OpenAudio() {
        const AVCodec* codec = avcodec_find_encoder_by_name(spec_.audioCodec.c_str());
        if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) {
            return "no audio encoder named " + spec_.audioCodec;
        }
        if (std::string e = AddTrack(audio_, codec); !e.empty()) {
            return e;
        }
        AVCodecContext* c = audio_.codec.get();
        c->sample_rate = spec_.sampleRate;
        av_channel_layout_default(&c->ch_layout, spec_.channels);
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        c->time_base = {1, spec_.sampleRate};
        if (!ToneWritable(c->sample_fmt)) {
            return std::string("no tone in sample format ") + av_get_sample_fmt_name(c->sample_fmt);
        }
        if (std::string e = FinishTrack(audio_, "audio encoder"); !e.empty()) {
            return e;
        }
        const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
        blockFrames_ = (c->frame_size > 0 && !variable) ? c->frame_size : 1024;
        padLastBlock_ = c->frame_size > 0 && !variable &&
                        (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) == 0;
        AVFrame* f = audio_.frame.get();
        f->format = c->sample_fmt;
        f->nb_samples = blockFrames_;
        f->sample_rate = c->sample_rate;
        if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 ||
            av_frame_get_buffer(f, 0) < 0) {
            return "out of memory";
        }
        return {};
    }

    static bool ToneWritable(AVSampleFormat fmt) {
        switch (av_get_packed_sample_fmt(fmt)) {
            case AV_SAMPLE_FMT_U8:
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S32:
            case AV_SAMPLE_FMT_FLT:
                return true;
            default:
                return false;
        }
    }

    std::string WriteAll() {
        const std::int64_t toneFrames = audio_.codec ? ToneFrames(spec_) : 0;
        int nextFrame = 0;
        std::int64_t nextSample = 0;
        while (nextFrame < spec_.frames || nextSample < toneFrames) {
            // Whichever track is behind in time goes next, so the file is interleaved.
            const bool videoFirst = nextSample >= toneFrames ||
                                    (nextFrame < spec_.frames &&
                                     av_compare_ts(nextFrame, video_.codec->time_base, nextSample,
                                                   audio_.codec->time_base) <= 0);
            std::string error;
            if (videoFirst) {
                error = WriteVideoFrame(nextFrame++);
            } else {
                error = WriteAudioBlock(nextSample, toneFrames);
                nextSample += blockFrames_;
            }
            if (!error.empty()) {
                return error;
            }
        }
        std::string error = Encode(video_, nullptr);
        if (error.empty() && audio_.codec) {
            error = Encode(audio_, nullptr);
        }
        if (!error.empty()) {
            return error;
        }
        const int err = av_write_trailer(out_.get());
        return err < 0 ? AvError("writing the index", err) : std::string();
    }

    std::string WriteVideoFrame(int n) {
        AVFrame* f = video_.frame.get();
        if (av_frame_make_writable(f) < 0) {
            return "out of memory";
        }
        DrawFrame(rgb_.data(), spec_.width * 3, spec_.width, spec_.height, n);
        const std::uint8_t* src[1] = {rgb_.data()};
        const int srcStride[1] = {spec_.width * 3};
        sws_scale(sws_.get(), src, srcStride, 0, spec_.height, f->data, f->linesize);
        f->pts = n;
        return Encode(video_, f);
    }

    std::string WriteAudioBlock(std::int64_t first, std::int64_t total) {
        AVFrame* f = audio_.frame.get();
        if (av_frame_make_writable(f) < 0) {
            return "out of memory";
        }
        const int count = static_cast<int>(std::min<std::int64_t>(blockFrames_, total - first));
        f->nb_samples = padLastBlock_ ? blockFrames_ : count;
        const auto fmt = static_cast<AVSampleFormat>(f->format);
        const bool planar = av_sample_fmt_is_planar(fmt) != 0;
        const int bytes = av_get_bytes_per_sample(fmt);
        for (int i = 0; i < f->nb_samples; ++i) {
            for (int ch = 0; ch < spec_.channels; ++ch) {
                const double v = i < count ? ToneValue(spec_, first + i, ch) : 0.0;
                std::uint8_t* p = planar ? f->extended_data[ch] + i * bytes
                                         : f->data[0] + (i * spec_.channels + ch) * bytes;
                StoreSample(p, av_get_packed_sample_fmt(fmt), v);
            }
        }
        f->pts = first;
        return Encode(audio_, f);
    }

    static void StoreSample(std::uint8_t* p, AVSampleFormat fmt, double v) {
        switch (fmt) {
            case AV_SAMPLE_FMT_U8:
                *p = static_cast<std::uint8_t>(std::lrint(v * 127.0) + 128);
                break;
            case AV_SAMPLE_FMT_S16: {
                const auto s = static_cast<std::int16_t>(std::lrint(v * 32767.0));
                std::memcpy(p, &s, sizeof s);
                break;
            }
            case AV_SAMPLE_FMT_S32: {
                const auto s = static_cast<std::int32_t>(std::lrint(v * 2147483647.0));
                std::memcpy(p, &s, sizeof s);
                break;
            }
            default: {
                const auto s = static_cast<float>(v);
                std::memcpy(p, &s, sizeof s);
                break;
            }
        }
    }

    std::string Encode(Track& t, AVFrame* frame) {
        int err = avcodec_send_frame(t.codec.get(), frame);
        if (err < 0) {
            return AvError("encoding", err);
        }
        for (;;) {
            err = avcodec_receive_packet(t.codec.get(), packet_.get());
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) {
                return {};
            }
            if (err < 0) {
                return AvError("encoding", err);
            }
            av_packet_rescale_ts(packet_.get(), t.codec->time_base, t.stream->time_base);
            packet_->stream_index = t.stream->index;
            if ((err = av_interleaved_write_frame(out_.get(), packet_.get())) < 0) {
                return AvError("writing", err);
            }
        }
    }

    const std::string& path_;
    const MovieSpec& spec_;
    AVRational rate_;
    OutputPtr out_;
    Track video_;
    Track audio_;
    SwsPtr sws_;
    PacketPtr packet_{av_packet_alloc()};
    std::vector<std::uint8_t> rgb_;
    int blockFrames_ = 1024;
    bool padLastBlock_ = false;
};

std::string Validate(const MovieSpec& spec, AVRational& rate) {
    if (av_parse_video_rate(&rate, spec.frameRate.c_str()) < 0 || rate.num <= 0 || rate.den <= 0 ||
        av_q2d(rate) > 1000.0) {
        return "frame rate must be a positive number of at most 1000: " + spec.frameRate;
    }
    if (spec.width < kMinCodeWidth || spec.height < 1 || spec.width > kMaxSide ||
        spec.height > kMaxSide) {
        return "size must be from " + std::to_string(kMinCodeWidth) + " to " +
               std::to_string(kMaxSide) + " pixels wide and at most as high";
    }
    if (spec.height < 2 * CodeBlockSize(spec.width)) {
        return "height must be at least " + std::to_string(2 * CodeBlockSize(spec.width)) +
               " to hold the frame code";
    }
    if (NeedsMultipleOf4(spec.videoCodec) && (spec.width % 4 != 0 || spec.height % 4 != 0)) {
        return spec.videoCodec + " needs a width and height that are multiples of 4";
    }
    if (spec.frames < 1 || spec.frames > kMaxFrameNumber + 1) {
        return "frame count must be from 1 to " + std::to_string(kMaxFrameNumber + 1);
    }
    if (spec.audioCodec != "none") {
        if (spec.sampleRate < 1000 || spec.sampleRate > 192000) {
            return "sample rate must be from 1000 to 192000";
        }
        if (spec.channels < 1 || spec.channels > 8) {
            return "channels must be from 1 to 8";
        }
        if (!(spec.toneHz > 0.0) || spec.toneHz >= spec.sampleRate / 2.0) {
            return "tone must lie between 0 and half the sample rate";
        }
        if (spec.audioSeconds > 3600.0) {
            return "sound may last at most an hour";
        }
    }
    return {};
}

}  // namespace

double ToneValue(const MovieSpec& spec, std::int64_t index, int channel) {
    const double phase = 2.0 * std::numbers::pi * spec.toneHz * static_cast<double>(index) /
                         static_cast<double>(spec.sampleRate);
    return 0.5 / (channel + 1) * std::sin(phase);
}

std::int64_t ToneFrames(const MovieSpec& spec) {
    double seconds = spec.audioSeconds;
    if (seconds < 0.0) {
        AVRational rate{0, 1};
        if (av_parse_video_rate(&rate, spec.frameRate.c_str()) < 0 || rate.num <= 0) {
            return 0;
        }
        return av_rescale(spec.frames, static_cast<std::int64_t>(spec.sampleRate) * rate.den,
                          rate.num);
    }
    return std::llround(seconds * spec.sampleRate);
}

std::string WriteMovie(const std::string& path, const MovieSpec& spec) {
    // The tool reports its own errors; libav's notes on conversions are noise here.
    if (av_log_get_level() > AV_LOG_ERROR) {
        av_log_set_level(AV_LOG_ERROR);
    }
    AVRational rate{0, 1};
    if (std::string error = Validate(spec, rate); !error.empty()) {
        return error;
    }
    return Writer(path, spec, rate).Run();
}

}  // namespace kel::movie
