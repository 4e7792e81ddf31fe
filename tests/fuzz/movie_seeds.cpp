// Writes the seed corpus of the movie fuzzer into the folder named on the command line:
// small movies from the project's movie maker in each video and sound encoding it offers,
// a movie cut short, and bytes that are no movie at all.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "movie/movie_writer.h"

namespace {

struct Seed {
    const char* name;
    const char* video;
    const char* audio;
    int width;
    int height;
    int frames;
};

constexpr Seed kSeeds[] = {
    {"cinepak-pcm16", "cinepak", "pcm_s16le", 64, 48, 4},
    {"cinepak-silent", "cinepak", "none", 80, 64, 3},
    {"msvideo1-pcm8", "msvideo1", "pcm_u8", 64, 48, 3},
    {"mjpeg-imaadpcm", "mjpeg", "adpcm_ima_wav", 64, 48, 3},
    {"rawvideo-msadpcm", "rawvideo", "adpcm_ms", 64, 16, 2},
};

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const Seed& s : kSeeds) {
        kel::movie::MovieOptions options;
        options.videoCodec = s.video;
        options.audioCodec = s.audio;
        options.width = s.width;
        options.height = s.height;
        options.frames = s.frames;
        options.sampleRate = 8000;
        const std::string path = dir + "/" + s.name + ".avi";
        const std::string error = kel::movie::WriteMovie(path, options);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", s.name, error.c_str());
            return 1;
        }
    }
    const std::string whole = ReadBytes(dir + "/" + kSeeds[0].name + ".avi");
    const bool ok = WriteBytes(dir + "/cut-short.avi", whole.substr(0, whole.size() * 2 / 3)) &&
                    WriteBytes(dir + "/header-only.avi", whole.substr(0, 64)) &&
                    WriteBytes(dir + "/not-a-movie.avi", "#EXTM3U\nfile:/etc/passwd\n");
    return ok ? 0 : 1;
}
