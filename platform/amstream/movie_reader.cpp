#include "amstream/movie_reader.h"

#include <algorithm>

#include "amstream/amstream.h"

namespace platform::amstream {
namespace {

// A raw 4096 x 4096 frame at 32 bits.
constexpr int kMaxPacketBytes = 64 << 20;
constexpr int kMaxPacketsPerFrame = 4096;
constexpr std::size_t kMaxQueuedPackets = 256;
constexpr std::int64_t kMaxQueuedBytes = 64ll << 20;
// Room for a few of the largest packets and the sound read ahead with them.
constexpr std::int64_t kUpdateBudgetBytes = 256ll << 20;
// Further apart than this, two frames' times are taken as a broken time stamp.
constexpr std::int64_t kMaxFrameGapMicros = 10'000'000;
constexpr std::int64_t kDefaultFrameMicros = 66'667;

// The file ended before its header said it would.
constexpr HRESULT kFileCutOff = static_cast<HRESULT>(0x80070026);

std::int64_t ToMicros(std::int64_t value, AVRational timeBase) {
    return av_rescale_q(value, timeBase, {1, 1000000});
}

std::int64_t FrameMicrosOf(const AVStream* stream) {
    for (AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            const double fps = av_q2d(rate);
            if (fps >= 0.1 && fps <= 1000.0) {
                return static_cast<std::int64_t>(1e6 / fps + 0.5);
            }
        }
    }
    const std::int64_t tick = ToMicros(1, stream->time_base);
    return tick >= 1000 && tick <= kMaxFrameGapMicros ? tick : kDefaultFrameMicros;
}

}  // namespace

HRESULT MovieReader::Open(const std::string& path, std::optional<host::AudioFormat> sound,
                          std::unique_ptr<MovieReader>& out) {
    std::unique_ptr<MovieReader> reader(new MovieReader);
    if (!reader->frame_ || !reader->packet_) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = MovieFile::Open(path, reader->file_);
    if (FAILED(hr)) {
        return hr;
    }
    if (FAILED(hr = reader->OpenVideo())) {
        return hr;
    }
    if (sound) {
        reader->OpenSound(*sound);
    }
    out = std::move(reader);
    return S_OK;
}

HRESULT MovieReader::OpenVideo() {
    AVFormatContext* format = file_->Format();
    const AVCodec* codec = nullptr;
    videoIndex_ = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (videoIndex_ < 0 || !codec) {
        return VFW_E_UNSUPPORTED_STREAM;
    }
    const AVStream* stream = format->streams[videoIndex_];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxFrameSide ||
        par->height > kMaxFrameSide) {
        return VFW_E_UNSUPPORTED_STREAM;
    }
    video_.reset(avcodec_alloc_context3(codec));
    if (!video_ || avcodec_parameters_to_context(video_.get(), par) < 0) {
        return E_OUTOFMEMORY;
    }
    video_->thread_count = 1;
    video_->max_pixels = static_cast<std::int64_t>(kMaxFrameSide) * kMaxFrameSide;
    if (avcodec_open2(video_.get(), codec, nullptr) < 0) {
        return VFW_E_UNSUPPORTED_STREAM;
    }
    width_ = par->width;
    height_ = par->height;
    videoTimeBase_ = stream->time_base;
    frameMicros_ = FrameMicrosOf(stream);
    truncated_ = file_->Truncated();
    return S_OK;
}

