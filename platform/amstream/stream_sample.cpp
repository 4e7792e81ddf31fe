#include "amstream/stream_sample.h"

#include "amstream/time_math.h"
#include "amstream/video_stream.h"
#include "com/guard.h"
#include "fault/fault.h"
#include "win32/message.h"

namespace platform::amstream {
namespace {

constexpr STREAM_TIME kTicksPerMicro = 10;

}  // namespace

StreamSample::StreamSample(VideoStream* stream, IDirectDrawSurface* surface, const RECT& rect,
                           AVPixelFormat format)
    : RefCounted("amstream"), stream_(stream), surface_(surface), rect_(rect), format_(format) {
    stream_->AddRef();
    surface_->AddRef();
    fillsSurface_ = FillsSurface();
}

StreamSample::~StreamSample() {
    surface_->Release();
    stream_->Release();
}

HRESULT StreamSample::QueryInterface(REFIID riid, void** out) {
    return com::QueryInterfaceAs(static_cast<IDirectDrawStreamSample*>(this), riid, out,
                                 {IID_IStreamSample, IID_IDirectDrawStreamSample});
}

HRESULT StreamSample::GetMediaStream(IMediaStream** mediaStream) {
    if (!mediaStream) {
        return E_POINTER;
    }
    stream_->AddRef();
    *mediaStream = stream_;
    return S_OK;
}

HRESULT StreamSample::GetSampleTimes(STREAM_TIME* startTime, STREAM_TIME* endTime,
                                     STREAM_TIME* currentTime) {
    if (startTime) {
        *startTime = startMicros_ * kTicksPerMicro;
    }
    if (endTime) {
        *endTime = endMicros_ * kTicksPerMicro;
    }
    if (currentTime) {
        *currentTime = stream_->Play().NowMicros() * kTicksPerMicro;
    }
    return S_OK;
}

HRESULT StreamSample::SetSampleTimes(const STREAM_TIME*, const STREAM_TIME*) {
    // Times are the movie's own; only samples of written streams take them.
    return MS_E_INCOMPATIBLE;
}

HRESULT StreamSample::Update(DWORD flags, HANDLE event, PAPCFUNC apcFunction, UINT_PTR) {
    return com::Guarded([&] { return UpdateNow(flags, event, apcFunction); });
}

HRESULT StreamSample::UpdateNow(DWORD flags, HANDLE event, PAPCFUNC apcFunction) {
    if (auto code = fault::Take("Update")) {
        return *code;
    }
    if ((flags & ~(SSUPDATE_ASYNC | SSUPDATE_CONTINUOUS)) != 0) {
        return E_INVALIDARG;
    }
    if (flags != 0 || event || apcFunction) {
        return E_NOTIMPL;  // only synchronous updates
    }
    Playback& playback = stream_->Play();
    if (!playback.Running()) {
        return MS_E_NOTRUNNING;
    }
    playback.BeginUpdate();
    drawn_.Release();
    playback.RestUntil(endMicros_);
    TakenFrame next;
    HRESULT hr = playback.NextFrame(next);
    if (hr == S_OK) {
        // Drawn once due, just before the caller shows it: the converted picture is then
        // still in the cache when the caller's blit and the screen read it.
        const std::int64_t due = next.DueMicros();
        playback.WaitUntil(due);
        hr = Draw(*next.Frame());
        drawn_ = std::move(next);
        if (FAILED(hr)) {
            return hr;
        }
        startMicros_ = due;
        endMicros_ = SaturatingAdd(due, playback.Movie().frameMicros);
    } else if (hr != S_FALSE) {
        return hr;
    }
    // Nothing new in this update's time (S_FALSE) leaves the sample as it was: the caller
    // shows the same picture again and gets on with its messages.
    // A graph that runs on the caller's thread reports its progress through that thread's
    // queue, so a caller that waits for messages between frames is never left waiting
    // with nothing to come.
    ::PostMessageA(nullptr, WM_NULL, 0, 0);
    return S_OK;
}

HRESULT StreamSample::Draw(const AVFrame& frame) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    // A frame that fills the whole surface overwrites all it held.
    const DWORD lock =
        DDLOCK_WAIT | DDLOCK_WRITEONLY | (fillsSurface_ ? DDLOCK_DISCARDCONTENTS : 0);
    HRESULT hr = surface_->Lock(nullptr, &d, lock, nullptr);
    if (hr == DDERR_SURFACELOST && SUCCEEDED(surface_->Restore())) {
        hr = surface_->Lock(nullptr, &d, lock, nullptr);
    }
    if (hr == DDERR_SURFACELOST) {
        return S_OK;  // the display is away: the frame goes unseen, its time still passes
    }
    if (FAILED(hr)) {
        return hr;
    }
    auto* dest = static_cast<std::uint8_t*>(d.lpSurface) +
                 static_cast<std::ptrdiff_t>(rect_.top) * d.lPitch +
                 static_cast<std::ptrdiff_t>(rect_.left) * BytesPerPixel(format_);
    const bool drawn = scaler_.Draw(frame, dest, d.lPitch, rect_.right - rect_.left,
                                    rect_.bottom - rect_.top, format_);
    surface_->Unlock(d.lpSurface);
    return drawn ? S_OK : E_FAIL;
}

bool StreamSample::FillsSurface() const {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    return SUCCEEDED(surface_->GetSurfaceDesc(&d)) && rect_.left == 0 && rect_.top == 0 &&
           static_cast<DWORD>(rect_.right) == d.dwWidth &&
           static_cast<DWORD>(rect_.bottom) == d.dwHeight;
}

HRESULT StreamSample::CompletionStatus(DWORD, DWORD) {
    return S_OK;  // updates are synchronous, so every one has completed
}

HRESULT StreamSample::GetSurface(IDirectDrawSurface** surface, RECT* rect) {
    if (surface) {
        surface_->AddRef();
        *surface = surface_;
    }
    if (rect) {
        *rect = rect_;
    }
    return S_OK;
}

HRESULT StreamSample::SetRect(const RECT* rect) {
    if (!rect) {
        return E_POINTER;
    }
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    const HRESULT hr = surface_->GetSurfaceDesc(&d);
    if (FAILED(hr)) {
        return hr;
    }
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<DWORD>(rect->right) > d.dwWidth ||
        static_cast<DWORD>(rect->bottom) > d.dwHeight) {
        return E_INVALIDARG;
    }
    rect_ = *rect;
    fillsSurface_ = FillsSurface();
    return S_OK;
}

}  // namespace platform::amstream
