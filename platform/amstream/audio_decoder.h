// Inside the streaming service, not part of the platform's outward face.
// Decodes a movie's sound stream and resamples it to the audio device's format (signed
// 16-bit, interleaved, the device's rate and channels) into the soundtrack source.
#pragma once

#include <memory>

#include "amstream/av_handles.h"
#include "amstream/soundtrack_source.h"
#include "host/host.h"

namespace platform::amstream {

class AudioDecoder {
  public:
    // Null when the stream's codec cannot be decoded here.
    static std::unique_ptr<AudioDecoder> Open(const AVStream* stream, host::AudioFormat device);
    ~AudioDecoder() { av_channel_layout_uninit(&inLayout_); }
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Decodes one packet into `out`. False once the sound can go no further (the packet
    // was broken or the format changed): the soundtrack ends there.
    bool Decode(const AVPacket* packet, SoundtrackSource& out);
    // Drains the decoder and the resampler at the end of the file.
    void Drain(SoundtrackSource& out);

  private:
    AudioDecoder() = default;
    bool ReceiveAll(SoundtrackSource& out);
    bool Convert(const AVFrame* frame, SoundtrackSource& out);
    bool Configure(const AVFrame* frame, SoundtrackSource& out);

    CodecPtr codec_;
    FramePtr frame_{av_frame_alloc()};
    SwrPtr swr_;
    AVRational timeBase_{1, 1};
    host::AudioFormat device_;
    AVChannelLayout inLayout_{};
    int inFormat_ = -1;
    int inRate_ = 0;
    bool failed_ = false;
};

}  // namespace platform::amstream
