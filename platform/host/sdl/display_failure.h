// The end of the program when the machine cannot show the picture any more (the window or
// its pixels cannot be made, or memory for them ran out): a player nobody can see or click
// must not play on, so this says why on stderr and ends the process with exit code 1.
// Nothing of the session outlives the process: the X server takes its windows, the kernel
// the single-instance lock and the sound device.
#pragma once

namespace platform::host::sdl {

[[noreturn]] void EndForDisplayFailure(const char* what, const char* why);

}  // namespace platform::host::sdl
