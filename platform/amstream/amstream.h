// The multimedia streaming service: a multimedia stream opened on a movie file, a primary
// video stream that decodes into DirectDraw sample surfaces made on the caller's DirectDraw
// object, a primary audio stream played by the default renderer (the host's audio device),
// and samples whose synchronous Update yields one frame per call, each when it is due.
//
// Interfaces keep their published method order. Nothing here builds a filter graph: the
// methods for graphs, filters, monikers, events, shared samples, format changes and
// asynchronous updates answer E_NOTIMPL, and Seek answers MS_E_NOSEEKING (a new stream
// starts the movie again).
#pragma once

#include <cstdint>

#include "com/com.h"
#include "ddraw/ddraw.h"
#include "win32/types.h"

// Result codes.
constexpr HRESULT MS_S_PENDING = 0x00040001;
constexpr HRESULT MS_S_NOUPDATE = 0x00040002;
constexpr HRESULT MS_S_ENDOFSTREAM = 0x00040004;
constexpr HRESULT MS_E_SAMPLEALLOC = static_cast<HRESULT>(0x80040401);
constexpr HRESULT MS_E_PURPOSEID = static_cast<HRESULT>(0x80040402);
constexpr HRESULT MS_E_NOSTREAM = static_cast<HRESULT>(0x80040403);
constexpr HRESULT MS_E_NOSEEKING = static_cast<HRESULT>(0x80040404);
constexpr HRESULT MS_E_INCOMPATIBLE = static_cast<HRESULT>(0x80040405);
constexpr HRESULT MS_E_BUSY = static_cast<HRESULT>(0x80040406);
constexpr HRESULT MS_E_NOTINIT = static_cast<HRESULT>(0x80040407);
constexpr HRESULT MS_E_SOURCEALREADYDEFINED = static_cast<HRESULT>(0x80040408);
constexpr HRESULT MS_E_INVALIDSTREAMTYPE = static_cast<HRESULT>(0x80040409);
constexpr HRESULT MS_E_NOTRUNNING = static_cast<HRESULT>(0x8004040A);
// The movie is not a file this service can play.
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022F);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265);
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216);

// Identifiers.
using MSPID = GUID;
using REFMSPID = const MSPID&;
extern const CLSID CLSID_AMMultiMediaStream;
extern const IID IID_IMultiMediaStream;
extern const IID IID_IAMMultiMediaStream;
extern const IID IID_IMediaStream;
extern const IID IID_IDirectDrawMediaStream;
extern const IID IID_IStreamSample;
extern const IID IID_IDirectDrawStreamSample;
extern const MSPID MSPID_PrimaryVideo;
extern const MSPID MSPID_PrimaryAudio;

// Stream times are in units of 100 ns.
using STREAM_TIME = std::int64_t;

enum STREAM_TYPE { STREAMTYPE_READ = 0, STREAMTYPE_WRITE = 1, STREAMTYPE_TRANSFORM = 2 };
enum STREAM_STATE { STREAMSTATE_STOP = 0, STREAMSTATE_RUN = 1 };

// IAMMultiMediaStream::Initialize.
constexpr DWORD AMMSF_NOGRAPHTHREAD = 0x1;
// IAMMultiMediaStream::AddMediaStream.
constexpr DWORD AMMSF_ADDDEFAULTRENDERER = 0x1;
constexpr DWORD AMMSF_CREATEPEER = 0x2;
constexpr DWORD AMMSF_STOPIFNOSAMPLES = 0x4;
constexpr DWORD AMMSF_NOSTALL = 0x8;
// IAMMultiMediaStream::OpenFile.
constexpr DWORD AMMSF_RENDERTYPEMASK = 0x3;
constexpr DWORD AMMSF_RENDERTOEXISTING = 0x0;
constexpr DWORD AMMSF_RENDERALLSTREAMS = 0x1;
constexpr DWORD AMMSF_NORENDER = 0x2;
constexpr DWORD AMMSF_NOCLOCK = 0x4;
constexpr DWORD AMMSF_RUN = 0x8;
// IMultiMediaStream::GetInformation.
constexpr DWORD MMSSF_HASCLOCK = 0x1;
constexpr DWORD MMSSF_SUPPORTSEEK = 0x2;
constexpr DWORD MMSSF_ASYNCHRONOUS = 0x4;
// IStreamSample::Update.
constexpr DWORD SSUPDATE_ASYNC = 0x1;
constexpr DWORD SSUPDATE_CONTINUOUS = 0x2;
// IStreamSample::CompletionStatus.
constexpr DWORD COMPSTAT_NOUPDATEOK = 0x1;
constexpr DWORD COMPSTAT_WAIT = 0x2;
constexpr DWORD COMPSTAT_ABORT = 0x4;
// IDirectDrawMediaStream::GetFormat.
constexpr DWORD DDSFF_PROGRESSIVERENDER = 0x1;

using PAPCFUNC = void (*)(UINT_PTR data);

