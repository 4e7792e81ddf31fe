// A movie yields each of its frames once, in order, each when it is due on the stream
// clock, and then the end of the stream; for every codec the tool can write.
#include <cmath>

#include "movie_fixture.h"

extern "C" {
#include <libavutil/parseutils.h>
}

namespace kel::test {
namespace {

struct CodecCase {
    const char* name;
    const char* video;
    const char* audio;
    int width;
    int height;
    // Kept as text because a rate may be a fraction such as 30000/1001, which DueMicros parses.
    const char* fps;
    int frames;
    int rate;
    int channels;
};

// Tests below pick rows by position (0, 1, 3 and 4), so new rows belong at the end. Reordering
// would change the sizes and rates those tests rely on.
const CodecCase kCodecs[] = {
    {"Cinepak_Pcm16", "cinepak", "pcm_s16le", 128, 96, "15", 6, 22050, 1},
    {"Video1_Pcm8", "msvideo1", "pcm_u8", 128, 96, "25", 8, 11025, 1},
    {"Mjpeg_ImaAdpcm", "mjpeg", "adpcm_ima_wav", 160, 120, "30000/1001", 8, 22050, 2},
    {"Raw_MsAdpcm", "rawvideo", "adpcm_ms", 96, 64, "12", 6, 44100, 2},
    {"Video1_Silent", "msvideo1", "none", 64, 48, "10", 5, 22050, 1},
};

void PrintTo(const CodecCase& c, std::ostream* os) {
    *os << c.name;
}

movie::MovieOptions OptionsOf(const CodecCase& c) {
    movie::MovieOptions options;
    options.videoCodec = c.video;
    options.audioCodec = c.audio;
    options.width = c.width;
    options.height = c.height;
    options.frameRate = c.fps;
    options.frames = c.frames;
    options.sampleRate = c.rate;
    options.channels = c.channels;
    return options;
}

// Microseconds at which frame `n` of a movie at `fps` is due.
double DueMicros(const char* fps, int n) {
    AVRational rate{0, 1};
    av_parse_video_rate(&rate, fps);
    // Worked in floating point so that fractions survive: frame 3 at 30000/1001 is due at 3 * 1e6
    // * 1001 / 30000 = 100100, and frame 1 at 15 is due at 66666.67.
    return n * 1e6 * rate.den / rate.num;
}

void ExpectOnTime(const PlayRecord& r, const char* fps, int frames) {
    // The size is asserted first because the loop indexes by frame. A failure here leaves only
    // this helper, and the calling test goes on.
    ASSERT_EQ(r.returnedAt.size(), static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) {
        const double due = DueMicros(fps, n);
        // The recorded times are whole microseconds, so the due time is rounded down: 66666 is
        // early enough for a frame due at 66666.67. The upper bound allows one millisecond of
        // lateness.
        EXPECT_GE(static_cast<double>(r.returnedAt[n]), std::floor(due)) << "frame " << n;
        EXPECT_LE(static_cast<double>(r.returnedAt[n]), due + 1000.0) << "frame " << n;
    }
    // The end comes when the last frame has had its time.
    const double end = DueMicros(fps, frames);
    // The due time of the frame after the last is the movie's length: six frames at 15 per second
    // end at 400000.
    EXPECT_GE(static_cast<double>(r.endedAt), std::floor(end));
    EXPECT_LE(static_cast<double>(r.endedAt), end + 1000.0);
}

// The frame numbers of a complete playback: 3 gives {0, 1, 2}. Comparing with it catches missing,
// repeated and swapped frames at once.
std::vector<int> Count(int n) {
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i) {
        v[i] = i;
    }
    return v;
}

class CodecPlayback : public MovieTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(CodecPlayback, EveryFrameOnceInOrderOnTimeThenTheEnd) {
    const CodecCase& c = GetParam();
    const std::string path = Make("movie.avi", OptionsOf(c));
    const PlayRecord r = Play(path);
    // Asserted first because without a sample there were no updates, and the checks below would
    // only add noise.
    ASSERT_TRUE(r.sample);
    EXPECT_EQ(r.frames, Count(c.frames));
    EXPECT_EQ(r.end, MS_S_ENDOFSTREAM);
    ExpectOnTime(r, c.fps, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecPlayback, ::testing::ValuesIn(kCodecs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MovieTest, WithoutAnAudioDeviceTheVideoPlaysOnTheHostClock) {
    platform::host::MachineConfig config;
    config.audioDevice = false;
    // The machine is replaced before the movie and the player are made, so both meet one that has
    // no audio device.
    NewMachine(config);
    movie::MovieOptions options = OptionsOf(kCodecs[1]);
    const std::string path = Make("movie.avi", options);
    {
        // This player lives only in the inner block and is gone before Play starts its own
        // playback. It shows that the missing device is reported for the audio while the video
        // sample is still made.
        Player player(DirectDraw(), path);
        EXPECT_EQ(player.AudioResult(), VFW_E_NO_AUDIO_HARDWARE);
        EXPECT_TRUE(player.HasSample());
    }
    const PlayRecord r = Play(path);
    EXPECT_EQ(r.frames, Count(options.frames));
    EXPECT_EQ(r.end, MS_S_ENDOFSTREAM);
    ExpectOnTime(r, options.frameRate.c_str(), options.frames);
}

TEST_F(MovieTest, SoundShorterThanTheVideoKeepsTheClockGoing) {
    movie::MovieOptions options = OptionsOf(kCodecs[0]);
    // The video lasts 6 / 15 = 0.4 s, so the sound runs out during the second frame and the
    // remaining frames have to come on time without it.
    options.audioSeconds = 0.1;
    const PlayRecord r = Play(Make("movie.avi", options));
    EXPECT_EQ(r.frames, Count(options.frames));
    ExpectOnTime(r, options.frameRate.c_str(), options.frames);
}

TEST_F(MovieTest, TheSampleSurfaceHasTheMoviesSizeAndTheDisplaysFormat) {
    movie::MovieOptions options = OptionsOf(kCodecs[3]);
    Player player(DirectDraw(), Make("movie.avi", options));
    ASSERT_TRUE(player.HasSample());
    const RECT r = player.Rect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, options.width);
    EXPECT_EQ(r.bottom, options.height);
    DDSURFACEDESC surface{};
    // DirectDraw has the caller fill in dwSize before a call, so each description needs it set
    // first.
    surface.dwSize = sizeof surface;
    DDSURFACEDESC display{};
    display.dwSize = sizeof display;
    ASSERT_EQ(player.Surface()->GetSurfaceDesc(&surface), DD_OK);
    ASSERT_EQ(DirectDraw()->GetDisplayMode(&display), DD_OK);
    EXPECT_EQ(surface.dwWidth, static_cast<DWORD>(options.width));
    EXPECT_EQ(surface.dwHeight, static_cast<DWORD>(options.height));
    // The size comes from the movie but the depth and masks come from the display, so the two
    // halves are compared with different sources.
    EXPECT_EQ(surface.ddpfPixelFormat.dwRGBBitCount, display.ddpfPixelFormat.dwRGBBitCount);
    EXPECT_EQ(surface.ddpfPixelFormat.dwRBitMask, display.ddpfPixelFormat.dwRBitMask);
}

TEST_F(MovieTest, ALateCallerSeesFramesPassedOverButNeverMoreThanThreeInARow) {
    movie::MovieOptions options = OptionsOf(kCodecs[4]);
    options.frames = 40;
    // Each update comes three and a half frame times after the one before.
    const PlayRecord r = Play(Make("movie.avi", options), 1000, 350'000);
    // Forty frames last 4 s, and an update every 0.35 s fits about eleven times. Steps of at most
    // four frames also need about ten updates, so 8 leaves some slack.
    ASSERT_GE(r.frames.size(), 8u);
    EXPECT_LT(r.frames.size(), 40u);
    EXPECT_EQ(r.frames.front(), 0);
    for (std::size_t i = 1; i < r.frames.size(); ++i) {
        EXPECT_GT(r.frames[i], r.frames[i - 1]);
        // A difference of 4 means three frames were passed over: from 8 to 12 the skipped ones are
        // 9, 10 and 11.
        EXPECT_LE(r.frames[i] - r.frames[i - 1], 4) << "at update " << i;
    }
    EXPECT_EQ(r.end, MS_S_ENDOFSTREAM);
}

TEST_F(MovieTest, UpdatesNeedARunningStreamAndAStopPausesIt) {
    movie::MovieOptions options = OptionsOf(kCodecs[0]);
    Player player(DirectDraw(), Make("movie.avi", options));
    ASSERT_TRUE(player.HasSample());
    EXPECT_EQ(player.Update(), MS_E_NOTRUNNING);
    ASSERT_EQ(player.Run(), S_OK);
    ASSERT_EQ(player.Update(), S_OK);
    ASSERT_EQ(player.Update(), S_OK);
    // Frame numbers start at 0, so two updates end on frame 1.
    EXPECT_EQ(player.Shown(), 1);
    ASSERT_EQ(player.Stream()->SetState(STREAMSTATE_STOP), S_OK);
    STREAM_STATE state = STREAMSTATE_RUN;
    EXPECT_EQ(player.Stream()->GetState(&state), S_OK);
    EXPECT_EQ(state, STREAMSTATE_STOP);
    // The refused update must not use up a frame, as the first update after the restart is
    // expected to show frame 2.
    EXPECT_EQ(player.Update(), MS_E_NOTRUNNING);
    // A long pause while stopped does not make the next frames late.
    Host().SleepMicros(5'000'000);
    // Taken after the pause, so the limit below measures only the two updates that follow the
    // restart.
    const std::uint64_t resumed = Host().NowMicros();
    ASSERT_EQ(player.Run(), S_OK);
    ASSERT_EQ(player.Update(), S_OK);
    EXPECT_EQ(player.Shown(), 2);
    ASSERT_EQ(player.Update(), S_OK);
    EXPECT_EQ(player.Shown(), 3);
    // Two frame times at 15 per second plus a millisecond, 134334 in all. A stream clock that had
    // counted the five seconds would have made these frames late.
    EXPECT_LE(Host().NowMicros() - resumed, 2 * 66'667u + 1000u);
}

TEST_F(MovieTest, OpenedWithoutAClockAndRunningTheFramesComeAtOnce) {
    movie::MovieOptions options = OptionsOf(kCodecs[0]);
    const std::string path = Make("movie.avi", options);
    const std::u16string wide(path.begin(), path.end());
    IAMMultiMediaStream* stream = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IAMMultiMediaStream, reinterpret_cast<void**>(&stream)),
              S_OK);
    ASSERT_EQ(stream->Initialize(STREAMTYPE_READ, 0, nullptr), S_OK);
    IMediaStream* media = nullptr;
    ASSERT_EQ(stream->AddMediaStream(DirectDraw(), &MSPID_PrimaryVideo, 0, &media), S_OK);
    // The run flag starts the stream as part of the open, so there is no SetState call here and
    // the state is checked right after.
    ASSERT_EQ(stream->OpenFile(wide.c_str(), AMMSF_NOCLOCK | AMMSF_RUN), S_OK);
    STREAM_STATE state = STREAMSTATE_STOP;
    ASSERT_EQ(stream->GetState(&state), S_OK);
    EXPECT_EQ(state, STREAMSTATE_RUN);
    IDirectDrawMediaStream* video = nullptr;
    ASSERT_EQ(media->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&video)),
              S_OK);
    IDirectDrawStreamSample* sample = nullptr;
    ASSERT_EQ(video->CreateSample(nullptr, nullptr, 0, &sample), S_OK);
    IDirectDrawSurface* surface = nullptr;
    RECT rect{};
    ASSERT_EQ(sample->GetSurface(&surface, &rect), S_OK);
    const std::uint64_t start = Host().NowMicros();
    for (int n = 0; n < options.frames; ++n) {
        // With no flags, event or callback the update is synchronous, so the surface can be read
        // as soon as it returns.
        ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
        EXPECT_EQ(ShownFrame(surface, rect), n);
    }
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);
    // Exact equality is meant: at 15 per second these frames would take 400000 microseconds, and
    // none of that may be waited for.
    EXPECT_EQ(Host().NowMicros(), start);
    // GetSurface handed out its own reference, which is released in addition to the sample's.
    surface->Release();
    sample->Release();
    video->Release();
    media->Release();
    stream->Release();
}

}  // namespace
}  // namespace kel::test
