/*
 * Runs the headless host through scripted input, display changes, instance locks and sound, with
 * no wait in real time. A test schedules events, moves the virtual clock by sleeping, polling or
 * waiting, and checks what has become due. Sound is rendered by the same clock, so Tone's samples
 * can be checked by their index. Tests take their host from Host(), or from Machine() when they
 * need a configuration of their own.
 */
#include <gtest/gtest.h>

#include "support/headless_test.h"

namespace {

using platform::host::Event;
using platform::host::HeadlessHost;

class HeadlessHostTest : public kel::test::HeadlessTest {};

TEST_F(HeadlessHostTest, SleepingAdvancesTheVirtualClockAndDeliversDueEvents) {
    platform::host::MachineConfig config;
    // With free empty polls only SleepMicros moves the clock, so 4999 + 1 lands on exactly 5000
    // despite the two failed polls.
    config.idlePollMicros = 0;
    auto& h = Machine(config);
    h.ScheduleMouseUp(5000, 3, 10, 20);
    Event e;
    EXPECT_FALSE(h.PollEvent(e));
    h.SleepMicros(4999);
    EXPECT_FALSE(h.PollEvent(e));
    h.SleepMicros(1);
    ASSERT_TRUE(h.PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::kMouseButtonUp);
    EXPECT_EQ(e.button, 3);
    EXPECT_EQ(e.x, 10);
    EXPECT_EQ(e.y, 20);
    EXPECT_EQ(h.NowMicros(), 5000u);
}

TEST_F(HeadlessHostTest, EmptyPollsCostVirtualTimeSoAPollingLoopReachesScriptedEvents) {
    auto& h = Host();
    h.ScheduleClose(1000);
    Event e;
    int polls = 0;
    // The loop ends only because an empty poll moves the clock: 20 polls of 50 us reach 1000, and
    // the next one finds the close request.
    while (!h.PollEvent(e)) {
        ++polls;
    }
    EXPECT_EQ(polls, 20) << "50 us a poll";
    EXPECT_EQ(e.type, Event::Type::kCloseRequest);
}

TEST_F(HeadlessHostTest, WaitEventJumpsToTheNextScriptedEventOrTheTimeout) {
    auto& h = Host();
    h.ScheduleClose(1'000'000);
    // Nothing is due by 1000, so this wait runs to its timeout; the endless one stops at the event
    // and leaves it for PollEvent.
    h.WaitEvent(1000);
    EXPECT_EQ(h.NowMicros(), 1000u);
    h.WaitEvent(platform::host::kWaitForever);
    EXPECT_EQ(h.NowMicros(), 1'000'000u);
    Event e;
    ASSERT_TRUE(h.PollEvent(e));
    EXPECT_EQ(e.type, Event::Type::kCloseRequest);
}

TEST_F(HeadlessHostTest, InstanceLockIsExclusiveAndReleasedWithTheHolder) {
    auto first = Host().TryLockInstance("kel_Demo");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Host().TryLockInstance("kel_Demo"), nullptr);
    first.reset();
    EXPECT_NE(Host().TryLockInstance("kel_Demo"), nullptr);

    platform::host::MachineConfig busy;
    busy.instanceLocksHeldElsewhere.insert("kel_Demo");
    EXPECT_EQ(Machine(busy).TryLockInstance("kel_Demo"), nullptr);
}

TEST_F(HeadlessHostTest, ExclusiveModeOnlyForOfferedModesAndLossIsCounted) {
    auto& h = Host();
    // Only the third value differs from the accepted mode below, so a matching size is not enough.
    EXPECT_FALSE(h.EnterExclusiveMode({640, 480, 8}));
    EXPECT_TRUE(h.EnterExclusiveMode({640, 480, 32}));
    EXPECT_TRUE(h.InExclusiveMode());
    EXPECT_TRUE(h.DisplayAvailable());
    h.LoseDisplay();
    EXPECT_FALSE(h.DisplayAvailable());
    EXPECT_EQ(h.DisplayLossCount(), 1u);
    h.RegainDisplay();
    EXPECT_TRUE(h.DisplayAvailable());
    h.LeaveExclusiveMode();
    EXPECT_FALSE(h.InExclusiveMode());
}

class Tone final : public platform::host::AudioSource {
  public:
    void Render(std::int16_t* out, std::size_t frames) override {
        // Two samples make a frame, and the counter runs on between calls, so the numbering does
        // not depend on block sizes.
        for (std::size_t i = 0; i < frames * 2; ++i) {
            out[i] = static_cast<std::int16_t>(next_++);
        }
    }

  private:
    int next_ = 1;
};

TEST_F(HeadlessHostTest, AudioIsRenderedOnTheVirtualClock) {
    auto& h = Host();
    auto* dev = h.Audio();
    ASSERT_NE(dev, nullptr);
    Tone tone;
    dev->AddSource(&tone);
    h.SleepMicros(1000);  // 48 frames at 48 kHz
    EXPECT_EQ(dev->FramesPlayed(), 48u);
    dev->RemoveSource(&tone);
    h.SleepMicros(1000);
    const auto played = h.PlayedAudio();
    // Twice 1000 us is 96 frames, or 192 samples: 1 to 96 from the tone, then 96 zeros.
    ASSERT_EQ(played.size(), 192u);
    EXPECT_EQ(played[0], 1);
    EXPECT_EQ(played[95], 96);
    EXPECT_EQ(played[96], 0) << "silence once the source is gone";

    platform::host::MachineConfig mute;
    mute.audioDevice = false;
    EXPECT_EQ(Machine(mute).Audio(), nullptr);
}

}  // namespace
