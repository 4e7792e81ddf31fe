// Inside the streaming service, not part of the platform's outward face.
// A DirectDraw stream sample: a surface and the rectangle in it that each update fills with
// the next frame.
#pragma once

#include "amstream/amstream.h"
#include "amstream/frame_scaler.h"
#include "amstream/stream_reader.h"

namespace platform::amstream {

class VideoStream;

class StreamSample final : public IDirectDrawStreamSample, public com::RefCounted {
  public:
    // Holds a reference to `stream` and to `surface`.
    StreamSample(VideoStream* stream, IDirectDrawSurface* surface, const RECT& rect,
                 AVPixelFormat format);
    ~StreamSample() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;
    KEL_COM_REFCOUNT()

    // IStreamSample.
    HRESULT GetMediaStream(IMediaStream** mediaStream) override;
    HRESULT GetSampleTimes(STREAM_TIME* startTime, STREAM_TIME* endTime,
                           STREAM_TIME* currentTime) override;
    HRESULT SetSampleTimes(const STREAM_TIME* startTime, const STREAM_TIME* endTime) override;
    HRESULT Update(DWORD flags, HANDLE event, PAPCFUNC apcFunction, UINT_PTR apcData) override;
    HRESULT CompletionStatus(DWORD flags, DWORD milliseconds) override;

    // IDirectDrawStreamSample.
    HRESULT GetSurface(IDirectDrawSurface** surface, RECT* rect) override;
    HRESULT SetRect(const RECT* rect) override;

  private:
    HRESULT UpdateNow(DWORD flags, HANDLE event, PAPCFUNC apcFunction);
    HRESULT Draw(const AVFrame& frame);
    // Whether the sample's rectangle is the whole of its surface; kept in fillsSurface_,
    // since neither changes from frame to frame.
    bool FillsSurface() const;

    VideoStream* stream_;
    IDirectDrawSurface* surface_;
    RECT rect_;
    AVPixelFormat format_;
    bool fillsSurface_ = false;
    FrameScaler scaler_;
    // The frame drawn last, let go at the next update, which then decodes the next one
    // (over it, for a decoder that keeps its picture).
    TakenFrame drawn_;
    std::int64_t startMicros_ = 0;
    std::int64_t endMicros_ = 0;
};

}  // namespace platform::amstream
