// Movies made to hurt the player: sound that up-samples a thousandfold, a stream that wants
// gigabytes of reference frames, a format chunk of 60 MiB, time stamps past the 64-bit
// range. Each plays or is refused within the budgets: its peak memory, measured in a
// process of its own, stays under 256 MiB, and its updates keep the movie's time.
#include <cstdio>
#include <limits>
#include <memory>

#include "amstream/decoder_budget.h"
#include "amstream/time_math.h"
#include "movie/movie_damage.h"
#include "movie_fixture.h"

namespace kel::test {
namespace {

// The unit is KiB because that is what the probe reports: 256 * 1024 KiB is 268,435,456 bytes. The
// comparison is strict, so a peak of exactly this size fails.
constexpr long kMaxPeakKib = 256 * 1024;

// The defaults stand when the process cannot start or prints something else. A refused movie also
// has zero frames, so ran must be checked before the other fields mean anything.
struct Probe {
    bool ran = false;
    int opened = 0;
    int frames = 0;
    unsigned end = 0;
    long maxRssKib = 0;
};

// Plays `path` in a process of its own (see movie_probe.cpp).
Probe RunProbe(const std::string& path) {
    Probe p;
    // The probe's stderr is dropped, so text that a test captures with CaptureStderr comes from
    // the playback in the test's own process.
    const std::string command = std::string(KEL_MOVIE_PROBE) + " '" + path + "' 2>/dev/null";
    // The deleter closes the pipe and waits for the child on each way out; unique_ptr does not
    // call it for the null that a failed popen returns.
    std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), &pclose);
    if (!out) {
        return p;
    }
    // fscanf returns the number of fields it filled, so a probe that dies before its line is
    // complete gives fewer than 4 and ran stays false.
    p.ran = std::fscanf(out.get(), "opened=%d frames=%d end=%x maxrss_kib=%ld", &p.opened,
                        &p.frames, &p.end, &p.maxRssKib) == 4;
    return p;
}

// The frame rate is left at the options' default, which the due times in the sound bomb test take
// to be 15 frames a second.
movie::MovieOptions Base(int frames = 30) {
    movie::MovieOptions options;
    options.videoCodec = "mjpeg";
    options.width = 64;
    options.height = 48;
    options.frames = frames;
    options.audioCodec = "none";
    return options;
}

enum class Outcome { kPlaysEveryFrame, kRefused, kStopsEarly };

// For kPlaysEveryFrame, frames is the exact count expected; for kStopsEarly it is a bound the
// count must stay below; kRefused does not read it.
struct HostileCase {
    const char* name;
    Outcome outcome;
    int frames;
};

class HostileMovie : public MovieTest {
  protected:
    std::string MakeDamaged(movie::Damage damage, const movie::MovieOptions& options) {
        const std::string good = Make("good.avi", options);
        const std::string path = Path(std::string(movie::DamageName(damage)) + ".avi");
        EXPECT_EQ(movie::DamageMovie(good, path, damage), "");
        return path;
    }

    // At two bytes a sample, one 2048 x 1024 4:4:4 picture takes 2048 * 1024 * 3 * 2 bytes, or 12
    // MiB, so 16 references alone come to 192 MiB. The ultrafast preset would keep just one, hence
    // the explicit ref=16.
    std::string MakeHighReferenceH264() {
        movie::MovieOptions options = Base(12);
        options.videoCodec = "libx264";
        options.width = 2048;
        options.height = 1024;
        options.pixelFormat = "yuv444p10le";
        options.videoOptions = {{"preset", "ultrafast"}, {"bf", "0"}, {"x264-params", "ref=16"}};
        return Make("refs.avi", options);
    }

