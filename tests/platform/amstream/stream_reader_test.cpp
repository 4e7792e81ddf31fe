// The reader thread: frames in the movie's order with their due times, the end after the
// last and staying there, sound read as far as asked, and a failed open reported.
#include "amstream/stream_reader.h"

#include <string>

#include "amstream/amstream.h"
#include "movie/frame_code.h"
#include "movie_fixture.h"

namespace kel::test {
namespace {

using platform::amstream::QueuedFrame;
using platform::amstream::StreamReader;

// The number drawn into a decoded frame of a raw (BGR) movie.
std::optional<int> NumberOf(const AVFrame& f) {
    return movie::ReadFrameNumber(f.width, f.height, [&](int x, int y) {
        const std::uint8_t* p = f.data[0] + static_cast<std::ptrdiff_t>(y) * f.linesize[0] + 3 * x;
        return movie::Rgb{p[2], p[1], p[0]};
    });
}

class ReaderTest : public MovieTest {
  protected:
    // The host's clock does not move while the test waits, so no deadline is reached.
    std::uint64_t Deadline() { return Host().NowMicros() + 50'000; }

    // A 64 x 48 movie of `frames` frames at `fps`.
    static movie::MovieOptions Small(const char* codec, const std::string& fps, int frames) {
        movie::MovieOptions options;
        options.videoCodec = codec;
        options.width = 64;
        options.height = 48;
        options.frameRate = fps;
        options.frames = frames;
        return options;
    }
};

TEST_F(ReaderTest, FramesComeInOrderWithTheirTimesThenTheEndStaysAtTheFront) {
    movie::MovieOptions options = Small("rawvideo", "10", 7);  // more than the queue holds
    options.sampleRate = 8000;
    std::unique_ptr<StreamReader> reader;
    ASSERT_EQ(
        StreamReader::Start(Make("movie.avi", options), platform::host::AudioFormat{}, 0, reader),
        S_OK);
    ASSERT_EQ(reader->WaitOpened(Deadline()), S_OK);
    EXPECT_EQ(reader->Facts().width, 64);
    EXPECT_EQ(reader->Facts().frameMicros, 100'000);
    ASSERT_NE(reader->Facts().soundtrack, nullptr);
    for (int n = 0; n < options.frames; ++n) {
        const QueuedFrame* front = reader->WaitFront(Deadline());
        ASSERT_NE(front, nullptr);
        ASSERT_NE(front->frame, nullptr) << "frame " << n;
        EXPECT_EQ(front->dueMicros, n * 100'000);
        EXPECT_EQ(NumberOf(*front->frame), n);
        const platform::amstream::TakenFrame taken = reader->TakeFront();
        EXPECT_EQ(NumberOf(*taken.Frame()), n) << "the frame taken is the front's";
    }
    for (int again = 0; again < 2; ++again) {
        const QueuedFrame* end = reader->WaitFront(Deadline());
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->frame, nullptr);
        EXPECT_EQ(end->result, MS_S_ENDOFSTREAM);
        EXPECT_EQ(end->dueMicros, 700'000);
    }
}

// Cinepak keeps its picture and draws only what changes over it: while the caller holds
// that picture nothing is decoded, and once it is let go the decoder draws the next frame
// into the same memory instead of copying it first.
TEST_F(ReaderTest, APictureTheDecoderKeepsIsNotDecodedOverWhileHeld) {
    const movie::MovieOptions options = Small("cinepak", "10", 4);
    std::unique_ptr<StreamReader> reader;
    ASSERT_EQ(StreamReader::Start(Make("movie.avi", options), std::nullopt, 0, reader), S_OK);
    ASSERT_EQ(reader->WaitOpened(Deadline()), S_OK);
    ASSERT_NE(reader->WaitFront(Deadline()), nullptr);
    platform::amstream::TakenFrame held = reader->TakeFront();
    ASSERT_NE(held.Frame(), nullptr);
    EXPECT_EQ(reader->WaitFront(Deadline()), nullptr) << "decoded while the picture was held";
    const std::uint8_t* picture = held.Frame()->data[0];
    held.Release();
    for (int n = 1; n < options.frames; ++n) {
        const QueuedFrame* front = reader->WaitFront(Deadline());
        ASSERT_NE(front, nullptr) << "frame " << n;
        ASSERT_NE(front->frame, nullptr) << "frame " << n;
        EXPECT_EQ(front->dueMicros, n * 100'000);
        EXPECT_EQ(front->frame->data[0], picture) << "the decoder copied its picture";
        reader->TakeFront().Release();
    }
    const QueuedFrame* end = reader->WaitFront(Deadline());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->result, MS_S_ENDOFSTREAM);
}

TEST_F(ReaderTest, TheSoundIsReadAsFarAsAskedOrToItsEnd) {
    movie::MovieOptions options = Small("rawvideo", "1", 4);
    options.sampleRate = 8000;
    std::unique_ptr<StreamReader> reader;
    const platform::host::AudioFormat device{48000, 2};
    ASSERT_EQ(StreamReader::Start(Make("movie.avi", options), device, 0, reader), S_OK);
    ASSERT_EQ(reader->WaitOpened(Deadline()), S_OK);
    platform::amstream::SoundtrackSource* sound = reader->Facts().soundtrack;
    ASSERT_NE(sound, nullptr);
    // Far beyond the first frames: the sound for it is read all the same.
    ASSERT_TRUE(reader->ReadSoundTo(2'500'000, Deadline()));
    EXPECT_GE(sound->FramesPushed(), 2'500'000u * 48 / 1000);
    EXPECT_FALSE(sound->Finished());
    ASSERT_TRUE(reader->ReadSoundTo(60'000'000, Deadline()));
    EXPECT_TRUE(sound->Finished());
    EXPECT_GE(sound->FramesPushed(), 4u * 48000 * 99 / 100);
}

TEST_F(ReaderTest, AFailedOpenIsTheOpensResult) {
    std::unique_ptr<StreamReader> reader;
    ASSERT_EQ(StreamReader::Start(Path("missing.avi"), std::nullopt, 0, reader), S_OK);
    EXPECT_EQ(reader->WaitOpened(Deadline()), static_cast<HRESULT>(0x80070002));
    reader = nullptr;
    ASSERT_EQ(StreamReader::Start(WriteFile("text.avi", "not a movie"), std::nullopt, 0, reader),
              S_OK);
    EXPECT_EQ(reader->WaitOpened(Deadline()), VFW_E_INVALID_FILE_FORMAT);
}

}  // namespace
}  // namespace kel::test