// Filter-graph objects: named in the interfaces, never made here.
struct IGraphBuilder;
struct IMediaStreamFilter;
struct IBindCtx;
struct IMoniker;

struct IMediaStream;
struct IStreamSample;

struct IMultiMediaStream : IUnknown {
    virtual HRESULT GetInformation(DWORD* flags, STREAM_TYPE* type) = 0;
    virtual HRESULT GetMediaStream(REFMSPID purposeId, IMediaStream** stream) = 0;
    virtual HRESULT EnumMediaStreams(LONG index, IMediaStream** stream) = 0;
    virtual HRESULT GetState(STREAM_STATE* state) = 0;
    virtual HRESULT SetState(STREAM_STATE state) = 0;
    virtual HRESULT GetTime(STREAM_TIME* time) = 0;
    virtual HRESULT GetDuration(STREAM_TIME* duration) = 0;
    virtual HRESULT Seek(STREAM_TIME seekTime) = 0;
    virtual HRESULT GetEndOfStreamEventHandle(HANDLE* eos) = 0;

  protected:
    ~IMultiMediaStream() = default;
};

struct IAMMultiMediaStream : IMultiMediaStream {
    virtual HRESULT Initialize(STREAM_TYPE type, DWORD flags, IGraphBuilder* filterGraph) = 0;
    virtual HRESULT GetFilterGraph(IGraphBuilder** graph) = 0;
    virtual HRESULT GetFilter(IMediaStreamFilter** filter) = 0;
    virtual HRESULT AddMediaStream(IUnknown* streamObject, const MSPID* purposeId, DWORD flags,
                                   IMediaStream** newStream) = 0;
    virtual HRESULT OpenFile(LPCWSTR fileName, DWORD flags) = 0;
    virtual HRESULT OpenMoniker(IBindCtx* context, IMoniker* moniker, DWORD flags) = 0;
    virtual HRESULT Render(DWORD flags) = 0;

  protected:
    ~IAMMultiMediaStream() = default;
};

struct IMediaStream : IUnknown {
    virtual HRESULT GetMultiMediaStream(IMultiMediaStream** multiMediaStream) = 0;
    virtual HRESULT GetInformation(MSPID* purposeId, STREAM_TYPE* type) = 0;
    virtual HRESULT SetSameFormat(IMediaStream* streamThatHasDesiredFormat, DWORD flags) = 0;
    virtual HRESULT AllocateSample(DWORD flags, IStreamSample** sample) = 0;
    virtual HRESULT CreateSharedSample(IStreamSample* existingSample, DWORD flags,
                                       IStreamSample** newSample) = 0;
    virtual HRESULT SendEndOfStream(DWORD flags) = 0;

  protected:
    ~IMediaStream() = default;
};

struct IStreamSample : IUnknown {
    virtual HRESULT GetMediaStream(IMediaStream** mediaStream) = 0;
    virtual HRESULT GetSampleTimes(STREAM_TIME* startTime, STREAM_TIME* endTime,
                                   STREAM_TIME* currentTime) = 0;
    virtual HRESULT SetSampleTimes(const STREAM_TIME* startTime, const STREAM_TIME* endTime) = 0;
    // Synchronous with flags 0, no event and no completion routine: returns when the sample
    // holds the next frame and that frame is due, or with a result other than S_OK when the
    // stream has no more (MS_S_ENDOFSTREAM) or cannot decode it (a failure).
    virtual HRESULT Update(DWORD flags, HANDLE event, PAPCFUNC apcFunction, UINT_PTR apcData) = 0;
    virtual HRESULT CompletionStatus(DWORD flags, DWORD milliseconds) = 0;

  protected:
    ~IStreamSample() = default;
};

struct IDirectDrawStreamSample;

struct IDirectDrawMediaStream : IMediaStream {
    virtual HRESULT GetFormat(DDSURFACEDESC* current, IDirectDrawPalette** palette,
                              DDSURFACEDESC* desired, DWORD* flags) = 0;
    virtual HRESULT SetFormat(const DDSURFACEDESC* format, IDirectDrawPalette* palette) = 0;
    virtual HRESULT GetDirectDraw(IDirectDraw** directDraw) = 0;
    virtual HRESULT SetDirectDraw(IDirectDraw* directDraw) = 0;
    // Without a surface the stream makes one of the movie's own size in the display's
    // pixel format; a given surface receives the frames scaled into `rect` (or the whole
    // surface).
    virtual HRESULT CreateSample(IDirectDrawSurface* surface, const RECT* rect, DWORD flags,
                                 IDirectDrawStreamSample** sample) = 0;
    virtual HRESULT GetTimePerFrame(STREAM_TIME* frameTime) = 0;

  protected:
    ~IDirectDrawMediaStream() = default;
};

struct IDirectDrawStreamSample : IStreamSample {
    virtual HRESULT GetSurface(IDirectDrawSurface** surface, RECT* rect) = 0;
    virtual HRESULT SetRect(const RECT* rect) = 0;

  protected:
    ~IDirectDrawStreamSample() = default;
};
