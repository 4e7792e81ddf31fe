/*
 * Plays buffers on the headless device and compares the samples that come out with those put in.
 * Buffer fills a secondary buffer through Lock and Unlock, Play starts it, and Hear advances
 * virtual time and returns the newly played samples. Since time moves in Hear and not by itself,
 * positions and statuses can be checked exactly between steps. Expected values are interleaved,
 * two per frame on the default stereo device.
 */
#include <gtest/gtest.h>

#include "dsound_fixture.h"

namespace {

using kel::test::Bytes16;
using kel::test::Pcm;

class DirectSoundPlayTest : public kel::test::DirectSoundTest {};

// The default headless device: 48 kHz stereo, so 1 ms is 48 frames.
constexpr std::size_t kFramesPerMs = 48;

TEST_F(DirectSoundPlayTest, PlayedOnceTheSamplesReachTheDeviceThenSilenceAndStatusFollows) {
    std::vector<std::int16_t> samples;
    // 96 frames last 2 ms. Left and right have opposite signs, so swapped channels would show, and
    // the added 1 keeps frame 0 distinct from silence.
    for (int i = 0; i < 96; ++i) {
        samples.push_back(static_cast<std::int16_t>(i * 100 + 1));
        samples.push_back(static_cast<std::int16_t>(-i * 100 - 1));
    }
    IDirectSoundBuffer* b = Buffer(Pcm(2, 16, 48000), Bytes16(samples));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Hear(1000), std::vector<std::int16_t>(kFramesPerMs * 2, 0)) << "silent until played";

    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    std::vector<std::int16_t> heard = Hear(1000);
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING);
    DWORD play = 0;
    DWORD write = 0;
    EXPECT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    // Positions count bytes: 48 frames of 4 bytes put the play cursor at 192, halfway through the
    // buffer.
    EXPECT_EQ(play, kFramesPerMs * 4);
    EXPECT_EQ(write, play);

    // Of these 2 ms the first holds the remaining 48 frames and the second is silence. Together
    // with the first millisecond that makes 192 values of sound followed by 96 zeros.
    const std::vector<std::int16_t> rest = Hear(2000);
    heard.insert(heard.end(), rest.begin(), rest.end());
    ASSERT_EQ(heard.size(), 3 * kFramesPerMs * 2);
    EXPECT_EQ(std::vector<std::int16_t>(heard.begin(), heard.begin() + 192), samples);
    EXPECT_EQ(std::vector<std::int16_t>(heard.begin() + 192, heard.end()),
              std::vector<std::int16_t>(96, 0));
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 0u) << "a finished buffer starts over when played again";
    b->Release();
}

TEST_F(DirectSoundPlayTest, LoopingRepeatsUntilStoppedAndPlayResumesWhereStopLeftOff) {
    // 8-bit unsigned: 128 is silence, each step of one is 256 in 16 bits.
    IDirectSoundBuffer* b = Buffer(Pcm(1, 8, 48000), {0x80, 0x90, 0x70, 0xFF, 0x00});
    ASSERT_NE(b, nullptr);
    // Subtracting 128 and multiplying by 256 turns 0x90 into 4096, 0xFF into 32512 and 0x00 into
    // -32768. The buffer has 5 frames, which do not divide 48, so the loop seam falls within the
    // heard stretch.
    const std::int16_t expected[] = {0, 16 * 256, -16 * 256, 127 * 256, -128 * 256};
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const std::vector<std::int16_t> heard = Hear(1000);
    EXPECT_EQ(Status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_EQ(heard.size(), kFramesPerMs * 2);
    for (std::size_t i = 0; i < kFramesPerMs; ++i) {
        ASSERT_EQ(heard[2 * i], expected[i % 5]) << "frame " << i;
        ASSERT_EQ(heard[2 * i + 1], expected[i % 5]) << "mono on both channels, frame " << i;
    }

    EXPECT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(Status(b), 0u);
    // The silent millisecond must not move the stopped buffer's position, which the resumed
    // playback below depends on.
    EXPECT_EQ(Hear(1000), std::vector<std::int16_t>(kFramesPerMs * 2, 0));

    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const std::vector<std::int16_t> resumed = Hear(1000);
    // 48 frames were played before the stop, and 48 % 5 = 3, so playback goes on with the fourth
    // sample rather than the first.
    EXPECT_EQ(resumed[0], expected[kFramesPerMs % 5]);
    b->Release();
}

TEST_F(DirectSoundPlayTest, OtherRatesAndChannelCountsAreConvertedToTheDevice) {
    // Half the device's rate: every second frame lies midway between two source frames.
    IDirectSoundBuffer* slow = Buffer(Pcm(1, 16, 24000), Bytes16({0, 1000, 3000, -1000}));
    ASSERT_NE(slow, nullptr);
    ASSERT_EQ(slow->Play(0, 0, 0), DS_OK);
    const std::vector<std::int16_t> heard = Hear(1000);
    // Frame 1 is (0 + 1000) / 2 = 500 and frame 3 is (1000 + 3000) / 2 = 2000. Frame 7 has no
    // following source frame to blend with, so the last sample, -1000, is repeated before silence
    // begins.
    const std::int16_t expected[] = {0, 500, 1000, 2000, 3000, 1000, -1000, -1000, 0, 0};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(heard[2 * i], expected[i]) << "frame " << i;
        EXPECT_EQ(heard[2 * i + 1], expected[i]) << "frame " << i;
    }
    slow->Release();
    // Without this, Ds() would hand back the old object, and the next buffer would not be made on
    // the mono machine set up below.
    ReleaseDs();

    platform::host::MachineConfig mono;
    mono.audioFormat = {8000, 1};
    Machine(mono);
    IDirectSoundBuffer* stereo = Buffer(Pcm(2, 16, 8000), Bytes16({1000, 3000, -200, -400}));
    ASSERT_NE(stereo, nullptr);
    ASSERT_EQ(stereo->Play(0, 0, 0), DS_OK);
    const std::vector<std::int16_t> mixed = Hear(1000);
    // At 8000 Hz one millisecond is 8 mono samples. Each is the average of left and right: (1000 +
    // 3000) / 2 = 2000 and (-200 - 400) / 2 = -300.
    ASSERT_EQ(mixed.size(), 8u);
    EXPECT_EQ(mixed[0], 2000);
    EXPECT_EQ(mixed[1], -300);
    EXPECT_EQ(mixed[2], 0);
    stereo->Release();
}

