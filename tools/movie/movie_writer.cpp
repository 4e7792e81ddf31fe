/*
 * Generates an AVI from drawn frames and a computed sine tone, using libavcodec to encode and
 * libavformat to write the file. WriteMovie validates the options and passes them with the parsed
 * frame rate to a Writer, which opens the tracks, feeds them in time order and finishes the file.
 * Both tracks go through the same Encode step, which converts packet times to the stream's time
 * base. Order matters: encoders open before the header is written, and they are drained before the
 * trailer. Errors travel up as strings, with an empty one meaning success.
 */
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
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace kel::movie {
namespace {

constexpr int kMaxSide = 8192;  // larger than any player accepts, for oversized test movies

// The libav free functions take the address of a pointer and null it. Here that is the deleter's
// own copy, which is enough because unique_ptr drops its pointer anyway.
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
// avformat_free_context does not close the file, so the file is closed first. `pb` is still null
// when setup failed before avio_open.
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

// Both codecs work on blocks of 4 by 4 pixels.
bool NeedsMultipleOf4(const std::string& codec) {
    return codec == "cinepak" || codec == "msvideo1";
}

// One encoder with the stream it feeds and the frame it reuses for its input. `stream` belongs to
// the output context and must not be freed here. A null `codec` means the movie does not have this
// track, which is how WriteAll recognises a silent movie.
struct Track {
    CodecPtr codec;
    AVStream* stream = nullptr;
    FramePtr frame;
};

// Writes one movie and is then spent, since Run releases the output context. It keeps references
// to the path and the options, so both must outlive it.
class Writer {
  public:
    Writer(const std::string& path, const MovieOptions& options, AVRational rate)
        : path_(path), options_(options), rate_(rate) {}

    std::string Run() {
        std::string error = Open();
        if (error.empty()) {
            error = WriteAll();
        }
        // Noted before the reset, which clears out_. The reset closes the file, and this has to
        // precede the removal because some systems refuse to delete an open file. If the file was
        // never opened, whatever stands at the path is left alone.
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
        // The format is named outright, so the file is an AVI whatever extension the path has.
        int err = avformat_alloc_output_context2(&raw, nullptr, "avi", path_.c_str());
        if (err < 0) {
            return AvError("AVI muxer", err);
        }
        out_.reset(raw);
        std::string error = OpenVideo();
        if (error.empty() && options_.audioCodec != "none") {
            error = OpenAudio();
        }
        if (!error.empty()) {
            return error;
        }
        // Opening the file truncates it, so this waits until both encoders are set up; a wrong
        // codec name leaves an existing file untouched. The header comes last because it is built
        // from the stream parameters that FinishTrack fills in.
        if ((err = avio_open(&out_->pb, path_.c_str(), AVIO_FLAG_WRITE)) < 0) {
            return AvError(path_.c_str(), err);
        }
        if ((err = avformat_write_header(out_.get(), nullptr)) < 0) {
            return AvError("writing the header", err);
        }
        return {};
    }

    std::string AddTrack(Track& t, const AVCodec* codec) {
        // The query gives 1 for a codec the container can hold and a negative value when it cannot
        // tell; both that and 0 are refused.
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

    // Second half of the setup that AddTrack begins. The caller fills in the codec context between
    // the two, because size, format, time base and flags have to be set before avcodec_open2.
    std::string FinishTrack(Track& t, const char* what, AVDictionary** options = nullptr) {
        int err = avcodec_open2(t.codec.get(), nullptr, options);
        if (err < 0) {
            return AvError(what, err);
        }
        // Copied after opening, since the encoder may add extradata and block sizes while it
        // opens.
        if ((err = avcodec_parameters_from_context(t.stream->codecpar, t.codec.get())) < 0) {
            return AvError(what, err);
        }
        // A request to the muxer, which may settle on another time base when the header is
        // written. Encode therefore rescales each packet.
        t.stream->time_base = t.codec->time_base;
        return {};
    }

    std::string OpenVideo() {
        const AVCodec* codec = avcodec_find_encoder_by_name(options_.videoCodec.c_str());
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
            return "no video encoder named " + options_.videoCodec;
        }
        if (std::string e = AddTrack(video_, codec); !e.empty()) {
            return e;
        }
        AVCodecContext* c = video_.codec.get();
        c->width = options_.width;
        c->height = options_.height;
        // One tick is one frame period, so a frame's pts is a plain count: 30000/1001 gives a tick
        // of 1001/30000 seconds.
        c->time_base = av_inv_q(rate_);
        c->framerate = rate_;
        // A fixed quality keeps the blocks sharp for encoders that take one.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * 2;
        if (!options_.pixelFormat.empty()) {
            c->pix_fmt = av_get_pix_fmt(options_.pixelFormat.c_str());
            if (c->pix_fmt == AV_PIX_FMT_NONE) {
                return "no pixel format named " + options_.pixelFormat;
            }
        } else if (codec->pix_fmts) {
            // Picks the format that loses least coming from RGB24; the 0 says that the source has
            // no alpha.
            c->pix_fmt =
                avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_RGB24, 0, nullptr);
        } else {
            c->pix_fmt = AV_PIX_FMT_BGR24;  // uncompressed AVI frames
        }
        AVDictionary* options = nullptr;
        for (const auto& [name, value] : options_.videoOptions) {
            av_dict_set(&options, name.c_str(), value.c_str(), 0);
        }
        // av_dict_set replaces an existing key, so these values win over entries of the same name
        // in videoOptions.
        if (options_.videoCodec == "cinepak") {
            // The codebook search dominates the encoder's time; one pass is sharp enough.
            av_dict_set(&options, "max_extra_cb_iterations", "0", 0);
            av_dict_set(&options, "max_strips", "1", 0);
        }
        std::string error = FinishTrack(video_, "video encoder", &options);
        // avcodec_open2 leaves the entries it did not use in the dictionary, so it is freed here
        // before the error is looked at.
        av_dict_free(&options);
        if (!error.empty()) {
            return error;
        }
        AVFrame* f = video_.frame.get();
        f->format = c->pix_fmt;
        f->width = c->width;
        f->height = c->height;
        // Needs the format and size set above; the 0 lets the library choose the alignment.
        if (av_frame_get_buffer(f, 0) < 0) {
            return "out of memory";
        }
        // libswscale reads its source in whole vector words and may run past the last
        // pixel; the padding keeps that read inside the buffer.
        rgb_.resize(static_cast<std::size_t>(options_.width) * options_.height * 3 +
                    AV_INPUT_BUFFER_PADDING_SIZE);
        // Source and target have the same size, so this converts the pixel format without
        // resizing.
        sws_.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_RGB24, c->width, c->height,
                                  c->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr));
        if (!sws_) {
            return std::string("no conversion to ") + av_get_pix_fmt_name(c->pix_fmt);
        }
        return {};
    }

    std::string OpenAudio() {
        const AVCodec* codec = avcodec_find_encoder_by_name(options_.audioCodec.c_str());
        if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) {
            return "no audio encoder named " + options_.audioCodec;
        }
        if (std::string e = AddTrack(audio_, codec); !e.empty()) {
            return e;
        }
        AVCodecContext* c = audio_.codec.get();
        c->sample_rate = options_.sampleRate;
        av_channel_layout_default(&c->ch_layout, options_.channels);
        c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        // One tick is one sample, so an audio pts is a sample index.
        c->time_base = {1, options_.sampleRate};
        // Checked before the encoder opens, because StoreSample would write any other format as
        // float.
        if (!ToneWritable(c->sample_fmt)) {
            return std::string("no tone in sample format ") + av_get_sample_fmt_name(c->sample_fmt);
        }
        if (std::string e = FinishTrack(audio_, "audio encoder"); !e.empty()) {
            return e;
        }
        const bool variable = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
        // Valid only after FinishTrack, as the encoder sets frame_size when it opens. An encoder
        // with a fixed size must be fed exactly that many samples; PCM takes any number, and 1024
        // is used for it.
        blockFrames_ = (c->frame_size > 0 && !variable) ? c->frame_size : 1024;
        // A fixed-size encoder that does not declare support for a short last frame gets its last
        // block filled up with silence.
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

    // Planar formats are reduced to their packed twin first, so planar S16 passes as S16. The list
    // must match the cases of StoreSample, where float is the default.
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
        // Zero without a sound track. The test for videoFirst then stops at its first condition
        // and never touches the missing audio codec.
        const std::int64_t toneFrames = audio_.codec ? ToneFrames(options_) : 0;
        int nextFrame = 0;
        std::int64_t nextSample = 0;
        // At 15 frames a second, 22050 Hz and blocks of 1024, frame 1 is due at sample 1470. The
        // order is frame 0, the blocks at 0 and 1024, then frame 1, because the next block would
        // start at 2048. On a tie the video goes first.
        while (nextFrame < options_.frames || nextSample < toneFrames) {
            // Whichever track is behind in time goes next, so the file is interleaved.
            const bool videoFirst =
                nextSample >= toneFrames ||
                (nextFrame < options_.frames &&
                 av_compare_ts(FrameTime(options_, nextFrame), video_.codec->time_base, nextSample,
                               audio_.codec->time_base) <= 0);
            std::string error;
            if (videoFirst) {
                error = WriteVideoFrame(nextFrame++);
            } else {
                error = WriteAudioBlock(nextSample, toneFrames);
                // Steps by a whole block even when the last one is short, which takes nextSample
                // past the end and finishes the sound.
                nextSample += blockFrames_;
            }
            if (!error.empty()) {
                return error;
            }
        }
        // A null frame drains the encoder, which may still hold packets back. Both tracks have to
        // be drained before the trailer, as no packet can follow it.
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

    // Frame `n`'s time, in frame periods from the start.
    static std::int64_t FrameTime(const MovieOptions& options, int n) {
        // With holdAt 10 and holdFrames 5, frame 10 keeps time 10 and frame 11 moves to 16. The
        // held frame stays on through that gap, without being encoded again.
        return n + (options.holdAt >= 0 && n > options.holdAt ? options.holdFrames : 0);
    }

    std::string WriteVideoFrame(int n) {
        AVFrame* f = video_.frame.get();
        // The encoder may still hold a reference to the buffer from the previous frame. This gives
        // the frame a new buffer in that case, so that drawing does not alter a picture still
        // waiting to be encoded.
        if (av_frame_make_writable(f) < 0) {
            return "out of memory";
        }
        (options_.detailed ? DrawDetailedFrame : DrawFrame)(rgb_.data(), options_.width * 3,
                                                            options_.width, options_.height, n);
        const std::uint8_t* src[1] = {rgb_.data()};
        const int srcStride[1] = {options_.width * 3};
        sws_scale(sws_.get(), src, srcStride, 0, options_.height, f->data, f->linesize);
        f->pts = FrameTime(options_, n);
        return Encode(video_, f);
    }

    std::string WriteAudioBlock(std::int64_t first, std::int64_t total) {
        AVFrame* f = audio_.frame.get();
        if (av_frame_make_writable(f) < 0) {
            return "out of memory";
        }
        // The default movie has 110250 samples: 107 blocks of 1024 and a last one of 682.
        const int count = static_cast<int>(std::min<std::int64_t>(blockFrames_, total - first));
        f->nb_samples = padLastBlock_ ? blockFrames_ : count;
        const auto fmt = static_cast<AVSampleFormat>(f->format);
        const bool planar = av_sample_fmt_is_planar(fmt) != 0;
        const int bytes = av_get_bytes_per_sample(fmt);
        for (int i = 0; i < f->nb_samples; ++i) {
            for (int ch = 0; ch < options_.channels; ++ch) {
                const double v = i < count ? ToneValue(options_, first + i, ch) : 0.0;
                // Planar sound has one buffer for each channel, packed sound interleaves them in
                // one. In stereo S16, sample 3 of channel 1 lies at byte (3 * 2 + 1) * 2 = 14 of
                // the packed buffer.
                std::uint8_t* p = planar ? f->extended_data[ch] + i * bytes
                                         : f->data[0] + (i * options_.channels + ch) * bytes;
                StoreSample(p, av_get_packed_sample_fmt(fmt), v);
            }
        }
        f->pts = first;
        return Encode(audio_, f);
    }

    // Scales `v`, which must lie in -1 .. 1, to the sample type; beyond that the integer casts
    // would overflow. The tone's peak of 0.5 becomes 192 in U8, where 128 is silence, and 16384 in
    // S16. The wider types go through memcpy because `p` is a byte pointer with no promise of
    // alignment.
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

    // Sends one frame, then takes packets until the encoder wants more input (EAGAIN) or is
    // drained (EOF). One frame may yield no packet or several. After a null frame the track
    // accepts no further frames.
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
            // Takes over the packet's data and leaves the packet blank, so packet_ can be used
            // again without an unref. The muxer may hold packets back to order the two streams.
            if ((err = av_interleaved_write_frame(out_.get(), packet_.get())) < 0) {
                return AvError("writing", err);
            }
        }
    }

    const std::string& path_;
    const MovieOptions& options_;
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

