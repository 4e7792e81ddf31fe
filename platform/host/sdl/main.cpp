// The program's entry point on a real machine: the SDL host, then the framework.
#include <memory>

#include "afx/afxwin.h"
#include "host/sdl/sdl_host.h"

int main() {
    platform::host::Install(std::make_unique<platform::host::SdlHost>());
    const int exitCode = AfxWinMain();
    // Close the window and the audio device before static objects are destroyed: the
    // audio thread must not reach a source that is going away.
    platform::host::Install(nullptr);
    return exitCode;
}
