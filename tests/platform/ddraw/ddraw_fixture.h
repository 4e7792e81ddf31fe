// A DirectDraw object on a fresh headless machine, with helpers to make surfaces and to
// read and write their pixels through Lock. Every test ends with no DirectDraw object
// alive.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "com/com.h"
#include "ddraw/ddraw.h"
#include "support/headless_test.h"

namespace kel::test {

// Holds COM interface pointers in unique_ptr with a deleter that calls Release, and builds a base
// fixture for DirectDraw tests on top. One IDirectDraw2 is created at the first DD() call and
// shared by the mode and surface helpers, so replacing the machine later goes through NewMachine,
// which drops it first. Offscreen and Primary hand back an owning reference, while Pixel and Paint
// borrow a raw pointer and take a lock of their own, so the surface must be unlocked when they are
// called. Surface references have to be gone before TearDown counts the live objects.
struct Releaser {
    template <typename T>
    void operator()(T* p) const {
        p->Release();
    }
};
template <typename T>
using Ref = std::unique_ptr<T, Releaser>;

// DirectDraw reads dwSize to learn which layout the caller passed, so it must be set before the
// descriptor goes to a call; the rest starts at zero, with no field marked as given.
inline DDSURFACEDESC Description() {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    return d;
}

class DDrawTest : public HeadlessTest {
  protected:
    void TearDown() override {
        // The fixture's own reference goes first, so whatever the count below still finds was left
        // behind by the test body.
        dd_.reset();
        EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
        HeadlessTest::TearDown();
    }

    // A new machine, and a new DirectDraw on it at the next DD().
    void NewMachine(platform::host::MachineConfig config) {
        dd_.reset();
        Machine(std::move(config));
    }

    // Creates DirectDraw (as IDirectDraw2) on the current machine.
    IDirectDraw2* DD() {
        // Later calls return the same pointer, which stays owned by dd_; a caller must not release
        // it.
        if (!dd_) {
            IDirectDraw* first = nullptr;
            EXPECT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
            IDirectDraw2* dd2 = nullptr;
            EXPECT_EQ(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)),
                      S_OK);
            // QueryInterface added a reference of its own, so dropping this one leaves dd_ with
            // the sole reference.
            first->Release();
            dd_.reset(dd2);
        }
        return dd_.get();
    }

    // Full screen at the mode given.
    void FullScreen(int width, int height, int bits) {
        // The exclusive level has to come first, because SetDisplayMode is refused without it.
        ASSERT_EQ(DD()->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
                  DD_OK);
        ASSERT_EQ(DD()->SetDisplayMode(width, height, bits, 0, 0), DD_OK);
    }

    // A new machine that offers only 640 x 480 at `bits`, taken full screen.
    void FullScreenOnly(int bits,
                        platform::host::Rgb16Layout layout = platform::host::Rgb16Layout::k565) {
        platform::host::MachineConfig config;
        config.display.modes = {{640, 480, bits}};
        config.display.highColorLayout = layout;
        NewMachine(config);
        FullScreen(640, 480, bits);
    }

    void Windowed() { ASSERT_EQ(DD()->SetCooperativeLevel(FakeWindow(), DDSCL_NORMAL), DD_OK); }

    // A made-up non-null handle with no window behind it, good for passing along but not for real
    // window calls.
    static HWND FakeWindow() { return reinterpret_cast<HWND>(0x1234); }

    // An off-screen surface; bits 0 means the display's format.
    Ref<IDirectDrawSurface> Offscreen(int width, int height, int bits = 0,
                                      DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
                                      DWORD r = 0, DWORD g = 0, DWORD b = 0) {
        DDSURFACEDESC d = Description();
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = width;
        d.dwHeight = height;
        d.ddsCaps.dwCaps = caps;
        if (bits != 0) {
            d.dwFlags |= DDSD_PIXELFORMAT;
            d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
            d.ddpfPixelFormat.dwFlags = DDPF_RGB;
            d.ddpfPixelFormat.dwRGBBitCount = bits;
            // Masks left at zero are passed on as they are; tests create 8, 16, 24 and 32 bit
            // surfaces that way.
            d.ddpfPixelFormat.dwRBitMask = r;
            d.ddpfPixelFormat.dwGBitMask = g;
            d.ddpfPixelFormat.dwBBitMask = b;
        }
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(DD()->CreateSurface(&d, &s, nullptr), DD_OK);
        return Ref<IDirectDrawSurface>(s);
    }

    Ref<IDirectDrawSurface> Primary(bool chain) {
        DDSURFACEDESC d = Description();
        // The count is flagged only for a chain, which gets one back buffer and needs exclusive
        // mode; a plain primary does not.
        d.dwFlags = DDSD_CAPS | (chain ? DDSD_BACKBUFFERCOUNT : 0);
        d.dwBackBufferCount = chain ? 1 : 0;
        d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (chain ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0);
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(DD()->CreateSurface(&d, &s, nullptr), DD_OK);
        return Ref<IDirectDrawSurface>(s);
    }

    // Raw pixel values through Lock.
    static std::uint32_t Pixel(IDirectDrawSurface* s, int x, int y) {
        DDSURFACEDESC d = Description();
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount) / 8;
        // Fewer than four bytes may be copied in, so the rest must already be zero: a 16 bit pixel
        // fills the low two bytes on a little-endian machine.
        std::uint32_t v = 0;
        std::memcpy(&v, static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes, bytes);
        s->Unlock(nullptr);
        return v;
    }

    // Writes `value(x, y)` into every pixel.
    template <typename F>
    static void Paint(IDirectDrawSurface* s, F value) {
        DDSURFACEDESC d = Description();
        ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount) / 8;
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            for (DWORD x = 0; x < d.dwWidth; ++x) {
                const std::uint32_t v = value(static_cast<int>(x), static_cast<int>(y));
                // Rows are stepped by lPitch, as they may be padded, and just the low bytes of v
                // are written, so 0xFFFFFFFF lands as 0xFFFF in a 16 bit surface.
                std::memcpy(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes, &v,
                            bytes);
            }
        }
        s->Unlock(nullptr);
    }

  private:
    Ref<IDirectDraw2> dd_;
};

}  // namespace kel::test
