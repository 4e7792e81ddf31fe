/*
 * Opens a CSoundChannels set on a headless machine and checks what it holds afterwards, then
 * closes or deletes it and checks what it gave back. Set() supplies the set and DeleteSet() ends
 * it, with the counts of live locks and of live "dsound" objects as the leak check around them.
 * Boxes() shows which messages Open put up, and Now() shows whether a call paused. Where a test
 * needs other hardware or a planned failure, that has to be in place before Open runs.
 */
#include <gtest/gtest.h>

#include <climits>

#include "fault/fault.h"
#include "sound_fixture.h"

namespace {

class SoundOpenTest : public kel::test::SoundTest {};

TEST_F(SoundOpenTest, OwnDirectSoundGetsThePriorityLevelAndIsGoneAfterClose) {
    // Counted before Set(), because the set takes its lock when it is made and not when it is
    // opened. Taken later, the baseline would already include that lock.
    const int liveLocks = platform::win32::LiveCriticalSections();
    CSoundChannels& set = Set();
    EXPECT_EQ(platform::win32::LiveCriticalSections(), liveLocks + 1);
    set.Open(window, 8, nullptr);

    ASSERT_TRUE(set.m_bOpen);
    EXPECT_TRUE(set.m_bOwnDirectSound);
    EXPECT_EQ(set.m_nPending, 0);
    EXPECT_EQ(set.m_nChannels, 8);
    // Fatal, unlike the checks around it: the pointer is passed on to CooperativeLevel below, just
    // as m_ppBuffers is indexed in the loop.
    ASSERT_NE(set.m_pDirectSound, nullptr);
    EXPECT_NE(set.m_pPrimaryBuffer, nullptr);
    EXPECT_NE(set.m_pChannelRecords, nullptr);
    ASSERT_NE(set.m_ppBuffers, nullptr);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(set.m_ppBuffers[i], nullptr) << "channel " << i;
    }
    HWND levelWindow = nullptr;
    EXPECT_EQ(platform::dsound::CooperativeLevel(set.m_pDirectSound, &levelWindow), DSSCL_PRIORITY);
    EXPECT_EQ(levelWindow, window);
    EXPECT_TRUE(Boxes().empty());

    // The times are compared for equality, so even the shortest pause in Close would fail the
    // test.
    const std::uint64_t before = Now();
    set.Close();
    EXPECT_EQ(Now(), before) << "empty channels close without a pause";
    EXPECT_FALSE(set.m_bOpen);
    EXPECT_EQ(set.m_pDirectSound, nullptr);
    EXPECT_EQ(set.m_pPrimaryBuffer, nullptr);
    EXPECT_EQ(set.m_ppBuffers, nullptr);
    EXPECT_EQ(set.m_pChannelRecords, nullptr);
    EXPECT_EQ(platform::com::LiveObjects("dsound"), 0);
    EXPECT_EQ(platform::win32::LiveCriticalSections(), liveLocks);
    DeleteSet();
    // Close has already given the lock back, so deleting the set must leave the count where it is;
    // a second release would take it below the baseline.
    EXPECT_EQ(platform::win32::LiveCriticalSections(), liveLocks);
}

TEST_F(SoundOpenTest, GivenDirectSoundIsUsedAsItIsAndNeverReleased) {
    kel::test::FakeDirectSound given;
    CSoundChannels& set = Set();
    set.Open(window, 2, &given);

    ASSERT_TRUE(set.m_bOpen);
    EXPECT_FALSE(set.m_bOwnDirectSound);
    EXPECT_EQ(set.m_pDirectSound, &given);
    EXPECT_EQ(set.m_pPrimaryBuffer, &given.primary);
    // The caller's object keeps its own cooperative level and reference count: the set neither
    // sets a level on it nor adds a reference, which is why Close must not release it either.
    EXPECT_EQ(given.levelCalls, 0);
    EXPECT_EQ(given.addRefs, 0);
    // The primary buffer's description: 20 bytes, the primary flag and nothing else.
    EXPECT_EQ(given.lastDesc.dwSize, 20u);
    EXPECT_EQ(given.lastDesc.dwFlags, DSBCAPS_PRIMARYBUFFER);
    EXPECT_EQ(given.lastDesc.dwBufferBytes, 0u);
    EXPECT_EQ(given.lastDesc.dwReserved, 0u);
    EXPECT_EQ(given.lastDesc.lpwfxFormat, nullptr);
    EXPECT_EQ(given.lastOuter, nullptr);

    set.Close();
    // The primary buffer is the set's own even when the DirectSound is not, so exactly one release
    // is due for it.
    EXPECT_EQ(given.primary.releases, 1);
    EXPECT_EQ(given.releases, 0);
    EXPECT_EQ(given.levelCalls, 0);
}

TEST_F(SoundOpenTest, WithoutAudioDeviceOneMessageAndTheSetStaysClosed) {
    platform::host::MachineConfig silent;
    silent.audioDevice = false;
    Machine(silent);
    const int liveLocks = platform::win32::LiveCriticalSections();
    CSoundChannels& set = Set();
    set.Open(window, 8, nullptr);

    EXPECT_EQ(Boxes(), std::vector<std::string>{"DirectSound initialize failed."});
    EXPECT_FALSE(set.m_bOpen);
    EXPECT_EQ(set.m_pDirectSound, nullptr);
    EXPECT_EQ(set.m_ppBuffers, nullptr);
    EXPECT_EQ(set.m_pChannelRecords, nullptr);
    EXPECT_FALSE(set.IsValidChannel(0)) << "no channel of a set that did not open";

    // Close, StopChannel and ReleaseChannel must all be harmless on a set that did not open. The
    // clock still standing at the time of the message box shows that none of them paused.
    set.Close();
    set.StopChannel(0, TRUE, TRUE);
    set.ReleaseChannel(0, TRUE, TRUE);
    EXPECT_EQ(Now(), Host().MessageBoxes()[0].timeMicros) << "nothing to stop, so no pause";
    EXPECT_EQ(Host().MessageBoxes().size(), 1u);
    EXPECT_EQ(platform::win32::LiveCriticalSections(), liveLocks + 1)
        << "a set that never opened keeps its lock until deleted";
    DeleteSet();
    EXPECT_EQ(platform::win32::LiveCriticalSections(), liveLocks);
}