TEST_F(DirectSoundPlayTest, LockWrapsAroundTheEndAndOnlyUnlockedBytesAreKept) {
    // Eight samples take 16 bytes, so valid offsets run from 0 to 15 and a lock may span at most
    // 16 bytes.
    IDirectSoundBuffer* b = Buffer(Pcm(1, 16, 48000), Bytes16({1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_NE(b, nullptr);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    EXPECT_EQ(b->Lock(12, 8, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM)
        << "a lock that wraps needs the second pointer";
    EXPECT_EQ(b->Lock(16, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 17, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);

    // Of the 8 bytes from offset 12, 4 fit before the end and the other 4 come from the start, so
    // p1 points at samples 7 and 8 and p2 at samples 1 and 2.
    ASSERT_EQ(b->Lock(12, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u);
    std::int16_t seen[2];
    std::memcpy(seen, p1, 4);
    EXPECT_EQ(seen[0], 7) << "a lock shows what the buffer holds";
    // A second lock is refused while one is held. The writes below still use the pointers and
    // sizes of the first, so the refused call must leave them unchanged.
    EXPECT_EQ(b->Lock(0, 2, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDCALL);
    const std::int16_t tail[] = {70, 80};
    const std::int16_t head[] = {10, 20};
    std::memcpy(p1, tail, 4);
    std::memcpy(p2, head, 4);
    // Swapped pointers and a size beyond the locked 4 bytes are refused, and the lock stays held,
    // so the correct call below can still succeed.
    EXPECT_EQ(b->Unlock(p2, n1, p1, n2), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Unlock(p1, n1 + 2, p2, n2), DSERR_INVALIDPARAM);
    // Only the first of the two head samples is committed.
    ASSERT_EQ(b->Unlock(p1, n1, p2, 2), DS_OK);
    // The successful unlock ended the lock, so repeating it is an invalid call.
    EXPECT_EQ(b->Unlock(p1, n1, p2, 2), DSERR_INVALIDCALL);

    ASSERT_EQ(b->SetCurrentPosition(5), DS_OK);
    DWORD play = 0;
    EXPECT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 4u) << "positions fall to a whole frame";
    EXPECT_EQ(b->SetCurrentPosition(16), DSERR_INVALIDPARAM);
    // Byte 5 fell to 4, the start of the third sample, and the write cursor is there too, so the
    // flag overrides offset 0. p2 still points at byte 0 from the earlier lock, hence the distance
    // of 4.
    ASSERT_EQ(b->Lock(0, 2, &p1, &n1, nullptr, nullptr, DSBLOCK_FROMWRITECURSOR), DS_OK);
    EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 4);
    const std::int16_t third = 30;
    std::memcpy(p1, &third, 2);
    ASSERT_EQ(b->Unlock(p1, 2, nullptr, 0), DS_OK);

    // Play starts at the current position, which is byte 4 now, so it has to be set back to hear
    // the first two samples.
    ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    const std::vector<std::int16_t> heard = Hear(1000);
    // The second value is still 2 because the 20 was written but not unlocked. The 10, 30, 70 and
    // 80 were committed, and the rest is the original content.
    const std::int16_t expected[] = {10, 2, 30, 4, 5, 6, 70, 80, 0};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(heard[2 * i], expected[i]) << "frame " << i;
    }
    b->Release();
}

TEST_F(DirectSoundPlayTest, ReleasingDirectSoundSilencesBuffersThatStayAlive) {
    IDirectSoundBuffer* b = Buffer(Pcm(1, 16, 48000), Bytes16({1000, 2000, 3000, 4000}));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_NE(Hear(1000), std::vector<std::int16_t>(kFramesPerMs * 2, 0));

    // The buffer outlives the object that made it: it falls silent, reports itself stopped and
    // cannot be played again, yet Stop and Release still work on it.
    ReleaseDs();
    EXPECT_EQ(Hear(1000), std::vector<std::int16_t>(kFramesPerMs * 2, 0));
    EXPECT_EQ(Status(b), 0u);
    EXPECT_EQ(b->Play(0, 0, 0), DSERR_NODRIVER);
    EXPECT_EQ(b->Stop(), DS_OK);
    EXPECT_EQ(b->Release(), 0u);
}

TEST_F(DirectSoundPlayTest, ReleasingAPlayingBufferTakesItOffTheDevice) {
    IDirectSoundBuffer* b = Buffer(Pcm(1, 16, 48000), Bytes16({1000, 2000, 3000, 4000}));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Released without a Stop first. The device must let go of the buffer here, or the next Hear
    // would render from an object that no longer exists.
    EXPECT_EQ(b->Release(), 0u);
    EXPECT_EQ(Hear(1000), std::vector<std::int16_t>(kFramesPerMs * 2, 0));
}

}  // namespace