    // Plays the movie twice: here, to see the frame numbers and the end code, then in the probe,
    // whose peak does not include what this process used to encode the movie. A failed ASSERT
    // leaves only this function, and the calling test goes on.
    void Check(const std::string& path, const HostileCase& c) {
        SCOPED_TRACE(c.name);
        const PlayRecord r = Play(path, 200);
        switch (c.outcome) {
            case Outcome::kPlaysEveryFrame:
                ASSERT_EQ(r.frames.size(), static_cast<std::size_t>(c.frames));
                for (int n = 0; n < c.frames; ++n) {
                    EXPECT_EQ(r.frames[n], n);
                }
                EXPECT_EQ(r.end, MS_S_ENDOFSTREAM);
                break;
            case Outcome::kRefused:
                // A refusal may come before there is a sample or after it, as long as no frame was
                // shown.
                EXPECT_FALSE(r.sample && !r.frames.empty());
                break;
            case Outcome::kStopsEarly:
                EXPECT_TRUE(r.sample);
                EXPECT_LT(r.frames.size(), static_cast<std::size_t>(c.frames));
                EXPECT_TRUE(FAILED(r.end)) << std::hex << r.end;
                break;
        }
        const Probe p = RunProbe(path);
        ASSERT_TRUE(p.ran);
        switch (c.outcome) {
            case Outcome::kPlaysEveryFrame:
                EXPECT_EQ(p.frames, c.frames);
                break;
            case Outcome::kRefused:
                EXPECT_EQ(p.frames, 0);
                break;
            case Outcome::kStopsEarly:
                EXPECT_LT(p.frames, c.frames);
                // The code was read as unsigned hex; the cast brings back the sign that FAILED
                // tests, so 80004005 counts as a failure.
                EXPECT_TRUE(FAILED(static_cast<HRESULT>(p.end)));
                break;
        }
#ifndef KEL_SANITIZED
        // Sanitizers add memory of their own to the resident size, so the limit holds only for
        // builds without them.
        EXPECT_LT(p.maxRssKib, kMaxPeakKib);
#endif
    }
};

TEST_F(HostileMovie, SoundBombsPlayThePictureOnTimeWithinTheMemoryBudget) {
    const HostileCase oneHertz{"8-bit sound at 1 Hz", Outcome::kPlaysEveryFrame, 30};
    Check(MakeDamaged(movie::Damage::kSound1Hz, Base()), oneHertz);
    const HostileCase bombs{"32 KiB sound chunks at 100 Hz", Outcome::kPlaysEveryFrame, 30};
    const std::string path = MakeDamaged(movie::Damage::kSoundBombs, Base());
    Check(path, bombs);
    // The picture keeps the movie's time: the sound made ahead never holds an update.
    const PlayRecord r = Play(path);
    ASSERT_EQ(r.returnedAt.size(), 30u);
    for (int n = 0; n < 30; ++n) {
        // Only lateness is checked, with 1 ms of slack: frame 29 is due at 29,000,000 / 15 =
        // 1,933,333 and must be back by 1,934,333.
        EXPECT_LE(r.returnedAt[n], n * 1'000'000u / 15 + 1000) << "frame " << n;
    }
}

TEST_F(HostileMovie, AFormatChunkOverItsCapIsRefusedBeforeItIsRead) {
    testing::internal::CaptureStderr();
    Check(MakeDamaged(movie::Damage::kBigFormat, Base()),
          {"a 60 MiB format chunk", Outcome::kRefused, 30});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("header chunk"), std::string::npos) << said;
}

TEST_F(HostileMovie, StreamsWhoseFramesOverrunTheDecoderBudgetAreRefused) {
    // The skip comes before the capture starts, since returning later would leave stderr captured.
    // It skips the PNG movie as well.
    if (!avcodec_find_encoder_by_name("libx264")) {
        GTEST_SKIP() << "this FFmpeg has no H.264 encoder";
    }
    testing::internal::CaptureStderr();
    Check(MakeHighReferenceH264(),
          {"H.264 4:4:4 10-bit, 16 reference frames", Outcome::kStopsEarly, 12});
    // One frame larger than the whole budget: 4096 x 4096 at 64 bits a pixel.
    movie::MovieOptions png = Base(2);
    png.videoCodec = "png";
    png.pixelFormat = "rgba64be";
    png.width = 4096;
    // 4096 * 4096 pixels of 8 bytes make 128 MiB for a single picture.
    png.height = 4096;
    Check(Make("png16.avi", png), {"16-bit RGBA PNG, 4096 x 4096", Outcome::kStopsEarly, 2});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("more memory"), std::string::npos) << said;
}

TEST_F(HostileMovie, TimeStampsBeyondTheRangeOfMicrosecondsPlayInOrder) {
    const std::string path = MakeDamaged(movie::Damage::kHugeTimeBase, Base());
    Check(path, {"2147483647 s per tick", Outcome::kPlaysEveryFrame, 30});
    const PlayRecord r = Play(path);
    for (std::size_t i = 1; i < r.returnedAt.size(); ++i) {
        EXPECT_GE(r.returnedAt[i], r.returnedAt[i - 1]);
    }
    // Broken time stamps cost one frame's time each, never the 10 s a gap may take.
    EXPECT_LT(r.endedAt, 30u * 1'000'000u);
}

