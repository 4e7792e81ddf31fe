// Movie tests on the headless machine: test movies made in a temporary folder, a DirectDraw
// object in window mode, and a playback built with exactly the calls the player makes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "amstream/amstream.h"
#include "ddraw/ddraw.h"
#include "movie/frame_code.h"
#include "movie/movie_writer.h"
#include "support/headless_test.h"
#include "support/movie_stream.h"

namespace kel::test {

// The picture's colour at (x, y) of a locked surface.
movie::Rgb SurfacePixel(const DDSURFACEDESC& locked, int x, int y);
// The frame number shown in `rect` of `surface`, if one can be read.
std::optional<int> ShownFrame(IDirectDrawSurface* surface, const RECT& rect);

// Updates `sample` until it holds a new frame or the update fails: an update with nothing
// due within its time returns S_OK with the sample as it was, and is repeated (at most
// `limit` times). `held` counts those.
HRESULT UpdateToFrame(IDirectDrawStreamSample* sample, int* held = nullptr, int limit = 1000);

// Reader threads end on their own once their stream is released; waits (in real time,
// a minute at most) until every one has, and freed its movie.
void WaitForReaders();

// The movie's sound decoded and resampled to `device` independently of the service, frame
// by frame as a player must (packets the decoder rejects left out).
std::vector<std::int16_t> ReferenceSound(const std::string& path,
                                         platform::host::AudioFormat device);

// A playback of one movie, set up and released in the order the player uses.
class Player {
  public:
    Player(IDirectDraw2* directDraw, const std::string& path);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool HasSample() const { return movie_.HasSample(); }
    HRESULT AudioResult() const { return movie_.audioResult; }
    HRESULT OpenResult() const { return movie_.openResult; }
    HRESULT Run() { return movie_.Run(); }
    // Up to the next frame (UpdateToFrame).
    HRESULT Update(int* held = nullptr) { return UpdateToFrame(movie_.sample, held); }
    std::optional<int> Shown() const { return ShownFrame(movie_.surface, movie_.rect); }

    IAMMultiMediaStream* Stream() const { return movie_.stream; }
    IDirectDrawMediaStream* VideoStream() const { return movie_.video; }
    IDirectDrawStreamSample* Sample() const { return movie_.sample; }
    IDirectDrawSurface* Surface() const { return movie_.surface; }
    RECT Rect() const { return movie_.rect; }

  private:
    MovieStream movie_;
};

// What a playback of a movie yielded: the frames shown in order, when the update that
// brought each returned (virtual microseconds after the run began), how many updates left
// the sample as it was, and the result that ended it.
struct PlayRecord {
    bool sample = false;
    std::vector<int> frames;
    std::vector<std::uint64_t> returnedAt;
    int held = 0;
    HRESULT end = S_OK;
    std::uint64_t endedAt = 0;
};

class MovieTest : public HeadlessTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a movie into the test's folder; fails the test if the tool refuses it.
    std::string Make(const std::string& name, const movie::MovieOptions& options);
    std::string WriteFile(const std::string& name, const std::string& bytes);
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // DirectDraw on the current machine in window mode, made at first use.
    IDirectDraw2* DirectDraw();
    // A new machine (the DirectDraw object of the old one is released first).
    void NewMachine(platform::host::MachineConfig config);
    // Plays `path` to its end (at most `limit` updates), `pause` virtual microseconds
    // between updates as a caller's own work would take.
    PlayRecord Play(const std::string& path, int limit = 1000, std::uint64_t pause = 0);

  private:
    std::string dir_;
    IDirectDraw2* dd_ = nullptr;
    int liveBefore_ = 0;
};

}  // namespace kel::test
