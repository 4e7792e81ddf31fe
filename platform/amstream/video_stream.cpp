/*
 * Presents an opened movie's pictures as a DirectDraw media stream and makes the samples that
 * frames are drawn into. AllocateSample and CreateSample both end in MakeSample, which takes the
 * caller's surface or creates one of the movie's size, then has WrapSurface check pixel format and
 * rectangle and build the StreamSample. Decoding and timing stay in the shared Playback, which a
 * sample reaches through its reference to the stream. The playback must be open before formats,
 * samples or the frame time can be asked for.
 */
#include "amstream/video_stream.h"

#include "amstream/frame_scaler.h"
#include "amstream/stream_sample.h"
#include "com/guard.h"
#include "fault/fault.h"

namespace platform::amstream {
namespace {

constexpr STREAM_TIME kTicksPerMicro = 10;

// The rectangle is half-open, so on a 640x480 surface {0, 0, 640, 480} passes and {0, 0, 641, 480}
// does not. Empty and inverted rectangles fail. The casts to unsigned come last on purpose: by
// then left >= 0 and left < right have shown that right is positive, and likewise for bottom.
bool RectInside(const RECT& r, DWORD width, DWORD height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<DWORD>(r.right) <= width && static_cast<DWORD>(r.bottom) <= height;
}

}  // namespace

VideoStream::VideoStream(std::shared_ptr<Playback> playback, IDirectDraw2* directDraw,
                         IMultiMediaStream* owner)
    : RefCounted("amstream"),
      playback_(std::move(playback)),
      directDraw_(directDraw),
      owner_(owner) {
    directDraw_->AddRef();
}

VideoStream::~VideoStream() {
    directDraw_->Release();
}

HRESULT VideoStream::QueryInterface(REFIID riid, void** out) {
    return com::QueryInterfaceAs<IDirectDrawMediaStream>(
        this, riid, out, {IID_IMediaStream, IID_IDirectDrawMediaStream});
}

HRESULT VideoStream::GetMultiMediaStream(IMultiMediaStream** multiMediaStream) {
    if (!multiMediaStream) {
        return E_POINTER;
    }
    *multiMediaStream = owner_;
    // The owner is null once DetachOwner has run, so a stream that outlives it answers E_FAIL with
    // a null pointer.
    if (!owner_) {
        return E_FAIL;
    }
    owner_->AddRef();
    return S_OK;
}

HRESULT VideoStream::GetInformation(MSPID* purposeId, STREAM_TYPE* type) {
    if (purposeId) {
        *purposeId = MSPID_PrimaryVideo;
    }
    if (type) {
        *type = STREAMTYPE_READ;
    }
    return S_OK;
}

HRESULT VideoStream::SetSameFormat(IMediaStream*, DWORD) {
    return E_NOTIMPL;
}

HRESULT VideoStream::AllocateSample(DWORD flags, IStreamSample** sample) {
    if (!sample) {
        return E_POINTER;
    }
    *sample = nullptr;
    if (flags != 0) {
        return E_INVALIDARG;
    }
    IDirectDrawStreamSample* made = nullptr;
    // With no surface and no rectangle, CreateSample makes a surface of the movie's size and the
    // sample covers all of it.
    const HRESULT hr = CreateSample(nullptr, nullptr, 0, &made);
    if (SUCCEEDED(hr)) {
        *sample = made;
    }
    return hr;
}

HRESULT VideoStream::CreateSharedSample(IStreamSample*, DWORD, IStreamSample** sample) {
    if (sample) {
        *sample = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT VideoStream::SendEndOfStream(DWORD) {
    // Only streams that are written to have an end to send.
    return MS_E_INCOMPATIBLE;
}

void VideoStream::DescribeFormat(DDSURFACEDESC& d) const {
    // The size field is the caller's and survives the clearing, so it must be set before the call.
    // No pixel format is flagged, which leaves a surface created from this description with the
    // display's format.
    const DWORD size = d.dwSize;
    d = {};
    d.dwSize = size;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = static_cast<DWORD>(playback_->Movie().width);
    d.dwHeight = static_cast<DWORD>(playback_->Movie().height);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
}

HRESULT VideoStream::GetFormat(DDSURFACEDESC* current, IDirectDrawPalette** palette,
                               DDSURFACEDESC* desired, DWORD* flags) {
    // Checked before any output is written, because the width and height come from the opened
    // movie.
    if (!playback_->IsOpen()) {
        return MS_E_NOSTREAM;
    }
    if (current) {
        DescribeFormat(*current);
    }
    if (desired) {
        DescribeFormat(*desired);
    }
    if (palette) {
        *palette = nullptr;
    }
    if (flags) {
        *flags = 0;
    }
    return S_OK;
}

HRESULT VideoStream::SetFormat(const DDSURFACEDESC*, IDirectDrawPalette*) {
    // Samples always take the display's own format.
    return E_NOTIMPL;
}

HRESULT VideoStream::GetDirectDraw(IDirectDraw** directDraw) {
    if (!directDraw) {
        return E_POINTER;
    }
    return directDraw_->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(directDraw));
}

HRESULT VideoStream::SetDirectDraw(IDirectDraw* directDraw) {
    if (!directDraw) {
        return E_POINTER;
    }
    // The new interface is obtained before the old one is released, so a failure leaves the stream
    // on its previous object. The reference from QueryInterface becomes the stream's own. Samples
    // made earlier keep their surfaces.
    IDirectDraw2* next = nullptr;
    const HRESULT hr =
        directDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&next));
    if (FAILED(hr)) {
        return hr;
    }
    directDraw_->Release();
    directDraw_ = next;
    return S_OK;
}