// Returns the first rule broken and fills `rate` on the way. The order counts: the width is known
// to be in range before CodeBlockSize is asked about it.
std::string Validate(const MovieOptions& options, AVRational& rate) {
    if (av_parse_video_rate(&rate, options.frameRate.c_str()) < 0 || rate.num <= 0 ||
        rate.den <= 0 || av_q2d(rate) > 1000.0) {
        return "frame rate must be a positive number of at most 1000: " + options.frameRate;
    }
    if (options.width < kMinCodeWidth || options.height < 1 || options.width > kMaxSide ||
        options.height > kMaxSide) {
        return "size must be from " + std::to_string(kMinCodeWidth) + " to " +
               std::to_string(kMaxSide) + " pixels wide and at most as high";
    }
    if (options.height < 2 * CodeBlockSize(options.width)) {
        return "height must be at least " + std::to_string(2 * CodeBlockSize(options.width)) +
               " to hold the frame code";
    }
    if (NeedsMultipleOf4(options.videoCodec) &&
        (options.width % 4 != 0 || options.height % 4 != 0)) {
        return options.videoCodec + " needs a width and height that are multiples of 4";
    }
    // Frames are numbered from 0, so the largest count is one more than the largest number.
    if (options.frames < 1 || options.frames > kMaxFrameNumber + 1) {
        return "frame count must be from 1 to " + std::to_string(kMaxFrameNumber + 1);
    }
    // A hold exists just as a gap before the next frame's time, so the held frame needs a
    // successor: with 75 frames holdAt may be 0 to 73.
    if (options.holdFrames < 0 || options.holdFrames > 100000 ||
        (options.holdFrames > 0 && (options.holdAt < 0 || options.holdAt >= options.frames - 1))) {
        return "a hold of at most 100000 frame times needs a frame before the last to hold";
    }
    if (options.audioCodec != "none") {
        if (options.sampleRate < 1000 || options.sampleRate > 192000) {
            return "sample rate must be from 1000 to 192000";
        }
        if (options.channels < 1 || options.channels > 8) {
            return "channels must be from 1 to 8";
        }
        // Written as a negation so that NaN fails as well. The upper bound is the Nyquist limit,
        // 11025 Hz at the default sample rate, above which the tone would alias.
        if (!(options.toneHz > 0.0) || options.toneHz >= options.sampleRate / 2.0) {
            return "tone must lie between 0 and half the sample rate";
        }
        // A negative length passes, since it stands for the length of the video.
        if (options.audioSeconds > 3600.0) {
            return "sound may last at most an hour";
        }
    }
    return {};
}

}  // namespace

