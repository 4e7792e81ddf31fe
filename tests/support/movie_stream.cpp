/*
 * Builds a playable movie from the streaming service in one constructor, each part obtained from
 * the one before, and takes it down again in the destructor. A step that fails leaves its pointer
 * null and the later steps are skipped, so callers check HasSample() before they use the sample.
 * Run() needs a non-null stream.
 */
#include "support/movie_stream.h"

#include <initializer_list>
#include <thread>

#include "amstream/stream_reader.h"
#include "com/com.h"

namespace kel::test {

MovieStream::MovieStream(IDirectDraw2* directDraw, const std::string& path) {
    CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER,
                     IID_IAMMultiMediaStream, reinterpret_cast<void**>(&stream));
    if (!stream) {
        return;
    }
    // Widened byte by byte, which is right for ASCII alone.
    const std::u16string wide(path.begin(), path.end());
    stream->Initialize(STREAMTYPE_READ, AMMSF_NOGRAPHTHREAD, nullptr);
    stream->AddMediaStream(directDraw, &MSPID_PrimaryVideo, 0, nullptr);
    audioResult =
        stream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr);
    openResult = stream->OpenFile(wide.c_str(), 0);
    stream->GetMediaStream(MSPID_PrimaryVideo, &media);
    if (media) {
        media->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&video));
    }
    if (video) {
        video->CreateSample(nullptr, nullptr, 0, &sample);
    }
    if (sample) {
        sample->GetSurface(&surface, &rect);
    }
}

MovieStream::~MovieStream() {
    if (running) {
        stream->SetState(STREAMSTATE_STOP);
    }
    // Released in the reverse of the order in which they were obtained.
    for (IUnknown* p : std::initializer_list<IUnknown*>{surface, sample, video, media, stream}) {
        if (p) {
            p->Release();
        }
    }
}

HRESULT MovieStream::Run() {
    // Set even if SetState fails, so the destructor then still asks for a stop.
    running = true;
    return stream->SetState(STREAMSTATE_RUN);
}

bool WaitForReaderThreads(std::chrono::milliseconds limit) {
    using platform::amstream::StreamReader;
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (StreamReader::Alive() > 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return StreamReader::Alive() == 0;
}

}  // namespace kel::test