TEST_F(HostileMovie, OrdinaryMoviesStayWithinTheMemoryBudgetToo) {
    movie::MovieOptions tone;  // the tool's default size, frames and tone
    tone.videoCodec = "msvideo1";
    Check(Make("default.avi", tone), {"320 x 240 with a tone", Outcome::kPlaysEveryFrame, 75});
    movie::MovieOptions slides = Base(3);
    slides.frameRate = "1";
    Check(Make("slides1.avi", slides), {"1 fps", Outcome::kPlaysEveryFrame, 3});
    // The rate is text, so it can be a fraction: here each frame stays for 10 s.
    slides.frameRate = "1/10";
    Check(Make("slides01.avi", slides), {"0.1 fps", Outcome::kPlaysEveryFrame, 3});
}

TEST(TimeMath, SaturatesAtTheEndsAndTakesNoMarkerForATime) {
    using namespace platform::amstream;
    EXPECT_EQ(SaturatingAdd(kTimeMax - 1, 5), kTimeMax);
    EXPECT_EQ(SaturatingAdd(kTimeMin + 1, -5), kTimeMin);
    EXPECT_EQ(SaturatingSub(kTimeMin, 1), kTimeMin);
    // The true difference lies above kTimeMax, so subtraction has to clamp at the upper end too.
    EXPECT_EQ(SaturatingSub(0, kTimeMin), kTimeMax);
    EXPECT_EQ(SaturatingMul(kTimeMax / 2, 3), kTimeMax);
    // The product is about one and a half times the range; the sign of the factor picks the end.
    EXPECT_EQ(SaturatingMul(kTimeMax / 2, -3), kTimeMin);
    EXPECT_EQ(SaturatingAdd(40, 2), 42);
    EXPECT_EQ(CheckedMicros(3, {1, 15}), 200'000);
    EXPECT_EQ(CheckedMicros(AV_NOPTS_VALUE, {1, 15}), std::nullopt);
    // 5000 ticks are about 1.07e19 microseconds against a limit of about 9.22e18. Unlike the
    // saturating helpers, this one gives no value instead of the nearest end.
    EXPECT_EQ(CheckedMicros(5000, {2147483647, 1}), std::nullopt);  // past INT64_MAX
    EXPECT_EQ(CheckedMicros(1, {1, 0}), std::nullopt);
}

TEST(DecoderBudget, BuffersAreChargedWhileTheyLiveAndARequestPastTheLimitIsRefused) {
    using platform::amstream::DecoderBudget;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_RAWVIDEO);
    ASSERT_NE(codec, nullptr);
    // The limit is 3,145,728 bytes and a picture needs at least 640 * 480 * 4 = 1,228,800, so two
    // fit and a third, at 3,686,400, does not.
    std::shared_ptr<DecoderBudget> budget = DecoderBudget::Make(3 << 20);
    ASSERT_NE(budget, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = 640;
    context->height = 480;
    context->pix_fmt = AV_PIX_FMT_BGR0;
    budget->Attach(context);
    ASSERT_EQ(avcodec_open2(context, codec, nullptr), 0);
    // Calls the context's allocator directly, so buffers are charged without any packet being
    // decoded. The allocator reads format and size from the frame, which must be set first.
    auto request = [&](AVFrame* f) {
        f->format = AV_PIX_FMT_BGR0;
        f->width = 640;
        f->height = 480;
        return context->get_buffer2(context, f, 0);
    };
    AVFrame* a = av_frame_alloc();
    AVFrame* b = av_frame_alloc();
    ASSERT_EQ(request(a), 0);
    // The charge may exceed the bare pixels because of alignment and padding, so later checks
    // count in multiples of this measured value.
    const std::int64_t one = budget->InUse();
    EXPECT_GE(one, 640 * 480 * 4);
    ASSERT_EQ(request(b), 0);  // 2.4 MiB of 3
    EXPECT_EQ(budget->InUse(), 2 * one);
    AVFrame* c = av_frame_alloc();
    EXPECT_EQ(request(c), AVERROR(ENOMEM));
    EXPECT_TRUE(budget->Exceeded());
    // A reference keeps the buffer charged; the last one gives it back.
    AVFrame* ref = av_frame_clone(a);
    av_frame_free(&a);
    // This also shows that the refused third request left no charge behind.
    EXPECT_EQ(budget->InUse(), 2 * one);
    av_frame_free(&ref);
    EXPECT_EQ(budget->InUse(), one);
    // Buffers that outlive the decoder and the budget's owner free cleanly.
    avcodec_free_context(&context);
    // Frame b still holds a charged buffer here, so whatever its release touches must outlive both
    // the context and this last owner.
    budget.reset();
    av_frame_free(&b);
    av_frame_free(&c);
}

}  // namespace
}  // namespace kel::test
