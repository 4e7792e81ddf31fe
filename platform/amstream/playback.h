// Inside the streaming service, not part of the platform's outward face.
// One multimedia stream's playback: the movie's reader thread, the soundtrack on the host's
// audio device from run to stop, the stream clock, and the pacing of frames.
//
// The reader thread reads ahead (stream_reader.h); this side, on the caller's thread,
// decodes the frames and takes them when they are due. No call holds the caller for more than about
// one update's time (kUpdateMicros): a frame that is not ready or not due by then is left
// for the next update, which is told apart by NextFrame's S_FALSE. Waits for a due time are
// on the stream clock, driven by the host's; waits for the reader are real ones, and before
// any wait on the clock the soundtrack is read far enough ahead to cover it, so on a host
// with a virtual clock playback stays exact and repeatable.
//
// Keeping up: a frame is shown when it is due; a late frame is shown at once. When the
// caller has fallen so far behind that the frame after a decoded one is due already, that
// decoded frame is passed over, but never more than three in a row, so the screen keeps
// changing however slow the caller is, and the picture catches up with the sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "amstream/movie_reader.h"
#include "amstream/stream_clock.h"
#include "amstream/stream_reader.h"
#include "host/host.h"

namespace platform::amstream {

// At most this long (host microseconds) is the caller held by one call. It reaches the next
// frame of a 15 fps movie after a caller's 10 ms pause between updates, so such a movie
// takes one update a frame; an update that hands over nothing costs the caller another
// pass of its loop, with wake-ups of its own.
constexpr std::int64_t kUpdateMicros = 70'000;

class Playback {
  public:
    Playback() = default;
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Plays the sound on `device` (null: silently, on the host's monotonic clock).
    HRESULT Open(const std::string& path, host::AudioDevice* device);
    bool IsOpen() const { return reader_ != nullptr; }
    // Valid while open.
    const MovieFacts& Movie() const { return reader_->Facts(); }
    // Without a clock, updates hand out frames as fast as they are decoded.
    void SetClockless(bool clockless) { clockless_ = clockless; }

    HRESULT Run();
    void Stop();
    bool Running() const { return running_; }
    std::int64_t NowMicros() { return clock_.NowMicros(); }

    // Starts the time of one update: the calls below return by its end.
    void BeginUpdate();
    // S_OK and the next frame to show; S_FALSE when none is to be shown in this update's
    // time; MS_S_ENDOFSTREAM once the last frame has had its time; or the failure.
    // Let the frame go once it is no longer needed: the next one may wait for it.
    HRESULT NextFrame(TakenFrame& out);
    // Returns when the stream clock reaches `dueMicros`, or at the update's end.
    void WaitUntil(std::int64_t dueMicros);
    // Call before NextFrame with the time no frame to come can be due before (the end of
    // the one shown last). While the next frame's packets are still being read, sleeps
    // towards it: the reader reads meanwhile, and the caller wakes once, when the frame is
    // due, rather than also when the packets are there.
    void RestUntil(std::int64_t earliestDueMicros);

  private:
    // Whether `dueMicros` comes within the update's time; if not, sleeps towards it (a
    // little), never past where the next update still has its whole time before it.
    bool DueInTime(std::int64_t dueMicros);
    void ReadSoundTo(std::int64_t dueMicros);
    // The update ends with nothing new, after a short sleep as a wait would have spent.
    void SleepOutUpdate();
    std::uint64_t UpdateLeft();

    std::unique_ptr<StreamReader> reader_;
    host::AudioDevice* device_ = nullptr;
    StreamClock clock_;
    bool running_ = false;
    bool playing_ = false;  // the soundtrack is a source of the device
    bool clockless_ = false;
    std::uint64_t deadline_ = 0;  // of the current update, on the host's clock
};

}  // namespace platform::amstream