TEST_F(SoundOpenTest, RefusedPrimaryBufferIsNamedForTheSevenKnownResultsOnly) {
    struct Case {
        HRESULT result;
        const char* shown;
    };
    const Case cases[] = {
        {DSERR_INVALIDPARAM, "INVALIDPARAM"},    {DSERR_UNSUPPORTED, "UNSUPPORTED"},
        {DSERR_NOAGGREGATION, "NOAGGRREGATION"}, {DSERR_OUTOFMEMORY, "OUTOFMEMORY"},
        {DSERR_ALLOCATED, "ALLOCATED"},          {DSERR_BADFORMAT, "BADFORMAT"},
        {DSERR_UNINITIALIZED, "UNINITIALIZED"},  {DSERR_NODRIVER, nullptr},
        {DSERR_PRIOLEVELNEEDED, nullptr},        {E_FAIL, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh machine for each case, so that Boxes() holds this case's message alone. It comes
        // before Plan because Machine() resets the planned faults and would drop this one.
        Machine({});
        platform::fault::Plan("CreateSoundBuffer", c.result);
        CSoundChannels& set = Set();
        set.Open(window, 4, nullptr);
        // A refused primary buffer does not fail the Open: the set opens with a null
        // m_pPrimaryBuffer. A null `shown` marks a result that passes without any message.
        EXPECT_TRUE(set.m_bOpen) << std::hex << c.result;
        EXPECT_EQ(set.m_pPrimaryBuffer, nullptr) << std::hex << c.result;
        EXPECT_NE(set.m_pDirectSound, nullptr);
        EXPECT_EQ(Boxes(), c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{})
            << std::hex << c.result;
        set.Close();
        DeleteSet();
        EXPECT_EQ(platform::com::LiveObjects("dsound"), 0);
    }
}

TEST_F(SoundOpenTest, OpeningAnOpenSetGivesUpWhatTheFirstOpenHolds) {
    CSoundChannels& set = Set();
    set.Open(window, 2, nullptr);
    ASSERT_TRUE(set.m_bOpen);
    // Kept as a count to compare with, since one Open accounts for several live objects. If the
    // second Open leaked the first one's, the count would be higher than this.
    const int liveOnce = platform::com::LiveObjects("dsound");
    kel::test::FakeBuffer filled;
    // Put into the slot by hand, so that the second Open has a filled channel to release as well
    // as empty ones.
    set.m_ppBuffers[1] = &filled;

    set.Open(window, 3, nullptr);
    ASSERT_TRUE(set.m_bOpen);
    EXPECT_EQ(platform::com::LiveObjects("dsound"), liveOnce) << "the first DirectSound is gone";
    EXPECT_EQ(filled.releases, 1);
    EXPECT_TRUE(set.IsValidChannel(2));

    // A given object replaces the set's own, which goes; a failed Open leaves no channel.
    kel::test::FakeDirectSound given;
    set.Open(window, 3, &given);
    ASSERT_TRUE(set.m_bOpen);
    EXPECT_EQ(platform::com::LiveObjects("dsound"), 0);
    // A count of 0 fails, yet the set has by then given up what it held: the given object's
    // primary buffer is released once and the object itself not at all.
    set.Open(window, 0, nullptr);
    EXPECT_FALSE(set.m_bOpen);
    EXPECT_FALSE(set.IsValidChannel(0));
    EXPECT_EQ(given.primary.releases, 1);
    EXPECT_EQ(given.releases, 0);
}

TEST_F(SoundOpenTest, ChannelCountsWithoutAProperTableLeaveTheSetClosed) {
    // 3397918, the smallest count whose product with 632 no longer fits an int: 3397917 * 632 =
    // 2147483544 is still below INT_MAX (2147483647), while 3397918 * 632 = 2147484176 is above
    // it.
    const int overflowing = INT_MAX / 632 + 1;
    for (int n : {0, -1, INT_MIN, overflowing}) {
        CSoundChannels& set = Set();
        set.Open(window, n, nullptr);
        EXPECT_FALSE(set.m_bOpen) << n;
        EXPECT_EQ(set.m_ppBuffers, nullptr) << n;
        EXPECT_EQ(set.m_pChannelRecords, nullptr) << n;
        EXPECT_EQ(platform::com::LiveObjects("dsound"), 0) << n;
        EXPECT_FALSE(set.IsValidChannel(0)) << n;
        set.StopChannel(0, TRUE, FALSE);
        set.Close();
        DeleteSet();
    }
    // The machine stays the same through the loop, so this one check covers all four counts: a bad
    // count is refused silently, unlike a missing audio device.
    EXPECT_TRUE(Boxes().empty());

    // One channel is the smallest count that opens, which fixes the lower bound right above the
    // refused 0.
    CSoundChannels& one = Set();
    one.Open(window, 1, nullptr);
    EXPECT_TRUE(one.m_bOpen);
    one.Close();
}

}  // namespace
