// Inside the streaming service, not part of the platform's outward face.
// Decodes a movie's sound stream and resamples it to the audio device's format (signed
// 16-bit, interleaved, the device's rate and channels) into the soundtrack source.
//
// Decoded sound is converted only as far as the caller asks, a slice at a time, so however
// much sound one packet holds, no more than the asked-for part (and one slice) is ever made.
// A packet the decoder rejects is passed over, and the sound after it keeps its place on the
// timeline; only a long run of rejected packets in a row ends the soundtrack.
#pragma once

#include <cstdint>
#include <memory>

#include "amstream/av_handles.h"
#include "amstream/decoder_budget.h"
#include "amstream/soundtrack_source.h"
#include "host/host.h"

namespace platform::amstream {

// The input rates taken, as the sound device's own range.
constexpr int kMinInputRate = 100;
constexpr int kMaxInputRate = 200'000;

class AudioDecoder {
  public:
    enum class Pumped {
        kFull,         // the soundtrack holds what was asked for
        kNeedsPacket,  // all decoded sound is converted
        kEnded,        // drained: nothing more will come
        kFailed,       // the soundtrack can go no further
    };

    // Null when the stream's codec cannot be decoded here or its format is out of range.
    // The decoder's buffers are drawn from `budget`, which must outlive the decoder.
    static std::unique_ptr<AudioDecoder> Open(const AVStream* stream, host::AudioFormat device,
                                              DecoderBudget& budget);
    ~AudioDecoder() { av_channel_layout_uninit(&inLayout_); }
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Hands the decoder its next packet (null: the file has ended). Call only after Pump
    // answered kNeedsPacket. False once the soundtrack can go no further.
    bool Send(const AVPacket* packet);
    // Converts decoded sound into `out` until it holds `untilFrames` frames.
    Pumped Pump(SoundtrackSource& out, std::uint64_t untilFrames);
    // A packet was dropped unseen: the sound after it keeps its time stamp.
    void PassOver() { gap_ = true; }

  private:
    AudioDecoder() = default;
    bool Configure(const AVFrame* frame);
    bool Matches(const AVFrame* frame) const;
    // Accepts the frame just received; false when it cannot be converted.
    bool Take(SoundtrackSource& out);
    bool ConvertSlice(SoundtrackSource& out, std::uint64_t untilFrames);
    bool Flush(SoundtrackSource& out);
    bool Rejected();

    CodecPtr codec_;
    FramePtr frame_{av_frame_alloc()};
    SwrPtr swr_;
    AVRational timeBase_{1, 1};
    host::AudioFormat device_;
    AVChannelLayout inLayout_{};
    int inFormat_ = -1;
    int inRate_ = 0;
    int pendingOffset_ = 0;           // input frames of frame_ already converted
    bool pending_ = false;            // frame_ holds sound not yet converted
    std::uint64_t silence_ = 0;       // device frames of silence still to push
    std::uint64_t packetOutput_ = 0;  // device frames made from the last packet
    int rejectedInARow_ = 0;
    bool gap_ = false;  // a packet was passed over: the next sound keeps its time stamp
};

}  // namespace platform::amstream