void MovieReader::OpenSound(host::AudioFormat format) {
    AVFormatContext* file = file_->Format();
    soundIndex_ = av_find_best_stream(file, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    if (soundIndex_ < 0) {
        return;
    }
    sound_ = AudioDecoder::Open(file->streams[soundIndex_], format);
    if (!sound_) {
        soundIndex_ = -1;
        return;
    }
    soundtrack_ = std::make_unique<SoundtrackSource>(format.channels);
    soundRate_ = format.sampleRate;
}

std::int64_t MovieReader::DurationMicros() const {
    const AVStream* video = file_->Format()->streams[videoIndex_];
    if (video->duration != AV_NOPTS_VALUE && video->duration > 0) {
        return ToMicros(video->duration, video->time_base);
    }
    return video->nb_frames > 0 ? video->nb_frames * frameMicros_ : 0;
}

void MovieReader::BeginUpdate() {
    file_->SetBudget(kUpdateBudgetBytes);
}

HRESULT MovieReader::Fail(HRESULT hr) {
    error_ = hr;
    queued_.clear();
    queuedBytes_ = 0;
    if (soundtrack_) {
        soundtrack_->Finish();
    }
    return hr;
}

HRESULT MovieReader::NextFrame(DecodedFrame& out) {
    if (error_ != S_OK) {
        return error_;
    }
    int packetsRead = 0;
    // Each step receives, sends or reads; four per packet is more than any codec needs.
    for (int step = 0; step < 4 * kMaxPacketsPerFrame; ++step) {
        int r = avcodec_receive_frame(video_.get(), frame_.get());
        if (r == 0) {
            return Deliver(out);
        }
        if (r == AVERROR_EOF) {
            return truncated_ ? Fail(kFileCutOff) : MS_S_ENDOFSTREAM;
        }
        if (r != AVERROR(EAGAIN)) {
            return Fail(E_FAIL);
        }
        if (!queued_.empty()) {
            PacketPtr packet = std::move(queued_.front());
            queued_.pop_front();
            queuedBytes_ -= packet->size;
            if (avcodec_send_packet(video_.get(), packet.get()) < 0) {
                return Fail(E_FAIL);
            }
        } else if (fileEnded_) {
            if (decoderDrained_) {
                return Fail(E_FAIL);
            }
            decoderDrained_ = true;
            avcodec_send_packet(video_.get(), nullptr);
        } else if (++packetsRead > kMaxPacketsPerFrame) {
            return Fail(VFW_E_INVALID_FILE_FORMAT);
        } else if ((r = ReadPacket()) < 0 && r != AVERROR_EOF) {
            return Fail(truncated_ ? kFileCutOff : VFW_E_INVALID_FILE_FORMAT);
        }
    }
    return Fail(VFW_E_INVALID_FILE_FORMAT);
}

HRESULT MovieReader::Deliver(DecodedFrame& out) {
    const AVFrame* f = frame_.get();
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxFrameSide || f->height > kMaxFrameSide) {
        return Fail(VFW_E_UNSUPPORTED_STREAM);
    }
    std::int64_t due = lastDue_ + (delivered_ ? frameMicros_ : 0);
    if (f->best_effort_timestamp != AV_NOPTS_VALUE) {
        due = ToMicros(f->best_effort_timestamp, videoTimeBase_) - dueShift_;
    }
    if (delivered_) {
        if (due < lastDue_) {
            due = lastDue_;  // a time stamp that goes back: show it at once
        } else if (due - lastDue_ > kMaxFrameGapMicros) {
            // A broken time stamp: carry on one frame later, and keep the frames after it
            // in step with it.
            dueShift_ += due - lastDue_ - frameMicros_;
            due = lastDue_ + frameMicros_;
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

int MovieReader::ReadPacket() {
    AVPacket* p = packet_.get();
    const int r = file_->ReadPacket(p);
    if (r == AVERROR_EOF) {
        EndOfFile();
        return r;
    }
    if (r < 0) {
        return r;
    }
    if (p->size > kMaxPacketBytes) {
        av_packet_unref(p);
        return AVERROR_INVALIDDATA;
    }
    if (p->stream_index == videoIndex_) {
        if (p->flags & AV_PKT_FLAG_CORRUPT) {
            truncated_ = true;
        }
        // An empty chunk repeats the previous frame; the next frame's time covers it.
        if (p->size > 0) {
            PacketPtr copy(av_packet_alloc());
            if (!copy) {
                av_packet_unref(p);
                return AVERROR(ENOMEM);
            }
            av_packet_move_ref(copy.get(), p);
            queuedBytes_ += copy->size;
            queued_.push_back(std::move(copy));
        }
    } else if (p->stream_index == soundIndex_ && sound_) {
        if (!sound_->Decode(p, *soundtrack_)) {
            sound_.reset();
            soundtrack_->Finish();
        }
    }
    av_packet_unref(p);
    return 0;
}

void MovieReader::EndOfFile() {
    fileEnded_ = true;
    if (sound_) {
        sound_->Drain(*soundtrack_);
        sound_.reset();
    }
    if (soundtrack_) {
        soundtrack_->Finish();
    }
}

void MovieReader::ReadSoundAhead(std::int64_t untilMicros) {
    if (!soundtrack_ || error_ != S_OK || untilMicros <= 0) {
        return;
    }
    const auto wanted = static_cast<std::uint64_t>(av_rescale(untilMicros, soundRate_, 1000000));
    for (int i = 0;
         i < kMaxPacketsPerFrame && !fileEnded_ && sound_ && soundtrack_->FramesPushed() < wanted &&
         queued_.size() < kMaxQueuedPackets && queuedBytes_ < kMaxQueuedBytes;
         ++i) {
        const int r = ReadPacket();
        if (r < 0 && r != AVERROR_EOF) {
            Fail(truncated_ ? kFileCutOff : VFW_E_INVALID_FILE_FORMAT);
            return;
        }
    }
}

}  // namespace platform::amstream
