// Inside the streaming service, not part of the platform's outward face.
// Reads a movie: demultiplexes the AVI file, decodes the video stream frame by frame and
// feeds the sound stream (when asked for) into a soundtrack for the audio device. Every
// loop is bounded: a packet's size, the packets read while looking for one frame, the video
// packets held back while reading sound ahead, and the bytes read per update are capped, so
// a broken file ends in a failure result rather than a hang.
//
// Everything else the file controls is bounded too: the decoders' memory (a stream that
// needs more is refused), the sound packets held back while looking for a frame, and the
// sound made ahead of the listener, per update and in all. Sound is decoded only as far as
// it is asked for. A packet a decoder rejects is passed over; a long run of them in a row
// ends the picture (a failure) or the soundtrack (the picture plays on).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "amstream/audio_decoder.h"
#include "amstream/av_handles.h"
#include "amstream/decoder_budget.h"
#include "amstream/movie_file.h"
#include "amstream/soundtrack_source.h"
#include "amstream/time_math.h"
#include "host/host.h"
#include "win32/types.h"

namespace platform::amstream {

// Frames larger than this on either side are refused.
constexpr int kMaxFrameSide = 4096;

struct DecodedFrame {
    const AVFrame* frame = nullptr;  // valid until the next NextFrame
    std::int64_t dueMicros = 0;      // when it is to be shown, in stream time
};

class MovieReader {
  public:
    // Opens `path`; with `sound`, also the movie's sound stream resampled to that format (a
    // movie without one, or with one that cannot be decoded, plays silently). A failure
    // costs a short pause on the host's clock, so that a caller that retries at once does
    // not spin.
    static HRESULT Open(const std::string& path, std::optional<host::AudioFormat> sound,
                        std::unique_ptr<MovieReader>& out);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::int64_t FrameMicros() const { return frameMicros_; }
    std::int64_t DurationMicros() const;
    // The soundtrack, null when the movie plays silently.
    SoundtrackSource* Soundtrack() const { return soundtrack_.get(); }
    int SoundRate() const { return soundRate_; }

    // Starts the byte budget of one update.
    void BeginUpdate();
    // S_OK and the next frame; MS_S_ENDOFSTREAM after the last; a failure for a broken or
    // truncated file, and the same failure from then on.
    HRESULT NextFrame(DecodedFrame& out);
    // Reads on until the soundtrack holds sound up to `untilMicros` of stream time, the file
    // ends, or too many video packets would pile up.
    void ReadSoundAhead(std::int64_t untilMicros);
    // The end of the last frame delivered: its due time plus one frame's time.
    std::int64_t EndMicros() const { return SaturatingAdd(lastDue_, frameMicros_); }

  private:
    MovieReader() = default;
    HRESULT OpenVideo();
    void OpenSound(host::AudioFormat format);
    HRESULT DecodeFrame(DecodedFrame& out);
    // Reads one packet and routes it; AVERROR_EOF at the end of the file.
    int ReadPacket();
    void QueueSound(AVPacket* packet);
    // Decodes sound until the soundtrack holds `untilFrames`, within the budgets, from the
    // sound packets held back; stops when it needs more of the file.
    void PumpSound(std::uint64_t untilFrames);
    // `wantedFrames` cut to what this update and the lead over the listener allow.
    std::uint64_t SoundLimit(std::uint64_t wantedFrames) const;
    void EndSound();
    // Counts a packet the video decoder rejected; the failure once there were too many.
    HRESULT RejectedVideo();
    HRESULT Deliver(DecodedFrame& out);
    HRESULT Fail(HRESULT hr);

    // Declared first: the decoders' buffers are charged to it until they are freed.
    std::shared_ptr<DecoderBudget> budget_;
    std::unique_ptr<MovieFile> file_;
    CodecPtr video_;
    FramePtr frame_{av_frame_alloc()};
    PacketPtr packet_{av_packet_alloc()};
    int videoIndex_ = -1;
    int soundIndex_ = -1;
    int width_ = 0;
    int height_ = 0;
    AVRational videoTimeBase_{1, 1};
    std::int64_t frameMicros_ = 0;
    std::unique_ptr<AudioDecoder> sound_;
    std::unique_ptr<SoundtrackSource> soundtrack_;
    int soundRate_ = 0;
    std::deque<PacketPtr> queued_;
    std::int64_t queuedBytes_ = 0;
    std::deque<PacketPtr> soundQueued_;
    std::int64_t soundQueuedBytes_ = 0;
    bool soundDrained_ = false;       // the sound decoder was told the file ended
    std::uint64_t soundCeiling_ = 0;  // the soundtrack's end this update may reach
    int videoRejectedInARow_ = 0;
    bool fileEnded_ = false;
    bool decoderDrained_ = false;
    bool truncated_ = false;
    HRESULT error_ = S_OK;
    bool delivered_ = false;
    std::int64_t lastDue_ = 0;
    std::int64_t dueShift_ = 0;
};

}  // namespace platform::amstream
