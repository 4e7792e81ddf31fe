#include "amstream/movie_reader.h"

#include <algorithm>
#include <new>

#include "amstream/amstream.h"

namespace platform::amstream {
namespace {

// A raw 4096 x 4096 frame at 32 bits.
constexpr int kMaxPacketBytes = 64 << 20;
// Far more than a second of the richest sound the decoder takes.
constexpr int kMaxSoundPacketBytes = 8 << 20;
constexpr int kMaxPacketsPerFrame = 4096;
constexpr std::size_t kMaxQueuedPackets = 256;
constexpr std::int64_t kMaxQueuedBytes = 32ll << 20;
// Sound packets met while looking for a frame wait here until their sound is due.
constexpr std::size_t kMaxQueuedSoundPackets = 1024;
constexpr std::int64_t kMaxQueuedSoundBytes = 16ll << 20;
// Sound made in one update, and sound held ahead of the listener in all.
constexpr std::int64_t kMaxSoundSecondsPerUpdate = 12;
constexpr std::int64_t kMaxSoundLeadSeconds = 20;
// All frame buffers of the decoders together: several frames of the largest picture.
constexpr std::int64_t kDecoderBudgetBytes = 96ll << 20;
// Room for a few of the largest packets and the sound read ahead with them.
constexpr std::int64_t kUpdateBudgetBytes = 256ll << 20;
constexpr std::int64_t kDefaultFrameMicros = 66'667;
// What a failed open costs the caller, so that retrying at once cannot spin.
constexpr std::uint64_t kFailedOpenPauseMicros = 100'000;

// The file ended before its header said it would.
constexpr HRESULT kFileCutOff = static_cast<HRESULT>(0x80070026);

std::int64_t FrameMicrosOf(const AVStream* stream) {
    for (AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            const double fps = av_q2d(rate);
            if (fps >= 0.1 && fps <= 1000.0) {
                return static_cast<std::int64_t>(1e6 / fps + 0.5);
            }
        }
    }
    const std::int64_t tick = CheckedMicros(1, stream->time_base).value_or(0);
    return tick >= 1000 && tick <= kMaxFrameGapMicros ? tick : kDefaultFrameMicros;
}

}  // namespace

