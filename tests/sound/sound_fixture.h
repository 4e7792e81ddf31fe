// The sound channel set on a fresh headless machine, with an application object whose
// idle handler a test scripts, and stand-in DirectSound objects that record their calls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "afx/afxwin.h"
#include "com/com.h"
#include "dsound/dsound.h"
#include "sound/sound_channels.h"
#include "support/headless_test.h"

namespace kel::test {

class IdleApp : public CWinApp {
  public:
    // The count is recorded before the script runs, so a script that reads counts finds its own
    // call there. Without a script, FALSE ends the idle step.
    BOOL OnIdle(LONG count) override {
        counts.push_back(count);
        return idle ? idle(count) : FALSE;
    }
    std::function<BOOL(LONG)> idle;
    std::vector<LONG> counts;
};

// A buffer that only records: a test owns it and reads the record after the set is done.
class FakeBuffer final : public IDirectSoundBuffer {
  public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    // Counts down but never deletes, so a test can keep the buffer on its stack and read the
    // counters after the set has let go of it. The count starts at 1, for the reference the set is
    // given.
    ULONG Release() override {
        ++releases;
        return static_cast<ULONG>(--refs);
    }
    HRESULT GetCurrentPosition(LPDWORD, LPDWORD) override { return DS_OK; }
    HRESULT GetFormat(LPWAVEFORMATEX, DWORD, LPDWORD) override { return DSERR_INVALIDCALL; }
    // The status is written even when statusResult is a failure, which lets a test pair a playing
    // flag with an error.
    HRESULT GetStatus(LPDWORD s) override {
        ++statusCalls;
        *s = status;
        return statusResult;
    }
    HRESULT Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override {
        return DSERR_INVALIDCALL;
    }
    HRESULT Play(DWORD, DWORD, DWORD) override { return DS_OK; }
    HRESULT SetCurrentPosition(DWORD) override { return DS_OK; }
    HRESULT Stop() override {
        ++stops;
        return DS_OK;
    }
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DSERR_INVALIDCALL; }

    DWORD status = 0;
    HRESULT statusResult = DS_OK;
    int refs = 1;
    int releases = 0;
    int stops = 0;
    int statusCalls = 0;
};

// A DirectSound object handed to the set by its caller.
class FakeDirectSound final : public IDirectSound {
  public:
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The return values are fixed and do not follow the count; a test compares addRefs with
    // releases to see whether the set kept the balance.
    ULONG AddRef() override {
        ++addRefs;
        return 2;
    }
    ULONG Release() override {
        ++releases;
        return 1;
    }
    // Each call hands out the same member buffer without adding a reference. The description is
    // copied but the pointers inside it are not, so the format it points to can be read only while
    // the caller's own still exists.
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                              LPUNKNOWN outer) override {
        lastDesc = *desc;
        lastOuter = outer;
        *buffer = &primary;
        return DS_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD) override {
        ++levelCalls;
        return DS_OK;
    }

    FakeBuffer primary;
    DSBUFFERDESC lastDesc{};
    LPUNKNOWN lastOuter = nullptr;
    int addRefs = 0;
    int releases = 0;
    int levelCalls = 0;
};

// Owns the channel set and checks that a test leaves as many DirectSound objects alive as it
// found.
class SoundTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        // The queue is emptied before and after each test, so a leftover quit message cannot end
        // another test's wait.
        platform::win32::ResetMessageQueue();
        liveSound_ = platform::com::LiveObjects("dsound");
    }
    void TearDown() override {
        // The set goes first, since DirectSound objects it still holds would be counted as left
        // alive.
        delete set_;
        EXPECT_EQ(platform::com::LiveObjects("dsound"), liveSound_) << "DirectSound left alive";
        platform::win32::ResetMessageQueue();
        HeadlessTest::TearDown();
    }

    CSoundChannels& Set() {
        if (set_ == nullptr) {
            set_ = new CSoundChannels;
        }
        return *set_;
    }
    void DeleteSet() {
        delete set_;
        // Keeps TearDown from deleting the set twice, and lets Set make a new one.
        set_ = nullptr;
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& box : Host().MessageBoxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }
    std::uint64_t Now() { return Host().NowMicros(); }

    // A made-up handle value; the fixture creates no window for it.
    HWND window = reinterpret_cast<HWND>(0x4711);

  private:
    CSoundChannels* set_ = nullptr;
    int liveSound_ = 0;
};

}  // namespace kel::test
