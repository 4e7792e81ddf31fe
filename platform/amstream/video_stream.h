// Inside the streaming service, not part of the platform's outward face.
// The primary video stream: the movie's pictures on the caller's DirectDraw object.
#pragma once

#include <memory>

#include "amstream/amstream.h"
#include "amstream/playback.h"

namespace platform::amstream {

// Samples hold a counted reference to their stream, so it lives at least as long as the last of
// them. The stream keeps no list of its samples, and its reference to the multimedia stream is
// uncounted.
class VideoStream final : public IDirectDrawMediaStream, public com::RefCounted {
  public:
    VideoStream(std::shared_ptr<Playback> playback, IDirectDraw2* directDraw,
                IMultiMediaStream* owner);
    ~VideoStream() override;

    // The multimedia stream is going away; it is no longer handed out.
    void DetachOwner() { owner_ = nullptr; }
    // The reference is valid while the stream lives; samples use it to fetch frames and wait for
    // their times.
    Playback& Play() { return *playback_; }

    HRESULT QueryInterface(REFIID riid, void** out) override;
    KEL_COM_REFCOUNT()

    // IMediaStream.
    HRESULT GetMultiMediaStream(IMultiMediaStream** multiMediaStream) override;
    HRESULT GetInformation(MSPID* purposeId, STREAM_TYPE* type) override;
    HRESULT SetSameFormat(IMediaStream* stream, DWORD flags) override;
    HRESULT AllocateSample(DWORD flags, IStreamSample** sample) override;
    HRESULT CreateSharedSample(IStreamSample* existing, DWORD flags,
                               IStreamSample** sample) override;
    HRESULT SendEndOfStream(DWORD flags) override;

    // IDirectDrawMediaStream.
    HRESULT GetFormat(DDSURFACEDESC* current, IDirectDrawPalette** palette, DDSURFACEDESC* desired,
                      DWORD* flags) override;
    HRESULT SetFormat(const DDSURFACEDESC* format, IDirectDrawPalette* palette) override;
    HRESULT GetDirectDraw(IDirectDraw** directDraw) override;
    HRESULT SetDirectDraw(IDirectDraw* directDraw) override;
    HRESULT CreateSample(IDirectDrawSurface* surface, const RECT* rect, DWORD flags,
                         IDirectDrawStreamSample** sample) override;
    HRESULT GetTimePerFrame(STREAM_TIME* frameTime) override;

  private:
    // The body of CreateSample, run inside its exception guard; expects `sample` to be non-null
    // and already cleared.
    HRESULT MakeSample(IDirectDrawSurface* surface, const RECT* rect, DWORD flags,
                       IDirectDrawStreamSample** sample);
    void DescribeFormat(DDSURFACEDESC& d) const;
    // Leaves the caller's reference to `surface` alone, on success and on failure.
    HRESULT WrapSurface(IDirectDrawSurface* surface, const RECT* rect,
                        IDirectDrawStreamSample** sample);

    std::shared_ptr<Playback> playback_;
    // Counted and replaced by SetDirectDraw; used to create a surface when the caller brings none.
    IDirectDraw2* directDraw_;
    // Not counted, so the owner must call DetachOwner before it goes away.
    IMultiMediaStream* owner_;
};

}  // namespace platform::amstream
