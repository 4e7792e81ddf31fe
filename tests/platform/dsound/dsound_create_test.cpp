/*
 * Checks how DirectSound objects and their buffers come into being, and with which error code a
 * wrong request is refused. The first test calls DirectSoundCreate directly, while the others go
 * through the fixture's Ds(), which makes the object on first use and releases it at teardown.
 * Requests are built with Pcm and Desc and then spoiled in one respect, so a code can be traced to
 * one cause. Faults planned by operation name have to be set before the call they should hit.
 */
#include <gtest/gtest.h>

#include "dsound_fixture.h"
#include "fault/fault.h"

namespace {

using kel::test::Desc;
using kel::test::Pcm;

class DirectSoundCreateTest : public kel::test::DirectSoundTest {};

TEST_F(DirectSoundCreateTest, CreateNeedsAnAudioDeviceAndCanBeMadeToFail) {
    // A non-null start value lets the test see that a failed creation writes null to the out
    // pointer instead of leaving it alone.
    IDirectSound* ds = reinterpret_cast<IDirectSound*>(1);
    platform::host::MachineConfig silent;
    silent.audioDevice = false;
    Machine(silent);
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(ds, nullptr);

    Machine({});
    // This machine has audio again, so the code can come from the plan alone. The plan is used up
    // by one call, and the calls below get their own codes.
    platform::fault::Plan("DirectSoundCreate", DSERR_ALLOCATED);
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_ALLOCATED);
    EXPECT_EQ(ds, nullptr);

