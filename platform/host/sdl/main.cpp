// The program's entry point on a real machine: the SDL host, then the framework.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "afx/afxwin.h"
#include "com/server_module.h"
#include "host/sdl/sdl_host.h"

namespace {

// The streaming service is a module of its own beside the program (KEL_STREAMING_MODULE,
// relative to the program's folder): FFmpeg's libraries take about as long to load as
// SDL's start takes, so the module loads while the window comes up.
// Never looked for in the working folder, which is the movie's.
void LoadStreamingModule() {
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= self.size()) {
        std::perror("kel_demo: cannot find the program's own folder for its streaming module");
        return;
    }
    self.resize(static_cast<std::size_t>(n));
    platform::com::LoadServerModule(self.substr(0, self.rfind('/') + 1) + KEL_STREAMING_MODULE);
}

}  // namespace

int main() {
    auto owned = std::make_unique<platform::host::SdlHost>();
    platform::host::SdlHost& host = *owned;
    host.WhenDisplayReady(LoadStreamingModule);
    platform::host::Install(std::move(owned));
    const int exitCode = AfxWinMain();
    // Close the window and take every source off the audio device before static objects
    // are destroyed: the audio thread must not reach a source that is going away. The
    // device itself is left for the process's end to close.
    host.LeaveAudioToProcessEnd();
    platform::host::Install(nullptr);
    return exitCode;
}
