// Every stream, sample and surface is released; the calls around a playback answer as the
// player relies on; planned faults reach the player's failure paths.
#include <malloc.h>

#include "fault/fault.h"
#include "movie_fixture.h"

namespace kel::test {
namespace {

// Three frames at 30 a second last 0.1 s, which is the 1'000'000 units of 100 ns that the duration
// check below expects. Changing the frames or the rate here changes that figure and the frame
// lists the tests compare.
movie::MovieOptions TinyMovie() {
    movie::MovieOptions options;
    options.videoCodec = "msvideo1";
    options.width = 64;
    options.height = 48;
    options.frames = 3;
    options.frameRate = "30";
    options.audioCodec = "adpcm_ima_wav";
    return options;
}

TEST_F(MovieTest, HundredPlaybacksLeaveNoObjectAndNoMemoryBehind) {
    const std::string path = Make("movie.avi", TinyMovie());
    // The baseline is taken before the first playback. Play destroys its Player before it returns,
    // so the count must be back at this figure after each round.
    const int streams = platform::com::LiveObjects("amstream");
    [[maybe_unused]] std::size_t heapAfterWarmUp = 0;
    for (int i = 0; i < 100; ++i) {
        // The first 20 playbacks are a warm-up: what is allocated once and then kept is already in
        // the heap figure and does not look like a leak.
        if (i == 20) {
            // A fresh machine, so that the sound the old one recorded is gone.
            NewMachine({});
            // Reader threads free their movie some time after the stream is released; a heap
            // figure read before they end would include memory that is about to go.
            WaitForReaders();
            heapAfterWarmUp = mallinfo2().uordblks;
        }
        const PlayRecord r = Play(path);
        ASSERT_EQ(r.frames, (std::vector<int>{0, 1, 2})) << "playback " << i;
        ASSERT_EQ(r.end, MS_S_ENDOFSTREAM);
        ASSERT_EQ(platform::com::LiveObjects("amstream"), streams) << "playback " << i;
        // Only the DirectDraw object itself is left of the display's side.
        ASSERT_EQ(platform::com::LiveObjects("ddraw"), 1) << "playback " << i;
    }
    // The same two steps as before the first figure, so that both are taken with no recorded sound
    // and no reader thread left.
    NewMachine({});
    WaitForReaders();
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's allocator keeps no such count
    // Playbacks 20 to 99 lie between the two figures. With 65'536 bytes allowed over these 80, a
    // leak of 820 bytes in each (65'600) already fails.
    EXPECT_LT(mallinfo2().uordblks, heapAfterWarmUp + (64u << 10));
#endif
}

TEST_F(MovieTest, ReleasingInAnyOrderFreesEverythingAndStopsTheSound) {
    const std::string path = Make("movie.avi", TinyMovie());
    auto* player = new Player(DirectDraw(), path);
    ASSERT_TRUE(player->HasSample());
    ASSERT_EQ(player->Run(), S_OK);
    ASSERT_EQ(player->Update(), S_OK);
    // The stream goes first while the sample still lives: the sound stops with it.
    IDirectDrawStreamSample* sample = player->Sample();
    // This reference keeps the sample alive past the player. It has to be given back at the end,
    // or TearDown finds one stream object too many.
    sample->AddRef();
    delete player;
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_E_NOTRUNNING);
    const std::size_t heard = Host().PlayedAudio().size();
    Host().SleepMicros(100'000);
    const std::vector<std::int16_t> later = Host().PlayedAudio();
    // Only what was recorded after the release is looked at: samples from index `heard` on must be
    // zero. If the host recorded nothing more, the range is empty and the check holds as well.
    EXPECT_TRUE(std::all_of(later.begin() + static_cast<std::ptrdiff_t>(heard), later.end(),
                            [](std::int16_t s) { return s == 0; }));
    EXPECT_GT(platform::com::LiveObjects("amstream"), 0);
    sample->Release();
}

TEST_F(MovieTest, CallsOutOfOrderAreRefused) {
    const std::string path = Make("movie.avi", TinyMovie());
    // Widening byte by byte is enough because the temporary folder's path and the file name are
    // plain ASCII.
    const std::u16string wide(path.begin(), path.end());
    IAMMultiMediaStream* stream = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IAMMultiMediaStream, reinterpret_cast<void**>(&stream)),
              S_OK);
    EXPECT_EQ(stream->OpenFile(wide.c_str(), 0), MS_E_NOTINIT);
    // A refused Initialize leaves the object uninitialised, so the valid call after it must still
    // succeed.
    EXPECT_EQ(stream->Initialize(STREAMTYPE_WRITE, 0, nullptr), MS_E_INVALIDSTREAMTYPE);
    ASSERT_EQ(stream->Initialize(STREAMTYPE_READ, AMMSF_NOGRAPHTHREAD, nullptr), S_OK);
    IMediaStream* media = nullptr;
    EXPECT_EQ(stream->GetMediaStream(MSPID_PrimaryVideo, &media), MS_E_NOSTREAM);
    ASSERT_EQ(stream->AddMediaStream(DirectDraw(), &MSPID_PrimaryVideo, 0, nullptr), S_OK);
    EXPECT_EQ(stream->AddMediaStream(DirectDraw(), &MSPID_PrimaryVideo, 0, nullptr),
              MS_E_PURPOSEID);
    ASSERT_EQ(stream->GetMediaStream(MSPID_PrimaryVideo, &media), S_OK);
    // The default renderer plays the sound; it is no stream of its own.
    ASSERT_EQ(
        stream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr),
        S_OK);
    IMediaStream* audio = nullptr;
    EXPECT_EQ(stream->GetMediaStream(MSPID_PrimaryAudio, &audio), MS_E_NOSTREAM);

    IDirectDrawMediaStream* video = nullptr;
    ASSERT_EQ(media->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&video)),
              S_OK);
    IDirectDrawStreamSample* sample = nullptr;
    // The video stream exists, but without an open file there is no picture format to make a
    // sample from. The call must also leave `sample` null.
    EXPECT_EQ(video->CreateSample(nullptr, nullptr, 0, &sample), MS_E_NOTINIT);
    EXPECT_EQ(sample, nullptr);
    EXPECT_EQ(stream->SetState(STREAMSTATE_RUN), MS_E_NOTINIT);
    ASSERT_EQ(stream->OpenFile(wide.c_str(), 0), S_OK);
    EXPECT_EQ(stream->OpenFile(wide.c_str(), 0), MS_E_SOURCEALREADYDEFINED);
    STREAM_TIME frame = 0;
    EXPECT_EQ(video->GetTimePerFrame(&frame), S_OK);
    // The time is kept in whole microseconds: 1'000'000 / 30 gives 33'333, times ten is 333'330
    // and not 333'333. Three of these make 999'990, so the duration is not simply their sum.
    EXPECT_EQ(frame, 333'330);
    STREAM_TIME duration = 0;
    EXPECT_EQ(stream->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 1'000'000);  // three frames at 30 a second
    EXPECT_EQ(stream->Seek(0), MS_E_NOSEEKING);
    video->Release();
    media->Release();
    stream->Release();
}

