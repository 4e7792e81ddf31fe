// Every call of a playback, made while the caller's allocations fail after a few have
// succeeded, returns E_OUTOFMEMORY or succeeds: no exception crosses the service's calls,
// and releasing what was made frees everything.
#include <functional>
#include <set>

#include "failing_new.h"
#include "movie_fixture.h"

namespace kel::test {
namespace {

// These values are both the sweep's loop range and the indexes into kStepNames, so the two lists
// must keep the same order. kSteps is the count, 7, and has no name of its own.
enum StepIndex { kCreate, kAddVideo, kAddAudio, kOpen, kSample, kRun, kUpdate, kSteps };
const char* const kStepNames[] = {"CoCreateInstance",
                                  "AddMediaStream(video)",
                                  "AddMediaStream(audio)",
                                  "OpenFile",
                                  "CreateSample",
                                  "SetState(RUN)",
                                  "Update"};

class AllocationFailure : public MovieTest {
  protected:
    // One playback with the player's calls, allocations failing after `successes` in step
    // `armed` alone; true when that step succeeded.
    bool PlayWithFailures(const std::string& path, int armed, int successes) {
        // Only the armed step writes this. If that step is not reached, the value stays S_OK and
        // the playback counts as a success.
        HRESULT armedResult = S_OK;
        // Failures cover the wrapped call alone. The lambda is turned into a std::function before
        // the body runs, and failing stops before the result is looked at, so the test's own
        // allocations are not refused.
        auto step = [&](int index, const std::function<HRESULT()>& call) {
            if (index == armed) {
                // A step that runs several times is armed afresh each time with the same count, as
                // kUpdate is, and the last call's result is the one that stays.
                FailAllocationsAfter(successes);
            }
            const HRESULT hr = call();
            StopFailingAllocations();
            if (index == armed) {
                armedResult = hr;
            }
            return hr;
        };
        const std::u16string wide(path.begin(), path.end());
        IAMMultiMediaStream* stream = nullptr;
        IMediaStream* media = nullptr;
        IDirectDrawMediaStream* video = nullptr;
        IDirectDrawStreamSample* sample = nullptr;
        step(kCreate, [&] {
            return CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IAMMultiMediaStream, reinterpret_cast<void**>(&stream));
        });
        // Later blocks test the pointer they need and not the last HRESULT, so a refused call
        // skips what depends on it and still reaches the releases below.
        if (stream) {
            stream->Initialize(STREAMTYPE_READ, AMMSF_NOGRAPHTHREAD, nullptr);
            step(kAddVideo, [&] {
                return stream->AddMediaStream(DirectDraw(), &MSPID_PrimaryVideo, 0, nullptr);
            });
            step(kAddAudio, [&] {
                return stream->AddMediaStream(nullptr, &MSPID_PrimaryAudio,
                                              AMMSF_ADDDEFAULTRENDERER, nullptr);
            });
            // The result is not looked at, so the calls after a refused open are made too and must
            // cope with that state.
            step(kOpen, [&] { return stream->OpenFile(wide.c_str(), 0); });
            stream->GetMediaStream(MSPID_PrimaryVideo, &media);
        }
        if (media) {
            media->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&video));
        }
        if (video) {
            step(kSample, [&] { return video->CreateSample(nullptr, nullptr, 0, &sample); });
        }
        if (sample) {
            step(kRun, [&] { return stream->SetState(STREAMSTATE_RUN); });
            for (int i = 0; i < 10; ++i) {
                // The end of the stream is a success code other than S_OK, so it leaves the loop
                // and still counts as a success. With three frames that comes before the tenth
                // update.
                if (step(kUpdate, [&] { return UpdateToFrame(sample); }) != S_OK) {
                    break;
                }
            }
            stream->SetState(STREAMSTATE_STOP);
        }
        // Pointers that were never filled are skipped, and the stream, made first, is released
        // last.
        for (IUnknown* p : std::initializer_list<IUnknown*>{sample, video, media, stream}) {
            if (p) {
                p->Release();
            }
        }
        // This is checked after refused and successful steps alike, so an object left half built
        // by a failed call shows up as a count above zero.
        EXPECT_EQ(platform::com::LiveObjects("amstream"), 0);
        // Only the DirectDraw object itself is left of the display's side.
        EXPECT_EQ(platform::com::LiveObjects("ddraw"), 1)
            << kStepNames[armed] << " after " << successes;
        EXPECT_TRUE(SUCCEEDED(armedResult) || armedResult == E_OUTOFMEMORY)
            << kStepNames[armed] << " after " << successes << ": " << std::hex << armedResult;
        return SUCCEEDED(armedResult);
    }
};

TEST_F(AllocationFailure, EveryCallFailsWithOutOfMemoryOrSucceeds) {
    movie::MovieOptions options;
    options.videoCodec = "rawvideo";
    options.width = 64;
    options.height = 48;
    options.frameRate = "10";
    options.frames = 3;
    options.sampleRate = 8000;
    const std::string path = Make("movie.avi", options);
    ASSERT_NE(DirectDraw(), nullptr);
    std::set<int> refused;
    for (int armed = 0; armed < kSteps; ++armed) {
        SCOPED_TRACE(kStepNames[armed]);
        int successes = 0;
        // Raising the count by one each time moves the failure through the step's allocations. A
        // step that needs three is refused at 0, 1 and 2 and succeeds at 3. The limit of 500 ends
        // the sweep for a step that keeps failing.
        for (; successes < 500 && !PlayWithFailures(path, armed, successes); ++successes) {
            refused.insert(armed);
        }
        EXPECT_LT(successes, 500) << "never succeeded";
    }
    // The calls that make objects were each refused at least once.
    for (int made : {kCreate, kAddVideo, kOpen, kSample}) {
        // Without this check the test would also pass if arming had no effect, since each step
        // would then succeed at count 0. The other three steps are not required to allocate on
        // this thread.
        EXPECT_TRUE(refused.count(made)) << kStepNames[made];
    }
    // And with allocations whole again the movie plays.
    EXPECT_EQ(Play(path).frames, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace kel::test
