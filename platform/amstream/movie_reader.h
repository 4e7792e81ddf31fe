// Inside the streaming service, not part of the platform's outward face.
// Reads a movie: demultiplexes the AVI file, queues the picture's packets for its decoder
// (amstream/video_decoder.h), which another thread may run, and feeds the sound stream (when
// asked for) into a soundtrack for the audio device. Every loop is bounded: a packet's size,
// the packets read while looking for one of the picture, the picture's packets held while
// reading sound ahead, and the bytes read per update are capped, so a broken file ends in a
// failure result rather than a hang. A failed read ends the picture after the packets read
// before it.
//
// Everything else the file controls is bounded too: the decoders' memory (a stream that
// needs more is refused), the sound packets held back while reading the picture's, and the
// sound made ahead of the listener, per update and in all. Sound is decoded only as far as
// it is asked for. A long run of sound packets the decoder rejects ends the soundtrack (the
// picture plays on).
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
#include "amstream/packet_queue.h"
#include "amstream/soundtrack_source.h"
#include "amstream/video_decoder.h"
#include "host/host.h"
#include "win32/types.h"

namespace platform::amstream {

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

    // The picture's decoder, fed from what this reader reads; taken once, by the side that
    // decodes.
    std::unique_ptr<VideoDecoder> TakeVideo() { return std::move(video_); }
    // The picture's packets read and not yet taken by its decoder, and how reading ended.
    std::shared_ptr<PacketQueue> Packets() const { return packets_; }

    // Starts the byte budget of one update.
    void BeginUpdate();
    // Reads on until `count` of the picture's packets wait for the decoder, the file ends
    // or fails, or too many packets would pile up.
    void ReadPictureAhead(std::size_t count);
    // Reads on until the soundtrack holds sound up to `untilMicros` of stream time, the file
    // ends, or too many video packets would pile up.
    void ReadSoundAhead(std::int64_t untilMicros);

  private:
    MovieReader() = default;
    HRESULT OpenVideo();
    void OpenSound(host::AudioFormat format);
    // Reads one packet and routes it; AVERROR_EOF at the end of the file.
    int ReadPacket();
    void QueueSound(AVPacket* packet);
    // Decodes sound until the soundtrack holds `untilFrames`, within the budgets, from the
    // sound packets held back; stops when it needs more of the file.
    void PumpSound(std::uint64_t untilFrames);
    // `wantedFrames` cut to what this update and the lead over the listener allow.
    std::uint64_t SoundLimit(std::uint64_t wantedFrames) const;
    void EndSound();
    // A read failed: the picture ends after the packets read before, the sound now.
    void Fail(HRESULT hr);

    // Declared first: the decoders' buffers are charged to it until they are freed.
    std::shared_ptr<DecoderBudget> budget_;
    std::unique_ptr<MovieFile> file_;
    std::shared_ptr<PacketQueue> packets_;
    std::uint64_t picturePackets_ = 0;  // queued in all
    std::unique_ptr<VideoDecoder> video_;
    PacketPtr packet_{av_packet_alloc()};
    int videoIndex_ = -1;
    int soundIndex_ = -1;
    int width_ = 0;
    int height_ = 0;
    std::int64_t frameMicros_ = 0;
    std::unique_ptr<AudioDecoder> sound_;
    std::unique_ptr<SoundtrackSource> soundtrack_;
    int soundRate_ = 0;
    std::deque<PacketPtr> soundQueued_;
    std::int64_t soundQueuedBytes_ = 0;
    bool soundDrained_ = false;       // the sound decoder was told the file ended
    std::uint64_t soundCeiling_ = 0;  // the soundtrack's end this update may reach
    bool fileEnded_ = false;
    bool truncated_ = false;
    HRESULT error_ = S_OK;
};

}  // namespace platform::amstream
