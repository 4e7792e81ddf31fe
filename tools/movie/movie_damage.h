// Damaged and hostile test movies, made from a good one the movie writer made: packets a
// decoder rejects, a soundtrack cut out of a longer one, and files that ask the player for
// far more memory or time than a movie needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kel::movie {

enum class Damage {
    kCutFirstSound,  // the first sound chunk loses its start, as if cut out of a longer stream
    kBadVideo,       // a few video chunks in the middle hold only zeros
    kBadSound,       // a few sound chunks in the middle hold only zeros
    kSound1Hz,       // the soundtrack becomes 8-bit sound at 1 Hz, a chunk after every frame
    kSoundBombs,     // runs of large 8-bit sound chunks at 100 Hz after every frame
    kHugeTimeBase,   // 2147483647 seconds per video tick, with runs of empty chunks
    kBigFormat,      // the video format chunk grows to 60 MiB, written as a hole
};

bool ParseDamage(std::string_view name, Damage& out);
const char* DamageName(Damage damage);

// Video frames (in order) whose chunks kBadVideo damages in a movie of `frames` frames.
std::vector<int> DamagedFrames(int frames);
// Sound chunks (in order) that kBadSound damages, of `chunks`.
std::vector<int> DamagedSoundChunks(int chunks);
// Bytes the first sound chunk keeps of every 768 under kCutFirstSound.
constexpr int kCutFirstSoundKept = 729;

// Writes `path` from the movie at `source`. Empty on success, otherwise what went wrong.
std::string DamageMovie(const std::string& source, const std::string& path, Damage damage);

}  // namespace kel::movie
