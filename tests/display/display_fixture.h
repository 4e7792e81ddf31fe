// The display layer on a fresh headless machine: a main window, DisplayState as the
// program finds it at load, and helpers to make images and read surfaces. Every test
// ends with no DirectDraw object alive and no header block locked.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "image/dib.h"
#include "support/headless_test.h"

namespace kel::test {

class DisplayTest : public HeadlessTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    HWND Window() const { return hwnd_; }
    // The window's style when it was made.
    static constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

    // DisplayReset and DisplayCreateDirectDraw on the window.
    void Open();
    // Open, then full screen 640 x 480 with 32 bits preferred, and a blank background at
    // the depth chosen: the engine's start.
    void Start();

    // An image whose pixel (x, y), counted from the top, has the raw value f(x, y).
    static CDib* MakeImage(int width, int height, int bits, int greenBits,
                           const std::function<std::uint32_t(int, int)>& f);
    static void FreeImage(CDib* pDib);

    // A surface's raw pixel value, through Lock.
    static std::uint32_t Pixel(IDirectDrawSurface3* pSurface, int x, int y);
    static DDSURFACEDESC Describe(IDirectDrawSurface3* pSurface);
    static SurfaceSlot* Slot(int n);

    // Texts of the message boxes shown so far.
    std::vector<std::string> Boxes();

  private:
    HWND hwnd_ = nullptr;
};

}  // namespace kel::test
