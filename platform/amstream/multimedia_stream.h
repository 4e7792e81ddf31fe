// Inside the streaming service, not part of the platform's outward face.
// The multimedia stream object (CLSID_AMMultiMediaStream): initialised for reading, given a
// primary video stream on a DirectDraw object and the default audio renderer, then opened
// on a movie file and run.
#pragma once

#include <memory>

#include "amstream/amstream.h"
#include "amstream/playback.h"

namespace platform::amstream {

class VideoStream;

class MultiMediaStream final : public IAMMultiMediaStream, public com::RefCounted {
  public:
    MultiMediaStream();
    ~MultiMediaStream() override;

    // The class factory that CoCreateInstance reaches.
    static HRESULT Create(IUnknown* outer, REFIID riid, void** out);

    HRESULT QueryInterface(REFIID riid, void** out) override;
    KEL_COM_REFCOUNT()

    // IMultiMediaStream.
    HRESULT GetInformation(DWORD* flags, STREAM_TYPE* type) override;
    HRESULT GetMediaStream(REFMSPID purposeId, IMediaStream** stream) override;
    HRESULT EnumMediaStreams(LONG index, IMediaStream** stream) override;
    HRESULT GetState(STREAM_STATE* state) override;
    HRESULT SetState(STREAM_STATE state) override;
    HRESULT GetTime(STREAM_TIME* time) override;
    HRESULT GetDuration(STREAM_TIME* duration) override;
    HRESULT Seek(STREAM_TIME seekTime) override;
    HRESULT GetEndOfStreamEventHandle(HANDLE* eos) override;

    // IAMMultiMediaStream.
    HRESULT Initialize(STREAM_TYPE type, DWORD flags, IGraphBuilder* filterGraph) override;
    HRESULT GetFilterGraph(IGraphBuilder** graph) override;
    HRESULT GetFilter(IMediaStreamFilter** filter) override;
    HRESULT AddMediaStream(IUnknown* streamObject, const MSPID* purposeId, DWORD flags,
                           IMediaStream** newStream) override;
    HRESULT OpenFile(LPCWSTR fileName, DWORD flags) override;
    HRESULT OpenMoniker(IBindCtx* context, IMoniker* moniker, DWORD flags) override;
    HRESULT Render(DWORD flags) override;

  private:
    HRESULT Open(LPCWSTR fileName, DWORD flags);
    HRESULT AddVideo(IUnknown* directDraw, IMediaStream** newStream);
    HRESULT AddAudioRenderer(IUnknown* streamObject, DWORD flags, IMediaStream** newStream);

    std::shared_ptr<Playback> playback_ = std::make_shared<Playback>();
    bool initialized_ = false;
    VideoStream* video_ = nullptr;
    host::AudioDevice* audioDevice_ = nullptr;  // set once the default renderer is added
};

}  // namespace platform::amstream
