/*
 * Prints a refusal reason to stderr only when its pointer, not its text, differs from the last.
 */
#include "amstream/refusal_note.h"

#include <atomic>
#include <cstdio>

namespace platform::amstream {

void NoteRefused(const char* why) {
    static std::atomic<const char*> last{nullptr};
    if (last.exchange(why) != why) {
        std::fprintf(stderr, "amstream: movie refused: %s\n", why);
    }
}

}  // namespace platform::amstream
