// kel_make_movie: writes a test movie whose frames show their own number, with a tone;
// optionally damaged or made hostile on purpose.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "movie/movie_damage.h"
#include "movie/movie_writer.h"

namespace {

void Usage() {
    std::fputs(
        "usage: kel_make_movie OUTPUT.avi [options]\n"
        "  --codec NAME      video encoder: cinepak (default), msvideo1, mjpeg, rawvideo, ...\n"
        "  --size WxH        picture size, default 320x240\n"
        "  --fps RATE        frames a second, a number or a ratio, default 15\n"
        "  --frames N        frame count, default 75\n"
        "  --audio NAME      pcm_s16le (default), pcm_u8, adpcm_ima_wav, adpcm_ms or none\n"
        "  --rate HZ         sample rate, default 22050\n"
        "  --channels N      channel count, default 1\n"
        "  --tone HZ         tone frequency, default 440\n"
        "  --seconds S       length of the sound, default that of the video\n"
        "  --hold N:COUNT    frame N stays on for COUNT frame times more\n"
        "  --pix-fmt NAME    the video encoder's pixel format\n"
        "  --video-option K=V  an option for the video encoder (repeatable)\n"
        "  --damage KIND     cut-first-sound, bad-video, bad-sound, sound-1hz, sound-bombs,\n"
        "                    huge-time-base or big-format\n"
        "  --picture KIND    plain (default) or detailed: detail below the number's rows\n",
        stderr);
}

// The whole text has to be a number: an empty text or 12x is refused. The limits keep the value
// inside int where long is wider, and also catch the largest or smallest long that strtol returns
// on overflow. On failure out keeps its old value. Negative numbers pass.
bool ParseInt(const char* text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < -1000000000 || v > 1000000000) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// Unlike ParseInt this writes out even when it fails (abc leaves 0); main stops on a failure, so
// that value is not used.
bool ParseDouble(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Splits at the first x: 320x240 gives 320 and 240, while 320x fails on its empty second half and
// 320x240x2 on the x left in it.
bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x).c_str(), w) &&
           ParseInt(text.substr(x + 1).c_str(), h);
}

}  // namespace

int main(int argc, char** argv) {
    // The output name has to come first; a leading dash means an option was put in its place.
    if (argc < 2 || argv[1][0] == '-') {
        Usage();
        return 2;
    }
    kel::movie::MovieOptions options;
    std::optional<kel::movie::Damage> damage;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        // Moves i on to the value, so the loop's own step lands on the next option. The value is
        // taken as it is, even when it starts with a dash.
        const char* value = argv[++i];
        bool ok = true;
        if (option == "--codec") {
            options.videoCodec = value;
        } else if (option == "--size") {
            ok = ParseSize(value, options.width, options.height);
        } else if (option == "--fps") {
            options.frameRate = value;
        } else if (option == "--frames") {
            ok = ParseInt(value, options.frames);
        } else if (option == "--audio") {
            options.audioCodec = value;
        } else if (option == "--rate") {
            ok = ParseInt(value, options.sampleRate);
        } else if (option == "--channels") {
            ok = ParseInt(value, options.channels);
        } else if (option == "--tone") {
            ok = ParseDouble(value, options.toneHz);
        } else if (option == "--seconds") {
            ok = ParseDouble(value, options.audioSeconds);
        } else if (option == "--hold") {
            const std::string text = value;
            const auto colon = text.find(':');
            // 10:3 sets holdAt to 10 and holdFrames to 3; without a colon neither is touched.
            ok = colon != std::string::npos &&
                 ParseInt(text.substr(0, colon).c_str(), options.holdAt) &&
                 ParseInt(text.substr(colon + 1).c_str(), options.holdFrames);
        } else if (option == "--pix-fmt") {
            options.pixelFormat = value;
        } else if (option == "--video-option") {
            const std::string_view kv = value;
            const auto eq = kv.find('=');
            // The key must not be empty but the value may be. Only the first equals sign splits,
            // so a=b=c gives the key a and the value b=c.
            ok = eq != std::string_view::npos && eq > 0;
            if (ok) {
                options.videoOptions.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
            }
        } else if (option == "--damage") {
            kel::movie::Damage d{};
            ok = kel::movie::ParseDamage(value, d);
            // One kind at a time: a later --damage replaces an earlier one.
            damage = d;
        } else if (option == "--picture") {
            options.detailed = std::string_view(value) == "detailed";
            ok = options.detailed || std::string_view(value) == "plain";
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "kel_make_movie: bad option %s %s\n", argv[i - 1], value);
            Usage();
            return 2;
        }
    }
    const std::string out = argv[1];
    // Damage needs a whole movie to start from: for a.avi that is a.avi.good, removed again below
    // whether or not the damage worked.
    const std::string written = damage ? out + ".good" : out;
    std::string error = kel::movie::WriteMovie(written, options);
    if (error.empty() && damage) {
        error = kel::movie::DamageMovie(written, out, *damage);
        std::remove(written.c_str());
    }
    // Exit code 1 is for a movie that could not be written or damaged, 2 for a bad command line.
    if (!error.empty()) {
        std::fprintf(stderr, "kel_make_movie: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