// The phase comes from the absolute sample index and not from a running state, so neighbouring
// blocks join without a jump. Channel 0 peaks at 0.5, channel 1 at 0.25.
double ToneValue(const MovieOptions& options, std::int64_t index, int channel) {
    const double phase = 2.0 * std::numbers::pi * options.toneHz * static_cast<double>(index) /
                         static_cast<double>(options.sampleRate);
    return 0.5 / (channel + 1) * std::sin(phase);
}

// Parses the frame rate itself, because callers outside WriteMovie may pass options that were not
// validated; a rate that does not parse gives 0.
std::int64_t ToneFrames(const MovieOptions& options) {
    double seconds = options.audioSeconds;
    if (seconds < 0.0) {
        AVRational rate{0, 1};
        if (av_parse_video_rate(&rate, options.frameRate.c_str()) < 0 || rate.num <= 0) {
            return 0;
        }
        // Held time counts as video time. av_rescale rounds to the nearest sample and avoids
        // overflow in the product: 75 frames at 15 give 110250 samples, at 30000/1001 they give
        // 55180.
        return av_rescale(options.frames + std::max(options.holdFrames, 0),
                          static_cast<std::int64_t>(options.sampleRate) * rate.den, rate.num);
    }
    return std::llround(seconds * options.sampleRate);
}

std::string WriteMovie(const std::string& path, const MovieOptions& options) {
    // The tool reports its own errors; libav's notes on conversions are noise here.
    if (av_log_get_level() > AV_LOG_ERROR) {
        // The level is global to the process and stays lowered after the call. A caller that
        // already asked for less output keeps its setting.
        av_log_set_level(AV_LOG_ERROR);
    }
    AVRational rate{0, 1};
    if (std::string error = Validate(options, rate); !error.empty()) {
        return error;
    }
    return Writer(path, options, rate).Run();
}

}  // namespace kel::movie
