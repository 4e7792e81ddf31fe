/*
 * Prints the failure, flushes it because _Exit need not, and ends without running destructors or
 * exit handlers.
 */
#include "host/sdl/display_failure.h"

#include <cstdio>
#include <cstdlib>

namespace platform::host::sdl {

void EndForDisplayFailure(const char* what, const char* why) {
    std::fprintf(stderr, "sdl host: cannot show the picture: %s: %s\n", what, why);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace platform::host::sdl
