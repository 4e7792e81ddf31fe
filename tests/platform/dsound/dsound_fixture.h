// DirectSound on a fresh headless machine, with helpers to make, fill and hear buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "com/com.h"
#include "dsound/dsound.h"
#include "support/headless_test.h"

namespace kel::test {

// Derives the dependent fields from the three given: 2 channels of 16 bits make 2 * 16 / 8 = 4
// bytes per frame, and at 44100 Hz 176400 bytes per second. The division truncates, so 12-bit mono
// gets a block align of 1.
inline WAVEFORMATEX Pcm(WORD channels, WORD bits, DWORD rate) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.wBitsPerSample = bits;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Keeps the pointer to the format, not a copy, so the format must outlive the use of the
// description.
inline DSBUFFERDESC Desc(DWORD flags, DWORD bytes, WAVEFORMATEX* format) {
    DSBUFFERDESC d{};
    d.dwSize = sizeof(DSBUFFERDESC);
    d.dwFlags = flags;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = format;
    return d;
}

inline std::vector<std::uint8_t> Bytes16(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Owns at most one DirectSound object. Buffers belong to the test, which must release them before
// teardown or the leak check fails.
class DirectSoundTest : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        liveBefore_ = platform::com::LiveObjects("dsound");
    }
    void TearDown() override {
        // The fixture's own object goes first, so that whatever is still counted above the
        // starting value was left by the test.
        if (ds_ != nullptr) {
            ds_->Release();
        }
        EXPECT_EQ(platform::com::LiveObjects("dsound"), liveBefore_)
            << "a DirectSound object leaked";
        HeadlessTest::TearDown();
    }

    IDirectSound* Ds() {
        // Creation waits for the first use, so a test can set up another machine beforehand.
        if (ds_ == nullptr) {
            EXPECT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
        }
        return ds_;
    }

    // Releases the test's DirectSound object now, as a program might with buffers alive.
    void ReleaseDs() {
        // Needs an object made by an earlier Ds() call. Clearing the pointer keeps TearDown from
        // releasing it twice and makes the next Ds() create a new one.
        ds_->Release();
        ds_ = nullptr;
    }

    // A secondary buffer holding `content`, written through Lock and Unlock.
    IDirectSoundBuffer* Buffer(WAVEFORMATEX format, const std::vector<std::uint8_t>& content) {
        DSBUFFERDESC d = Desc(0, static_cast<DWORD>(content.size()), &format);
        IDirectSoundBuffer* b = nullptr;
        EXPECT_EQ(Ds()->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        if (b == nullptr) {
            return nullptr;
        }
        void* p1 = nullptr;
        DWORD n1 = 0;
        // The flag makes the lock cover the whole buffer whatever the offset and size say. It
        // starts at byte 0 and cannot wrap, so no second pointer is needed.
        EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        EXPECT_EQ(n1, content.size());
        std::memcpy(p1, content.data(), content.size());
        EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
        return b;
    }

    // Plays for `micros` of virtual time and returns what the device played meanwhile.
    std::vector<std::int16_t> Hear(std::uint64_t micros) {
        // The played audio accumulates, so its length beforehand marks where the new part begins.
        // On the default device 1000 microseconds add 48 stereo frames, or 96 values.
        const std::size_t from = Host().PlayedAudio().size();
        Host().SleepMicros(micros);
        const std::vector<std::int16_t> all = Host().PlayedAudio();
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }

    static DWORD Status(IDirectSoundBuffer* b) {
        // Starts with all bits set, so a status that was never written cannot pass for 0, which
        // means stopped.
        DWORD s = 0xFFFFFFFF;
        EXPECT_EQ(b->GetStatus(&s), DS_OK);
        return s;
    }

  private:
    IDirectSound* ds_ = nullptr;
    int liveBefore_ = 0;
};

}  // namespace kel::test
