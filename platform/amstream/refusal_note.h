// Inside the streaming service, not part of the platform's outward face.
// The one line on stderr that says why a movie was refused for going over a budget. The
// player retries its movie at every idle spell, so a reason is written once, not per try.
#pragma once

namespace platform::amstream {

// `why` is a string literal; it is written when it differs from the last one written.
void NoteRefused(const char* why);

}  // namespace platform::amstream