HRESULT VideoStream::CreateSample(IDirectDrawSurface* surface, const RECT* rect, DWORD flags,
                                  IDirectDrawStreamSample** sample) {
    if (!sample) {
        return E_POINTER;
    }
    *sample = nullptr;
    // The allocation in WrapSurface can throw, so the work runs inside the guard. The output is
    // already null by then and is set only on success.
    return com::Guarded([&] { return MakeSample(surface, rect, flags, sample); });
}

HRESULT VideoStream::MakeSample(IDirectDrawSurface* surface, const RECT* rect, DWORD flags,
                                IDirectDrawStreamSample** sample) {
    if (auto code = fault::Take("CreateSample")) {
        return *code;
    }
    // A rectangle only has meaning within a surface the caller supplies, so one without a surface
    // is refused.
    if ((flags & ~DDSFF_PROGRESSIVERENDER) != 0 || (rect && !surface)) {
        return E_INVALIDARG;
    }
    if (!playback_->IsOpen()) {
        return MS_E_NOTINIT;
    }
    IDirectDrawSurface* target = surface;
    if (target) {
        // Either branch leaves exactly one reference to give back below: this one, or the one
        // CreateSurface returns. The sample takes its own in its constructor.
        target->AddRef();
    } else {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        DescribeFormat(d);
        const HRESULT hr = directDraw_->CreateSurface(&d, &target, nullptr);
        if (FAILED(hr)) {
            return hr;
        }
    }
    // Released however the wrapping ends, a failed allocation included.
    const com::Held<IDirectDrawSurface> owned(target);
    return WrapSurface(target, rect, sample);
}

HRESULT VideoStream::WrapSurface(IDirectDrawSurface* surface, const RECT* rect,
                                 IDirectDrawStreamSample** sample) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    // Size and pixel format are read back from the surface itself, since a caller's surface may
    // differ from the movie in both.
    const HRESULT hr = surface->GetSurfaceDesc(&d);
    if (FAILED(hr)) {
        return hr;
    }
    const AVPixelFormat format = SurfacePixelFormat(d.ddpfPixelFormat);
    if (format == AV_PIX_FMT_NONE) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    const RECT area =
        rect ? *rect : RECT{0, 0, static_cast<LONG>(d.dwWidth), static_cast<LONG>(d.dwHeight)};
    if (!RectInside(area, d.dwWidth, d.dwHeight)) {
        return E_INVALIDARG;
    }
    *sample = new StreamSample(this, surface, area, format);
    return S_OK;
}

// Converts microseconds to 100-nanosecond units: a movie at 25 frames a second has 40,000
// microseconds per frame and reports 400,000.
HRESULT VideoStream::GetTimePerFrame(STREAM_TIME* frameTime) {
    if (!frameTime) {
        return E_POINTER;
    }
    if (!playback_->IsOpen()) {
        return MS_E_NOSTREAM;
    }
    *frameTime = playback_->Movie().frameMicros * kTicksPerMicro;
    return S_OK;
}

}  // namespace platform::amstream
