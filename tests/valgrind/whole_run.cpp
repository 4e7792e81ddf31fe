// One whole run of the program on the headless machine, for memcheck: the movie in the
// working directory played through once and into its second playback, then a released
// button. Exits 0 when the program ended with 0 after showing the movie. The movie is made
// beforehand, outside the run under test (valgrind_run.sh).
#include <cstdio>
#include <memory>

#include "afx/afxwin.h"
#include "host/headless/headless_host.h"

int main() {
    auto owned = std::make_unique<platform::host::HeadlessHost>();
    platform::host::HeadlessHost& host = *owned;
    platform::host::Install(std::move(owned));
    // Five frames at 25 a second: the release comes during the second playback.
    host.ScheduleMouseUp(300'000);
    const int rc = AfxWinMain();
    const std::size_t shown = host.Frames().size();
    platform::host::Install(nullptr);
    if (rc != 0 || shown < 6) {
        std::fprintf(stderr, "whole_run: exit code %d, %zu frames shown\n", rc, shown);
        return 1;
    }
    return 0;
}
