// Sleeping and the tick count, on the host's clock (virtual on the headless host).
#include "host/host.h"
#include "win32/sync.h"

void Sleep(DWORD milliseconds) {
    platform::host::Current().SleepMicros(static_cast<std::uint64_t>(milliseconds) * 1000u);
}

// Milliseconds of the host's clock, wrapping as a 32-bit count does.
DWORD GetTickCount() {
    return static_cast<DWORD>(platform::host::Current().NowMicros() / 1000u);
}
