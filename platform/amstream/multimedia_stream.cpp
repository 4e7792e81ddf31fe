/*
 * Implements the multimedia stream COM object on top of a playback object shared with its video
 * stream. A caller goes through Initialize, AddMediaStream for picture and sound, OpenFile, then
 * SetState, unless OpenFile was told to run at once. Adding streams and opening are refused before
 * Initialize and once a movie is open. AddMediaStream only records the video stream and audio
 * device; Open hands the path and the chosen device to the playback, which also answers for state,
 * time and duration.
 */
#include "amstream/multimedia_stream.h"

#include <string>

#include "amstream/video_stream.h"
#include "com/guard.h"
#include "fault/fault.h"

namespace platform::amstream {
namespace {

// STREAM_TIME counts 100 ns units, so one second, 1,000,000 microseconds, becomes 10,000,000.
constexpr STREAM_TIME kTicksPerMicro = 10;
// Longer names than this are not file names.
constexpr std::size_t kMaxNameLength = 32767;

// UTF-16 to UTF-8 for the file system; false for a broken surrogate pair or an unending name.
bool ToUtf8(LPCWSTR wide, std::string& out) {
    out.clear();
    for (std::size_t i = 0; wide[i] != 0; ++i) {
        if (i == kMaxNameLength) {
            return false;
        }
        std::uint32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // Reading one unit further is within the string because wide[i] is not the terminator.
            // If the next unit is the terminator, its zero fails the range check and the name is
            // refused.
            const std::uint32_t low = wide[i + 1];
            if (low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
            // which leaves below as F0 9F 98 80. The extra step of i skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // For example, 0xE9 becomes C3 A9: the top bits go in the lead byte, the low six in
            // the next.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

}  // namespace

MultiMediaStream::MultiMediaStream() : RefCounted("amstream") {}

// Playback stops before the video stream is let go. Callers may still hold references to that
// stream, so it is detached from this object first and may live on after it.
MultiMediaStream::~MultiMediaStream() {
    playback_->Stop();
    if (video_) {
        video_->DetachOwner();
        video_->Release();
    }
}

HRESULT MultiMediaStream::Create(IUnknown* outer, REFIID riid, void** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    if (auto code = fault::Take("CreateMultiMediaStream")) {
        return *code;
    }
    if (outer) {
        return CLASS_E_NOAGGREGATION;
    }
    return com::Guarded([&] {
        auto* stream = new MultiMediaStream;
        const HRESULT hr = stream->QueryInterface(riid, out);
        // Drops the reference the object was created with. After a successful QueryInterface the
        // caller's reference is the only one left; after a failed one this destroys the object.
        stream->Release();
        return hr;
    });
}

HRESULT MultiMediaStream::QueryInterface(REFIID riid, void** out) {
    return com::QueryInterfaceAs(static_cast<IAMMultiMediaStream*>(this), riid, out,
                                 {IID_IMultiMediaStream, IID_IAMMultiMediaStream});
}

HRESULT MultiMediaStream::GetInformation(DWORD* flags, STREAM_TYPE* type) {
    if (flags) {
        *flags = MMSSF_HASCLOCK;
    }
    if (type) {
        *type = STREAMTYPE_READ;
    }
    // The outputs are filled in even when the result says the stream is not initialized.
    return initialized_ ? S_OK : MS_E_NOTINIT;
}

HRESULT MultiMediaStream::GetMediaStream(REFMSPID purposeId, IMediaStream** stream) {
    if (!stream) {
        return E_POINTER;
    }
    *stream = nullptr;
    // Only the picture is handed out: asking for the primary audio gives MS_E_NOSTREAM even after
    // sound was added.
    if (purposeId != MSPID_PrimaryVideo || !video_) {
        return MS_E_NOSTREAM;
    }
    video_->AddRef();
    *stream = video_;
    return S_OK;
}

HRESULT MultiMediaStream::EnumMediaStreams(LONG index, IMediaStream** stream) {
    if (!stream) {
        return E_POINTER;
    }
    *stream = nullptr;
    // There is at most one stream, at index 0. S_FALSE passes a SUCCEEDED test, so callers must
    // compare with S_OK or look at the pointer, which is null here.
    if (index != 0 || !video_) {
        return S_FALSE;
    }
    video_->AddRef();
    *stream = video_;
    return S_OK;
}

HRESULT MultiMediaStream::GetState(STREAM_STATE* state) {
    if (!state) {
        return E_POINTER;
    }
    *state = playback_->Running() ? STREAMSTATE_RUN : STREAMSTATE_STOP;
    return S_OK;
}

HRESULT MultiMediaStream::SetState(STREAM_STATE state) {
    switch (state) {
        case STREAMSTATE_RUN:
            return com::Guarded([&] { return playback_->Run(); });
        case STREAMSTATE_STOP:
            playback_->Stop();
            return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT MultiMediaStream::GetTime(STREAM_TIME* time) {
    if (!time) {
        return E_POINTER;
    }
    *time = playback_->NowMicros() * kTicksPerMicro;
    return S_OK;
}

HRESULT MultiMediaStream::GetDuration(STREAM_TIME* duration) {
    if (!duration) {
        return E_POINTER;
    }
    *duration = 0;
    if (!playback_->IsOpen()) {
        return MS_E_NOSTREAM;
    }
    *duration = playback_->Movie().durationMicros * kTicksPerMicro;
    return S_OK;
}

HRESULT MultiMediaStream::Seek(STREAM_TIME) {
    return MS_E_NOSEEKING;  // a movie plays from its start; a new stream starts it again
}

HRESULT MultiMediaStream::GetEndOfStreamEventHandle(HANDLE* eos) {
    if (eos) {
        *eos = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT MultiMediaStream::Initialize(STREAM_TYPE type, DWORD flags, IGraphBuilder* filterGraph) {
    // AMMSF_NOGRAPHTHREAD is accepted but changes nothing; any other flag is refused.
    if (filterGraph || (flags & ~AMMSF_NOGRAPHTHREAD) != 0) {
        return E_INVALIDARG;  // there is no filter graph to share
    }
    if (type != STREAMTYPE_READ) {
        return MS_E_INVALIDSTREAMTYPE;  // movies are only read
    }
    initialized_ = true;
    return S_OK;
}

HRESULT MultiMediaStream::GetFilterGraph(IGraphBuilder** graph) {
    if (graph) {
        *graph = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT MultiMediaStream::GetFilter(IMediaStreamFilter** filter) {
    if (filter) {
        *filter = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT MultiMediaStream::AddMediaStream(IUnknown* streamObject, const MSPID* purposeId,
                                         DWORD flags, IMediaStream** newStream) {
    if (newStream) {
        *newStream = nullptr;
    }
    if (!purposeId) {
        return E_POINTER;
    }
    if (!initialized_) {
        return MS_E_NOTINIT;
    }
    // Streams must be added before the file is opened, because Open passes the audio device on at
    // that moment.
    if (playback_->IsOpen()) {
        return MS_E_SOURCEALREADYDEFINED;
    }
    if (*purposeId == MSPID_PrimaryVideo) {
        return flags == 0 ? com::Guarded([&] { return AddVideo(streamObject, newStream); })
                          : E_INVALIDARG;
    }
    if (*purposeId == MSPID_PrimaryAudio) {
        return AddAudioRenderer(streamObject, flags, newStream);
    }
    return MS_E_PURPOSEID;
}

HRESULT MultiMediaStream::AddVideo(IUnknown* directDraw, IMediaStream** newStream) {
    if (video_) {
        return MS_E_PURPOSEID;
    }
    if (!directDraw) {
        return E_POINTER;  // the samples' surfaces are made on the caller's DirectDraw
    }
    IDirectDraw2* dd = nullptr;
    const HRESULT hr = directDraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd));
    if (FAILED(hr)) {
        return hr;
    }
    // Takes over the reference from QueryInterface, so that it is not leaked if the allocation
    // below throws.
    const com::Held<IDirectDraw2> owned(dd);
    video_ = new VideoStream(playback_, dd, this);
    if (newStream) {
        // The creation reference stays with video_ until the destructor; the caller gets one of
        // its own.
        video_->AddRef();
        *newStream = video_;
    }
    return S_OK;
}

HRESULT MultiMediaStream::AddAudioRenderer(IUnknown* streamObject, DWORD flags,
                                           IMediaStream** newStream) {
    // Sound is only ever played, never handed to the caller as samples.
    if ((flags & AMMSF_ADDDEFAULTRENDERER) == 0 || streamObject || newStream) {
        return E_INVALIDARG;
    }
    if (audioDevice_) {
        return MS_E_PURPOSEID;
    }
    host::AudioDevice* device = host::Current().Audio();
    if (!device) {
        return VFW_E_NO_AUDIO_HARDWARE;
    }
    // Nothing starts to sound here: the device is only remembered for Open.
    audioDevice_ = device;
    return S_OK;
}

HRESULT MultiMediaStream::OpenFile(LPCWSTR fileName, DWORD flags) {
    return com::Guarded([&] { return Open(fileName, flags); });
}

HRESULT MultiMediaStream::Open(LPCWSTR fileName, DWORD flags) {
    if (auto code = fault::Take("OpenFile")) {
        return *code;
    }
    if (!fileName) {
        return E_POINTER;
    }
    if (!initialized_) {
        return MS_E_NOTINIT;
    }
    if (playback_->IsOpen()) {
        return MS_E_SOURCEALREADYDEFINED;
    }
    // The render type is one of several values within the mask, not a set of flags, so all its
    // bits at once name no type and are refused.
    if ((flags & ~(AMMSF_RENDERTYPEMASK | AMMSF_NOCLOCK | AMMSF_RUN)) != 0 ||
        (flags & AMMSF_RENDERTYPEMASK) == AMMSF_RENDERTYPEMASK) {
        return E_INVALIDARG;
    }
    std::string path;
    if (!ToUtf8(fileName, path)) {
        return E_INVALIDARG;
    }
    // A local copy, so the render type of this call does not change which device was added.
    host::AudioDevice* device = audioDevice_;
    switch (flags & AMMSF_RENDERTYPEMASK) {
        case AMMSF_RENDERALLSTREAMS:
            // A device added earlier wins over the host's default. If the host has none either,
            // null is passed on, where AddAudioRenderer would have failed.
            if (!device) {
                device = host::Current().Audio();
            }
            break;
        case AMMSF_NORENDER:
            device = nullptr;
            break;
        // With neither type given, sound goes to the device added through AddMediaStream, or to
        // none.
        default:
            break;
    }
    const HRESULT hr = playback_->Open(path, device);
    if (FAILED(hr)) {
        return hr;
    }
    // Set after the open has succeeded but before Run, so that playback started by AMMSF_RUN
    // already has the setting.
    playback_->SetClockless((flags & AMMSF_NOCLOCK) != 0);
    return (flags & AMMSF_RUN) ? playback_->Run() : S_OK;
}

HRESULT MultiMediaStream::OpenMoniker(IBindCtx*, IMoniker*, DWORD) {
    return E_NOTIMPL;
}

HRESULT MultiMediaStream::Render(DWORD) {
    return E_NOTIMPL;
}

}  // namespace platform::amstream
