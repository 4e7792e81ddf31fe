/*
 * Tests how CSoundChannels stops, releases and waits for its channels. A test opens a set, puts
 * fake buffers straight into m_ppBuffers, calls StopChannel or Close, and then reads the fakes'
 * counters. Pauses are measured as differences on the host's virtual clock, so they can be
 * compared exactly. In the wait tests a nonzero m_nPending holds StopChannel in its message and
 * idle loop until the idle handler clears it or a quit message arrives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "sound_fixture.h"

namespace {

using kel::test::FakeBuffer;

constexpr std::uint64_t kPauseMicros = 100'000;

class SoundChannelTest : public kel::test::SoundTest {
  protected:
    // With a null third argument the set ends up with a DirectSound object of its own, which the
    // Close test uses. The check is not a fatal one because gtest allows those only in functions
    // that return void.
    CSoundChannels& OpenSet(int n = 8) {
        CSoundChannels& set = Set();
        set.Open(window, n, nullptr);
        EXPECT_TRUE(set.m_bOpen);
        return set;
    }
};

TEST_F(SoundChannelTest, ChannelIndexIsValidFromZeroToOneBelowTheCount) {
    CSoundChannels& set = OpenSet(8);
    const std::pair<int, BOOL> cases[] = {{-1, FALSE}, {0, TRUE},        {7, TRUE},
                                          {8, FALSE},  {INT_MIN, FALSE}, {INT_MAX, FALSE}};
    for (auto [index, valid] : cases) {
        EXPECT_EQ(set.IsValidChannel(index), valid) << index;
    }
    set.Close();
}

TEST_F(SoundChannelTest, CloseStopsOnlyPlayingBuffersReleasesAllAndPausesForEach) {
    CSoundChannels& set = OpenSet(8);
    FakeBuffer playing;
    playing.status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
    FakeBuffer idle;
    FakeBuffer unreadable;
    // The fake reports the playing flag along with a failing result, so a Stop here would show
    // that the result had been ignored.
    unreadable.status = DSBSTATUS_PLAYING;
    unreadable.statusResult = DSERR_INVALIDPARAM;
    set.m_ppBuffers[1] = &playing;
    set.m_ppBuffers[4] = &idle;
    set.m_ppBuffers[7] = &unreadable;

    // A real buffer playing in channel 0: after Close nothing of DirectSound is left.
    std::vector<std::int16_t> tone(64, 1000);
    // Mono 16-bit samples take 2 bytes each, hence 48000 * 2 = 96000 bytes a second; the 64
    // samples of the tone fill 128 bytes.
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), 0, 128, 0, &f};
    IDirectSoundBuffer* real = nullptr;
    ASSERT_EQ(set.m_pDirectSound->CreateSoundBuffer(&d, &real, nullptr), DS_OK);
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_EQ(real->Lock(0, 128, &p, &n, nullptr, nullptr, 0), DS_OK);
    std::memcpy(p, tone.data(), 128);
    ASSERT_EQ(real->Unlock(p, n, nullptr, 0), DS_OK);
    ASSERT_EQ(real->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The set takes over this reference: Close must release it, and the test does not.
    set.m_ppBuffers[0] = real;

    const std::uint64_t before = Now();
    set.Close();
    // Channels 0, 1, 4 and 7 hold buffers, playing or not, and cost 100 ms each; the four empty
    // channels cost nothing.
    EXPECT_EQ(Now() - before, 4 * kPauseMicros);
    EXPECT_EQ(playing.stops, 1);
    EXPECT_EQ(idle.stops, 0);
    EXPECT_EQ(unreadable.stops, 0) << "a status that cannot be read is not acted on";
    for (const FakeBuffer* b : {&playing, &idle, &unreadable}) {
        EXPECT_EQ(b->releases, 1);
    }
    EXPECT_EQ(platform::com::LiveObjects("dsound"), 0);
    const std::vector<std::int16_t> played = Host().PlayedAudio();
    Host().SleepMicros(1000);
    const std::vector<std::int16_t> after = Host().PlayedAudio();
    // Only what was added during the last 1000 microseconds is compared. A loop still running
    // would show up as samples of 1000 instead of zeros.
    EXPECT_EQ(std::vector<std::int16_t>(after.begin() + played.size(), after.end()),
              std::vector<std::int16_t>(96, 0));
}

TEST_F(SoundChannelTest, StopChannelReleasesOnlyWhenAskedAndPausesOnlyWhenAsked) {
    CSoundChannels& set = OpenSet(4);
    FakeBuffer b;
    b.status = DSBSTATUS_PLAYING;
    set.m_ppBuffers[2] = &b;

    for (int index : {-1, 4}) {
        set.StopChannel(index, TRUE, TRUE);
    }
    EXPECT_EQ(b.statusCalls, 0) << "an index out of range touches nothing";

    std::uint64_t before = Now();
    set.StopChannel(2, FALSE, FALSE);
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(b.stops, 1);
    EXPECT_EQ(b.releases, 0);
    EXPECT_EQ(set.m_ppBuffers[2], &b) << "release FALSE keeps the buffer";
    EXPECT_FALSE(set.m_bBusy);

    b.status = 0;
    before = Now();
    set.StopChannel(2, TRUE, TRUE);
    EXPECT_EQ(Now() - before, kPauseMicros);
    EXPECT_EQ(b.stops, 1) << "a buffer that is not playing is not stopped";
    EXPECT_EQ(b.releases, 1);
    EXPECT_EQ(set.m_ppBuffers[2], nullptr);

    set.Close();
    set.StopChannel(2, TRUE, TRUE);
    set.ReleaseChannel(2, TRUE, TRUE);
    // The two calls in range before Close asked for the status once each; the slot was already
    // empty when Close ran.
    EXPECT_EQ(b.statusCalls, 2) << "a closed set does nothing";
}

// Adds an application object, whose constructor makes it the one AfxGetApp returns, so that the
// waiting loop has an idle handler to call.
class SoundWaitTest : public SoundChannelTest {
  protected:
    void SetUp() override {
        SoundChannelTest::SetUp();
        app_ = std::make_unique<kel::test::IdleApp>();
        ASSERT_EQ(AfxGetApp(), app_.get());
    }
    void TearDown() override {
        app_.reset();
        SoundChannelTest::TearDown();
    }
    kel::test::IdleApp& App() { return *app_; }

  private:
    std::unique_ptr<kel::test::IdleApp> app_;
};

TEST_F(SoundWaitTest, QuitTakenWhileWaitingIsPostedAgainAndEndsTheCall) {
    CSoundChannels& set = OpenSet(2);
    FakeBuffer b;
    b.status = DSBSTATUS_PLAYING;
    set.m_ppBuffers[0] = &b;
    set.m_nPending = 1;
    // The exit code differs from 0 so that the message posted again can be told from this one.
    PostQuitMessage(3);

    const std::uint64_t before = Now();
    set.StopChannel(0, TRUE, TRUE);
    EXPECT_LT(Now() - before, kPauseMicros) << "no pause: the channel was not reached";
    EXPECT_EQ(b.statusCalls, 0);
    EXPECT_EQ(set.m_ppBuffers[0], &b);
    // The call leaves in the middle of its wait, so the busy flag stays set and the buffer stays
    // in its slot.
    EXPECT_TRUE(set.m_bBusy);
    EXPECT_TRUE(App().counts.empty());

    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 0u) << "posted again with exit code 0";

    set.m_nPending = 0;
    set.Close();
    EXPECT_EQ(b.releases, 1);
}

TEST_F(SoundWaitTest, WaitEndsEvenWhenOnIdleNeverReturnsFalse) {
    CSoundChannels& set = OpenSet(2);
    FakeBuffer b;
    set.m_ppBuffers[1] = &b;
    set.m_nPending = 1;
    int calls = 0;
    // The handler asks for more idle time on every call, so the wait can end only if m_nPending is
    // looked at between calls. It is cleared on call 120.
    App().idle = [&](LONG) {
        if (++calls == 120) {
            set.m_nPending = 0;
        }
        return TRUE;
    };

    set.StopChannel(1, TRUE, FALSE);
    EXPECT_EQ(set.m_ppBuffers[1], nullptr);
    EXPECT_FALSE(set.m_bBusy);
    // The idle step gave way to pumping and started over, counting from 0 each time.
    const auto restarts = std::count(App().counts.begin() + 1, App().counts.end(), 0);
    // The first count is skipped because it is the 0 that opens the first run; two more zeros mean
    // at least three runs.
    EXPECT_GE(restarts, 2);
    set.Close();
}

TEST_F(SoundWaitTest, EachRoundPumpsQueuedMessagesBeforeIdling) {
    CSoundChannels& set = OpenSet(2);
    FakeBuffer b;
    set.m_ppBuffers[0] = &b;
    set.m_nPending = 1;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PostMessageA(nullptr, WM_USER + i, 0, 0));
    }
    // Like the application's own, this idle handler posts a message and asks for more idle
    // time: the posted message ends the idle step, so each round calls it once.
    std::vector<int> queuedAtIdle;
    App().idle = [&](LONG) {
        queuedAtIdle.push_back(platform::win32::QueuedMessageCount());
        PostMessageA(nullptr, WM_USER, 0, 0);
        if (queuedAtIdle.size() == 4) {
            set.m_nPending = 0;
        }
        return TRUE;
    };

    set.StopChannel(0, TRUE, FALSE);
    // The three messages queued above are gone before the first idle call, and the one posted by
    // each idle call is gone before the next.
    EXPECT_EQ(queuedAtIdle, std::vector<int>(4, 0)) << "idle runs only on an empty queue";
    EXPECT_EQ(App().counts, std::vector<LONG>(4, 0));
    EXPECT_EQ(set.m_ppBuffers[0], nullptr);
    set.Close();
}

}  // namespace
