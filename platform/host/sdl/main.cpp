// The program's entry point on a real machine: the SDL host, then the framework.
#include <memory>

#include "afx/afxwin.h"
#include "host/sdl/sdl_host.h"

int main() {
    auto owned = std::make_unique<platform::host::SdlHost>();
    platform::host::SdlHost& host = *owned;
    platform::host::Install(std::move(owned));
    const int exitCode = AfxWinMain();
    // Close the window and take every source off the audio device before static objects
    // are destroyed: the audio thread must not reach a source that is going away. The
    // device itself is left for the process's end to close.
    host.LeaveAudioToProcessEnd();
    platform::host::Install(nullptr);
    return exitCode;
}
