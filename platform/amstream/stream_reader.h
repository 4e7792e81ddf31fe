// Inside the streaming service, not part of the platform's outward face.
// The movie reader on a thread of its own. The thread opens the movie, reads the picture's
// packets a few frames ahead and the soundtrack as far as the caller asks. The caller
// decodes each frame itself when it asks for it (see amstream/video_decoder.h), so no file
// read ever holds it up, and waits for what is not read yet only as long as it can spare.
//
// Waits end when what was asked for is there, when the host's clock reaches the caller's
// deadline, or when the reader has spent too long on one step in real time (a file system
// that has stopped answering). On a host with a virtual clock only the last ends a wait
// early, so a slow machine makes no difference there.
//
// The thread and the caller share one state. Told to stop while it waits for work, the
// thread ends at once; told to stop in a step (maybe a read that does not return), it is
// left behind, never waited for, and frees the state, the movie and its decoders by
// itself when the step returns.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "amstream/av_handles.h"
#include "amstream/soundtrack_source.h"
#include "amstream/video_decoder.h"
#include "host/host.h"
#include "win32/types.h"

namespace platform::amstream {

// What the opened movie is; fixed from the open on.
struct MovieFacts {
    int width = 0;
    int height = 0;
    std::int64_t frameMicros = 0;
    std::int64_t durationMicros = 0;
    SoundtrackSource* soundtrack = nullptr;  // null when the movie plays silently
    int soundRate = 0;
};

// A decoded frame, or (with no frame) the end of the frames: MS_S_ENDOFSTREAM, when the
// last frame's time is over, or the failure that ended them.
struct QueuedFrame {
    FramePtr frame;
    std::int64_t dueMicros = 0;
    HRESULT result = S_OK;
    // The decoder keeps this picture and draws the next one over it (the old codecs that
    // update only what changed): decoding again while it is still held would make the
    // decoder copy the whole picture first.
    bool keptByDecoder = false;
};

class TakenFrame;

class StreamReader {
  public:
    // Starts a thread that opens `path` (with `sound`, its soundtrack in that format) and
    // reads the first frame's packets and the sound up to `soundFirstMicros` before the
    // rest. Fails with VFW_E_TIMEOUT while too many readers left behind are stuck in a step.
    static HRESULT Start(const std::string& path, std::optional<host::AudioFormat> sound,
                         std::int64_t soundFirstMicros, std::unique_ptr<StreamReader>& out);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Deadlines are on the host's clock.
    // The open's result, or VFW_E_TIMEOUT when it is not over in time.
    HRESULT WaitOpened(std::uint64_t deadline);
    // Valid after a successful open.
    const MovieFacts& Facts() const { return facts_; }

    // The front frame, decoded here when its packets are read; null when it is not there in
    // time, or while the picture the decoder keeps is held. The end stays at the front.
    const QueuedFrame* WaitFront(std::uint64_t deadline);
    // Takes the front frame, which makes room for the next.
    TakenFrame TakeFront();

    // Asks for the soundtrack to reach `untilMicros` of stream time, and waits until it
    // does or no more sound can come for now; false when that is not so in time.
    bool ReadSoundTo(std::int64_t untilMicros, std::uint64_t deadline);

    // Readers left in a step whose thread has not ended yet.
    static int LeftBehind();
    // Readers whose thread has not ended yet.
    static int Alive();

    struct State;

  private:
    // Readers left behind that have been in one step too long.
    static int StuckReaders();
    explicit StreamReader(std::shared_ptr<State> state);
    static void Main(std::shared_ptr<State> state);
    // Waits until `ready(lock)` (called with the state locked) is true.
    template <typename Ready>
    bool WaitFor(std::uint64_t deadline, Ready ready);
    // Decodes the front frame from the packets read so far, when the queue has room for
    // it; false when there is none to decode yet.
    bool DecodeHere(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<State> state_;
    std::thread thread_;
    MovieFacts facts_;
    // The picture's decoder, taken from the state at the first frame.
    std::unique_ptr<VideoDecoder> video_;
};

// A frame taken from the reader. No frame is decoded over a picture its decoder keeps
// while that picture is held, so let it go once it is no longer needed.
class TakenFrame {
  public:
    TakenFrame() = default;
    ~TakenFrame() { Release(); }
    TakenFrame(TakenFrame&& other) noexcept { *this = std::move(other); }
    TakenFrame& operator=(TakenFrame&& other) noexcept;

    const AVFrame* Frame() const { return frame_.get(); }
    std::int64_t DueMicros() const { return dueMicros_; }
    void Release();

  private:
    friend class StreamReader;
    FramePtr frame_;
    std::int64_t dueMicros_ = 0;
    // Set while decoding is held off until this picture is let go.
    std::weak_ptr<StreamReader::State> waiting_;
};

}  // namespace platform::amstream