HRESULT MovieReader::Open(const std::string& path, std::optional<host::AudioFormat> sound,
                          std::unique_ptr<MovieReader>& out) {
    HRESULT hr = E_OUTOFMEMORY;
    try {
        std::unique_ptr<MovieReader> reader(new MovieReader);
        reader->budget_ = DecoderBudget::Make(kDecoderBudgetBytes);
        reader->packets_ = std::make_shared<PacketQueue>(kMaxQueuedPackets, kMaxQueuedBytes);
        if (reader->budget_ && reader->packet_ &&
            SUCCEEDED(hr = MovieFile::Open(path, reader->file_)) &&
            SUCCEEDED(hr = reader->OpenVideo())) {
            if (sound) {
                reader->OpenSound(*sound);
            }
            out = std::move(reader);
            return S_OK;
        }
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    host::Current().SleepMicros(kFailedOpenPauseMicros);
    return hr;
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
    frameMicros_ = FrameMicrosOf(stream);
    if (const HRESULT hr =
            VideoDecoder::Open(stream, codec, budget_, packets_, frameMicros_, video_);
        FAILED(hr)) {
        return hr;
    }
    width_ = par->width;
    height_ = par->height;
    truncated_ = file_->Truncated();
    return S_OK;
}

void MovieReader::OpenSound(host::AudioFormat format) {
    AVFormatContext* file = file_->Format();
    soundIndex_ = av_find_best_stream(file, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    if (soundIndex_ < 0) {
        return;
    }
    sound_ = AudioDecoder::Open(file->streams[soundIndex_], format, *budget_);
    if (!sound_) {
        soundIndex_ = -1;
        return;
    }
    soundtrack_ = std::make_unique<SoundtrackSource>(format.channels);
    soundRate_ = format.sampleRate;
    soundCeiling_ = static_cast<std::uint64_t>(kMaxSoundSecondsPerUpdate * soundRate_);
}

std::int64_t MovieReader::DurationMicros() const {
    // Capped so that it can still be told in 100 ns units.
    constexpr std::int64_t kMaxDuration = kTimeMax / 10;
    const AVStream* video = file_->Format()->streams[videoIndex_];
    if (video->duration != AV_NOPTS_VALUE && video->duration > 0) {
        if (const auto micros = CheckedMicros(video->duration, video->time_base)) {
            return std::min(*micros, kMaxDuration);
        }
    }
    return video->nb_frames > 0
               ? std::min(SaturatingMul(video->nb_frames, frameMicros_), kMaxDuration)
               : 0;
}

void MovieReader::BeginUpdate() {
    file_->SetBudget(kUpdateBudgetBytes);
    if (soundtrack_) {
        soundCeiling_ = soundtrack_->FramesPushed() +
                        static_cast<std::uint64_t>(kMaxSoundSecondsPerUpdate * soundRate_);
    }
}

void MovieReader::Fail(HRESULT hr) {
    error_ = hr;
    packets_->EndWith(false, hr);
    EndSound();
}

void MovieReader::EndSound() {
    sound_.reset();
    soundQueued_.clear();
    soundQueuedBytes_ = 0;
    if (soundtrack_) {
        soundtrack_->Finish();
    }
}

void MovieReader::ReadPictureAhead(std::size_t count) {
    const std::uint64_t before = picturePackets_;
    try {
        for (int i = 0; i < kMaxPacketsPerFrame; ++i) {
            if (error_ != S_OK || fileEnded_ || packets_->Size() >= count || packets_->Full()) {
                return;
            }
            const int r = ReadPacket();
            if (r < 0 && r != AVERROR_EOF) {
                Fail(truncated_ ? kFileCutOff : VFW_E_INVALID_FILE_FORMAT);
                return;
            }
        }
        // As many packets as that and not one of the picture's among them: a broken file.
        if (picturePackets_ == before && !fileEnded_) {
            Fail(VFW_E_INVALID_FILE_FORMAT);
        }
    } catch (const std::bad_alloc&) {
        Fail(E_OUTOFMEMORY);
    }
}

int MovieReader::ReadPacket() {
    AVPacket* p = packet_.get();
    const int r = file_->ReadPacket(p);
    if (r == AVERROR_EOF) {
        fileEnded_ = true;
        packets_->EndWith(true, truncated_ ? kFileCutOff : MS_S_ENDOFSTREAM);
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
            packets_->Push(std::move(copy));
            ++picturePackets_;
        }
    } else if (p->stream_index == soundIndex_ && sound_) {
        QueueSound(p);
    }
    av_packet_unref(p);
    return 0;
}

void MovieReader::QueueSound(AVPacket* p) {
    PacketPtr copy(p->size <= kMaxSoundPacketBytes ? av_packet_alloc() : nullptr);
    if (!copy) {
        sound_->PassOver();
        return;
    }
    av_packet_move_ref(copy.get(), p);
    soundQueuedBytes_ += copy->size;
    soundQueued_.push_back(std::move(copy));
    if (soundQueued_.size() <= kMaxQueuedSoundPackets &&
        soundQueuedBytes_ <= kMaxQueuedSoundBytes) {
        return;
    }
    // Too much sound met while looking for a frame: it is decoded ahead as far as the
    // budgets let it, and what still does not fit is dropped.
    PumpSound(soundCeiling_);
    while (sound_ && (soundQueued_.size() > kMaxQueuedSoundPackets ||
                      soundQueuedBytes_ > kMaxQueuedSoundBytes)) {
        soundQueuedBytes_ -= soundQueued_.front()->size;
        soundQueued_.pop_front();
        sound_->PassOver();
    }
}

std::uint64_t MovieReader::SoundLimit(std::uint64_t wantedFrames) const {
    const std::uint64_t lead = soundtrack_->TimelineFrames() +
                               static_cast<std::uint64_t>(kMaxSoundLeadSeconds * soundRate_);
    return std::min({wantedFrames, soundCeiling_, lead});
}

void MovieReader::PumpSound(std::uint64_t untilFrames) {
    if (!sound_) {
        return;
    }
    untilFrames = SoundLimit(untilFrames);
    // Each pass sends a packet or ends: bounded by the packets held back and one drain.
    for (std::size_t pass = 0; pass <= kMaxQueuedSoundPackets + 2 && sound_; ++pass) {
        switch (sound_->Pump(*soundtrack_, untilFrames)) {
            case AudioDecoder::Pumped::kFull:
                return;
            case AudioDecoder::Pumped::kEnded:
            case AudioDecoder::Pumped::kFailed:
                EndSound();
                return;
            case AudioDecoder::Pumped::kNeedsPacket:
                break;
        }
        if (!soundQueued_.empty()) {
            PacketPtr packet = std::move(soundQueued_.front());
            soundQueued_.pop_front();
            soundQueuedBytes_ -= packet->size;
            if (!sound_->Send(packet.get())) {
                EndSound();
            }
        } else if (fileEnded_ && !soundDrained_) {
            soundDrained_ = true;
            if (!sound_->Send(nullptr)) {
                EndSound();
            }
        } else {
            return;
        }
    }
}

void MovieReader::ReadSoundAhead(std::int64_t untilMicros) {
    if (!soundtrack_ || error_ != S_OK || untilMicros <= 0) {
        return;
    }
    const auto wanted = static_cast<std::uint64_t>(av_rescale(untilMicros, soundRate_, 1000000));
    try {
        for (int i = 0; i < kMaxPacketsPerFrame; ++i) {
            PumpSound(wanted);
            if (!sound_ || soundtrack_->FramesPushed() >= SoundLimit(wanted) || fileEnded_ ||
                packets_->Full()) {
                return;
            }
            const int r = ReadPacket();
            if (r < 0 && r != AVERROR_EOF) {
                Fail(truncated_ ? kFileCutOff : VFW_E_INVALID_FILE_FORMAT);
                return;
            }
        }
    } catch (const std::bad_alloc&) {
        Fail(E_OUTOFMEMORY);
    }
}

}  // namespace platform::amstream