TEST_F(MovieTest, PlannedFaultsReachThePlayersFailurePaths) {
    const std::string path = Make("movie.avi", TinyMovie());
    // The flag tells whether the player still gets its sample. The first three faults strike while
    // the playback is set up, the last one only once it runs.
    const std::pair<const char*, bool> cases[] = {
        {"OpenFile", false}, {"CreateSample", false}, {"CreateSurface", false}, {"Update", true}};
    for (const auto& [operation, sampleMade] : cases) {
        SCOPED_TRACE(operation);
        // One plan makes one call fail: the second Play below succeeds although nothing is reset
        // in between.
        platform::fault::Plan(operation, E_OUTOFMEMORY);
        const PlayRecord r = Play(path);
        EXPECT_EQ(r.sample, sampleMade);
        EXPECT_TRUE(r.frames.empty());
        // Without a sample Play returns before its loop and `end` keeps its initial S_OK, so there
        // is no error to compare.
        if (sampleMade) {
            EXPECT_EQ(r.end, E_OUTOFMEMORY);
        }
        // The next playback is whole again.
        EXPECT_EQ(Play(path).frames.size(), 3u);
    }
    platform::fault::Plan("CreateMultiMediaStream", E_OUTOFMEMORY);
    // A pointer that is not null beforehand shows that the failed call itself wrote the null.
    IAMMultiMediaStream* stream = reinterpret_cast<IAMMultiMediaStream*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IAMMultiMediaStream, reinterpret_cast<void**>(&stream)),
              E_OUTOFMEMORY);
    EXPECT_EQ(stream, nullptr);
}

TEST_F(MovieTest, ALostSampleSurfaceIsRestoredAndPlaybackGoesOn) {
    movie::MovieOptions options = TinyMovie();
    options.frames = 6;
    Player player(DirectDraw(), Make("movie.avi", options));
    ASSERT_TRUE(player.HasSample());
    ASSERT_EQ(player.Run(), S_OK);
    ASSERT_EQ(player.Update(), S_OK);
    Host().LoseDisplay();
    // While the display is away the frames go unseen but keep their time.
    const std::uint64_t before = Host().NowMicros();
    ASSERT_EQ(player.Update(), S_OK);
    // A frame lasts 33'333 microseconds at 30 a second; the bound leaves some room below that. An
    // update that returned at once on a lost surface would fail here.
    EXPECT_GE(Host().NowMicros() - before, 30'000u);
    EXPECT_EQ(player.Surface()->IsLost(), DDERR_SURFACELOST);
    Host().RegainDisplay();
    ASSERT_EQ(player.Update(), S_OK);
    EXPECT_EQ(player.Surface()->IsLost(), DD_OK);
    // The three updates took frames 0, 1 and 2. Frame 1 passed while the display was away, so
    // playback resumes at 2 and does not catch up.
    EXPECT_EQ(player.Shown(), 2);
}

}  // namespace
}  // namespace kel::test
