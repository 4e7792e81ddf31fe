// A movie opened through the streaming service the way the player opens it: the stream with
// its video on a DirectDraw object and the default audio renderer, one sample and the
// sample's surface. Free of any test framework, so that the movie tests, the memory probe
// and the fuzzer open movies the same way.
#pragma once

#include <chrono>
#include <string>

#include "amstream/amstream.h"
#include "ddraw/ddraw.h"

namespace kel::test {

struct MovieStream {
    // `path` is ASCII. Every part that could be made is kept; the rest stays null.
    MovieStream(IDirectDraw2* directDraw, const std::string& path);
    // Stops a running stream, then releases every part.
    ~MovieStream();
    MovieStream(const MovieStream&) = delete;
    MovieStream& operator=(const MovieStream&) = delete;

    bool HasSample() const { return sample != nullptr && surface != nullptr; }
    HRESULT Run();

    IAMMultiMediaStream* stream = nullptr;
    IMediaStream* media = nullptr;
    IDirectDrawMediaStream* video = nullptr;
    IDirectDrawStreamSample* sample = nullptr;
    IDirectDrawSurface* surface = nullptr;
    RECT rect{};
    HRESULT audioResult = E_FAIL;
    HRESULT openResult = E_FAIL;
    bool running = false;
};

// Waits until every reader thread of the streaming service has ended (a reader busy at
// release ends on its own); false when some are still alive after `limit`.
bool WaitForReaderThreads(std::chrono::milliseconds limit);

}  // namespace kel::test
