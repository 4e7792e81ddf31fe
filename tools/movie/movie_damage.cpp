/*
 * Turns an AVI into a damaged one by editing it in memory between a read and a write. DamageMovie
 * loads the source into an AviFile, has Apply change its headers or chunk list for the chosen
 * Damage, and writes the result. The first non-empty error string ends the run, so a refused
 * damage never reaches the output path. Chunks are tied to a stream by the first two characters of
 * their id. The choice of which chunks to zero is exposed too, so a caller can work out the
 * damaged places from a count alone.
 */
#include "movie/movie_damage.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "movie/avi_file.h"

namespace kel::movie {
namespace {

// Read in both directions, by ParseDamage and DamageName. A new Damage value needs a row here, or
// it cannot be parsed and its name comes out as "?".
constexpr std::pair<Damage, const char*> kNames[] = {
    {Damage::kCutFirstSound, "cut-first-sound"},
    {Damage::kBadVideo, "bad-video"},
    {Damage::kBadSound, "bad-sound"},
    {Damage::kSound1Hz, "sound-1hz"},
    {Damage::kSoundBombs, "sound-bombs"},
    {Damage::kHugeTimeBase, "huge-time-base"},
    {Damage::kBigFormat, "big-format"},
};

// Offsets inside a stream header and a sound format.
constexpr std::size_t kScale = 20;
constexpr std::size_t kRate = 24;
constexpr std::size_t kLength = 32;
constexpr std::size_t kBufferSize = 36;
constexpr std::size_t kSampleSize = 44;

constexpr std::uint64_t kBigFormatBytes = 60ull << 20;
constexpr int kEmptyRun = 1000;

// Positions near the middle of `count` items, leaving out the first and the last item. With
// offsets 0, 1, 3 a count of 75 gives 37, 38 and 40, a count of 3 gives just 1, and a count of 2
// gives nothing.
std::vector<int> Middle(int count, std::initializer_list<int> offsets) {
    std::vector<int> out;
    for (int o : offsets) {
        const int at = count / 2 + o;
        if (at > 0 && at < count - 1) {
            out.push_back(at);
        }
    }
    return out;
}

// Zeros over every chunk of stream `index` whose place among that stream's chunks is listed.
void ZeroChunks(AviFile& avi, int index, const std::vector<int>& which) {
    // Counts chunks that hold data, as CountChunks does. The two tests must stay alike, or the
    // places in `which` would point at other chunks.
    int n = 0;
    for (AviChunk& c : avi.chunks) {
        if (c.id.compare(0, 2, ChunkId(index, "").substr(0, 2)) != 0 || c.data.empty()) {
            continue;
        }
        if (std::find(which.begin(), which.end(), n) != which.end()) {
            // The chunk keeps its size, so just the payload is spoiled and not the file's
            // structure.
            std::fill(c.data.begin(), c.data.end(), '\0');
        }
        ++n;
    }
}

int CountChunks(const AviFile& avi, int index) {
    const std::string prefix = ChunkId(index, "").substr(0, 2);
    return static_cast<int>(std::count_if(
        avi.chunks.begin(), avi.chunks.end(),
        [&](const AviChunk& c) { return c.id.compare(0, 2, prefix) == 0 && !c.data.empty(); }));
}

// Replaces the soundtrack (or adds one) with 8-bit mono sound at `rate`: `perFrame` chunks of
// `bytes` after every video chunk, a square wave so that it is not silence.
std::string EightBitSound(AviFile& avi, std::uint32_t rate, int perFrame, std::uint32_t bytes) {
    const int video = FindStream(avi, "vids");
    int sound = FindStream(avi, "auds");
    if (video < 0) {
        return "the movie has no video stream";
    }
    if (sound < 0) {
        sound = static_cast<int>(avi.streams.size());
        avi.streams.emplace_back();
    }
    // Taken after the emplace_back above, which may move the streams and would leave an earlier
    // reference dangling.
    AviStream& s = avi.streams[static_cast<std::size_t>(sound)];
    s.header.assign(56, '\0');
    s.header.replace(0, 4, "auds");
    std::uint32_t total = 0;
    s.format.assign(18, '\0');
    SetField16(s.format, 0, 1);  // PCM
    SetField16(s.format, 2, 1);
    SetField32(s.format, 4, rate);
    SetField32(s.format, 8, rate);
    SetField16(s.format, 12, 1);
    SetField16(s.format, 14, 8);
    std::string wave(bytes, '\0');
    for (std::uint32_t i = 0; i < bytes; ++i) {
        // Two samples low, two high: 0x20 and 0xE0 lie 96 below and above 128, the silent level of
        // unsigned 8-bit sound.
        wave[i] = static_cast<char>((i / 2) % 2 ? 0xE0 : 0x20);
    }
    const std::string videoPrefix = ChunkId(video, "").substr(0, 2);
    const std::string soundPrefix = ChunkId(sound, "").substr(0, 2);
    std::vector<AviChunk> chunks;
    for (AviChunk& c : avi.chunks) {
        // Sound chunks of the old track are dropped here, since they no longer match the new
        // format.
        if (c.id.compare(0, 2, soundPrefix) == 0) {
            continue;
        }
        // Worked out before the move below, which may leave c.id empty.
        const bool isVideo = c.id.compare(0, 2, videoPrefix) == 0;
        chunks.push_back(std::move(c));
        for (int i = 0; isVideo && i < perFrame; ++i) {
            chunks.push_back({ChunkId(sound, "wb"), wave, true});
            // One byte is one sample in 8-bit mono, so this byte count also serves as the stream
            // length written below.
            total += bytes;
        }
    }
    avi.chunks = std::move(chunks);
    // Rate over scale is the number of samples per second, so a scale of 1 leaves `rate` as it is.
    SetField32(s.header, kScale, 1);
    SetField32(s.header, kRate, rate);
    SetField32(s.header, kLength, total);
    SetField32(s.header, kBufferSize, bytes);
    SetField32(s.header, kSampleSize, 1);
    SetField32(avi.mainHeader, 24, static_cast<std::uint32_t>(avi.streams.size()));  // dwStreams
    return {};
}

std::string Apply(AviFile& avi, Damage damage) {
    const int video = FindStream(avi, "vids");
    const int sound = FindStream(avi, "auds");
    if (video < 0) {
        return "the movie has no video stream";
    }
    switch (damage) {
        case Damage::kCutFirstSound:
            for (AviChunk& c : avi.chunks) {
                if (sound >= 0 && c.id == ChunkId(sound, "wb") && !c.data.empty()) {
                    // Multiplies before dividing to keep the fraction: a chunk of 4096 bytes keeps
                    // 4096 * 729 / 768 = 3888, and the first 208 go.
                    const std::size_t kept = c.data.size() * kCutFirstSoundKept / 768;
                    c.data.erase(0, c.data.size() - kept);
                    return {};
                }
            }
            return "the movie has no sound chunk";
        case Damage::kBadVideo:
            // The count covers chunks with data, so empty chunks that repeat a frame do not shift
            // the damaged places.
            ZeroChunks(avi, video, DamagedFrames(CountChunks(avi, video)));
            return {};
        case Damage::kBadSound:
            if (sound < 0) {
                return "the movie has no sound stream";
            }
            ZeroChunks(avi, sound, DamagedSoundChunks(CountChunks(avi, sound)));
            return {};
        case Damage::kSound1Hz:
            // At 1 Hz each chunk of 2048 samples claims 2048 seconds of sound.
            return EightBitSound(avi, 1, 1, 2048);
        case Damage::kSoundBombs:
            // Four chunks of 32768 bytes follow each video chunk: 131072 samples, or about 1311
            // seconds at 100 Hz.
            return EightBitSound(avi, 100, 4, 32 << 10);
        case Damage::kHugeTimeBase: {
            AviStream& v = avi.streams[static_cast<std::size_t>(video)];
            SetField32(v.header, kScale, 2147483647u);
            SetField32(v.header, kRate, 1);
            std::vector<AviChunk> chunks;
            const std::string id = ChunkId(video, "dc");
            for (AviChunk& c : avi.chunks) {
                const bool isVideo = c.id.compare(0, 2, id.substr(0, 2)) == 0;
                chunks.push_back(std::move(c));
                // A movie with 75 video chunks gains 75000 empty ones, each taking another tick of
                // the huge time base.
                for (int i = 0; isVideo && i < kEmptyRun; ++i) {
                    chunks.push_back({id, {}, false});
                }
            }
            avi.chunks = std::move(chunks);
            return {};
        }
        case Damage::kBigFormat:
            if (video != 0) {
                return "the video stream is not the first";
            }
            // The padding makes up the difference, so format and padding together come to 60 MiB:
            // a 40-byte format gets 62914520 bytes.
            avi.streams.front().formatPadding = kBigFormatBytes - avi.streams.front().format.size();
            return {};
    }
    return "unknown damage";
}

}  // namespace

// The match is exact, including case, and `out` keeps its old value when the name is unknown.
bool ParseDamage(std::string_view name, Damage& out) {
    for (const auto& [damage, text] : kNames) {
        if (name == text) {
            out = damage;
            return true;
        }
    }
    return false;
}

const char* DamageName(Damage damage) {
    for (const auto& [d, text] : kNames) {
        if (d == damage) {
            return text;
        }
    }
    return "?";
}

// Two neighbours and one more after an intact frame, so the damage covers both a run and a single
// frame.
std::vector<int> DamagedFrames(int frames) {
    return Middle(frames, {0, 1, 3});
}

std::vector<int> DamagedSoundChunks(int chunks) {
    return Middle(chunks, {0, 1, 2});
}

std::string DamageMovie(const std::string& source, const std::string& path, Damage damage) {
    AviFile avi;
    if (std::string error = ReadAvi(source, avi); !error.empty()) {
        return error;
    }
    if (std::string error = Apply(avi, damage); !error.empty()) {
        return error;
    }
    return WriteAvi(path, avi);
}

}  // namespace kel::movie