    // Any non-null outer pointer serves here. It is not a real COM object, so the call has to
    // refuse it without calling through it.
    auto* outer = reinterpret_cast<IUnknown*>(&ds);
    EXPECT_EQ(DirectSoundCreate(nullptr, &ds, outer), DSERR_NOAGGREGATION);
    const GUID otherDevice = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(DirectSoundCreate(&otherDevice, &ds, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);

    // The count is compared as a difference, so objects that already exist do not matter.
    // GUID_NULL is accepted as the default device, just as a null pointer is, unlike the made-up
    // GUID above.
    const int live = platform::com::LiveObjects("dsound");
    ASSERT_EQ(DirectSoundCreate(&GUID_NULL, &ds, nullptr), DS_OK);
    EXPECT_EQ(platform::com::LiveObjects("dsound"), live + 1);
    IUnknown* unknown = nullptr;
    // A successful query adds a reference, taking the count from 1 to 2, so the Release below
    // returns 1 and ds stays usable.
    EXPECT_EQ(ds->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(ds));
    EXPECT_EQ(unknown->Release(), 1u);
    // A refused interface must not add a reference, or the last Release would return 1 instead of
    // 0.
    EXPECT_EQ(ds->QueryInterface(IID_IDirectSoundBuffer, reinterpret_cast<void**>(&unknown)),
              E_NOINTERFACE);
    EXPECT_EQ(ds->Release(), 0u);
    EXPECT_EQ(platform::com::LiveObjects("dsound"), live);
}

TEST_F(DirectSoundCreateTest, CooperativeLevelIsCheckedAndRemembered) {
    // The handle is an arbitrary number that is stored and compared, so no window has to exist.
    auto* window = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(platform::dsound::CooperativeLevel(Ds()), 0u);
    // A null window, level 0 and level 5, one past the highest DSSCL level, are each refused. The
    // level read afterwards is still 0, so a failed call leaves the stored state alone.
    EXPECT_EQ(Ds()->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    EXPECT_EQ(Ds()->SetCooperativeLevel(window, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(Ds()->SetCooperativeLevel(window, 5), DSERR_INVALIDPARAM);
    EXPECT_EQ(platform::dsound::CooperativeLevel(Ds()), 0u);
    EXPECT_EQ(Ds()->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
    HWND seen = nullptr;
    EXPECT_EQ(platform::dsound::CooperativeLevel(Ds(), &seen), DSSCL_PRIORITY);
    EXPECT_EQ(seen, window);
}

TEST_F(DirectSoundCreateTest, PrimaryBufferTakesTheShortOrNativeDescriptionWithoutFormat) {
    WAVEFORMATEX f = Pcm(2, 16, 44100);
    struct Case {
        DWORD size;
        DWORD bytes;
        WAVEFORMATEX* format;
        HRESULT expected;
    };
    // Both accepted sizes go with zero bytes and no format, because a primary buffer takes these
    // from the device. Each later row breaks one of the three.
    const Case cases[] = {
        {kDsBufferDescSize32, 0, nullptr, DS_OK},
        {sizeof(DSBUFFERDESC), 0, nullptr, DS_OK},
        {0, 0, nullptr, DSERR_INVALIDPARAM},
        {kDsBufferDescSize32 + 1, 0, nullptr, DSERR_INVALIDPARAM},
        {kDsBufferDescSize32, 4096, nullptr, DSERR_INVALIDPARAM},
        {kDsBufferDescSize32, 0, &f, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        DSBUFFERDESC d = Desc(DSBCAPS_PRIMARYBUFFER, c.bytes, c.format);
        // Desc fills in the full structure size, so the size under test has to be written
        // afterwards.
        d.dwSize = c.size;
        IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(Ds()->CreateSoundBuffer(&d, &b, nullptr), c.expected) << "size " << c.size;
        if (c.expected == DS_OK) {
            ASSERT_NE(b, nullptr);
            WAVEFORMATEX got{};
            EXPECT_EQ(b->GetFormat(&got, sizeof got, nullptr), DS_OK);
            // With no format given, the buffer reports that of the default headless device: 48
            // kHz, stereo, 16 bits.
            EXPECT_EQ(got.nSamplesPerSec, 48000u);
            EXPECT_EQ(got.nChannels, 2);
            EXPECT_EQ(got.wBitsPerSample, 16);
            void* p = nullptr;
            DWORD n = 0;
            // Writing to the primary buffer needs the write-primary cooperative level, and this
            // test has set no level at all.
            EXPECT_EQ(b->Lock(0, 4, &p, &n, nullptr, nullptr, 0), DSERR_PRIOLEVELNEEDED);
            // A primary buffer can only be played looping, so the same call without the flag is
            // refused.
            EXPECT_EQ(b->Play(0, 0, 0), DSERR_INVALIDPARAM);
            EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
            EXPECT_EQ(Status(b), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
            // The count must reach 0 even while the buffer plays, so the next case starts without
            // an earlier primary buffer.
            EXPECT_EQ(b->Release(), 0u);
        } else {
            EXPECT_EQ(b, nullptr);
        }
    }
    // This description is valid, as the second case shows, so the three errors below come from the
    // outer pointer, the missing description and the missing out pointer.
    DSBUFFERDESC d = Desc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(Ds()->CreateSoundBuffer(&d, &b, reinterpret_cast<IUnknown*>(&d)),
              DSERR_NOAGGREGATION);
    EXPECT_EQ(Ds()->CreateSoundBuffer(nullptr, &b, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(Ds()->CreateSoundBuffer(&d, nullptr, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundCreateTest, SecondaryBufferNeedsAPlayablePcmFormatAndASaneSize) {
    // The format is taken by value, so the change is made to a copy and `good` stays intact for
    // the other rows.
    auto with = [](WAVEFORMATEX f, auto change) {
        change(f);
        return f;
    };
    const WAVEFORMATEX good = Pcm(1, 8, 11025);
    struct Case {
        const char* what;
        WAVEFORMATEX format;
        DWORD bytes;
        HRESULT expected;
    };
    // Pcm derives the block align, so most bad rows are wrong in one field: three channels of 16
    // bits give a consistent 6 bytes per frame. For 8-bit mono the right block align is 1, which
    // is why 2 is refused. A bad format gives DSERR_BADFORMAT, a bad size DSERR_INVALIDPARAM.
    const Case cases[] = {
        {"8-bit mono", good, 1024, DS_OK},
        {"16-bit stereo at 96 kHz", Pcm(2, 16, 96000), 4096, DS_OK},
        {"smallest buffer", Pcm(2, 16, 8000), DSBSIZE_MIN, DS_OK},
        {"not PCM", with(good, [](auto& f) { f.wFormatTag = 3; }), 1024, DSERR_BADFORMAT},
        {"three channels", Pcm(3, 16, 22050), 1024, DSERR_BADFORMAT},
        {"12 bits", Pcm(1, 12, 22050), 1024, DSERR_BADFORMAT},
        {"block align wrong", with(good, [](auto& f) { f.nBlockAlign = 2; }), 1024,
         DSERR_BADFORMAT},
        {"rate too low", Pcm(1, 8, 50), 1024, DSERR_BADFORMAT},
        {"rate too high", Pcm(1, 8, 500000), 1024, DSERR_BADFORMAT},
        {"too small", good, DSBSIZE_MIN - 1, DSERR_INVALIDPARAM},
        {"too large", good, DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        // Desc needs a pointer to a format that can be changed, and c.format has to stay as it was
        // for the comparison below.
        WAVEFORMATEX f = c.format;
        DSBUFFERDESC d = Desc(DSBCAPS_CTRLVOLUME, c.bytes, &f);
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(Ds()->CreateSoundBuffer(&d, &b, nullptr), c.expected) << c.what;
        EXPECT_EQ(b != nullptr, c.expected == DS_OK) << c.what;
        if (b != nullptr) {
            WAVEFORMATEX got{};
            DWORD written = 0;
            EXPECT_EQ(b->GetFormat(&got, sizeof got, &written), DS_OK);
            EXPECT_EQ(written, sizeof(WAVEFORMATEX));
            // Comparing whole structures works because Pcm zeroes the fields it does not set, so a
            // stray value in the returned copy would show up.
            EXPECT_EQ(std::memcmp(&got, &c.format, sizeof got), 0) << c.what;
            EXPECT_EQ(Status(b), 0u);
            b->Release();
        }
    }
    // The size is acceptable here, so the missing format alone causes the error, and it counts as
    // a bad parameter rather than a bad format.
    DSBUFFERDESC noFormat = Desc(0, 1024, nullptr);
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(Ds()->CreateSoundBuffer(&noFormat, &b, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundCreateTest, PlannedFaultFailsTheNextCreationWithItsCode) {
    // The plan covers one call. The same description fails first with the planned code and a
    // nulled pointer, then succeeds, which shows that the fault leaves nothing behind.
    platform::fault::Plan("CreateSoundBuffer", DSERR_UNINITIALIZED);
    DSBUFFERDESC d = Desc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(Ds()->CreateSoundBuffer(&d, &b, nullptr), DSERR_UNINITIALIZED);
    EXPECT_EQ(b, nullptr);
    ASSERT_EQ(Ds()->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    b->Release();
}

}  // namespace
