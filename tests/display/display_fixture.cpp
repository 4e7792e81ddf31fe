/*
 * Gives each test a window and display globals at their load values, and checks afterwards that no
 * DirectDraw object or global lock is left. A test picks its machine first, then calls Open, or
 * Start for a finished screen with a background. Images made by MakeImage are owned by the test
 * and go back through FreeImage, while Pixel and Describe read the surfaces the display has made.
 */
#include "display_fixture.h"

#include <cstring>

#include "com/com.h"
#include "win32/memory.h"

namespace kel::test {

void DisplayTest::SetUp() {
    HeadlessTest::SetUp();
    // DisplayState as at program load (the mode list and lock live for the whole run).
    g_pDD = nullptr;
    // The pointers are dropped without a Release, so whatever they held must have been freed by
    // the TearDown of the test before.
    g_hWndDisplay = nullptr;
    g_dwSavedStyle = 0;
    g_bFullScreen = 0;
    g_nBitDepth = 0;
    g_pPrimary = nullptr;
    g_pPrimary3 = nullptr;
    g_pBack3 = nullptr;
    g_pBackground3 = nullptr;
    g_pClipper = nullptr;
    g_pDDPalette = nullptr;
    g_pBackgroundDib = nullptr;
    g_pWork16Dib = nullptr;
    g_pSurfaceSlots = nullptr;
    g_nDisplayFlags = 0;
    g_strModeList.SetSize(0);
    g_rcScreen = {0, 0, 0, 0};
    g_nScreenWidth = 0;
    g_nScreenHeight = 0;

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DisplayTestWindow";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, "DisplayTestWindow", "kel_Demo", kStyle, 100, 100, 656, 519, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
}

void DisplayTest::TearDown() {
    // Some tests call DisplayDestroy themselves; it is called here only if the slot list or the
    // DirectDraw object is still there.
    if (g_pSurfaceSlots != nullptr || g_pDD != nullptr) {
        DisplayDestroy();
    }
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
    EXPECT_EQ(platform::win32::TotalGlobalLocks(), 0);
    HeadlessTest::TearDown();
}

void DisplayTest::Open() {
    DisplayReset();
    ASSERT_EQ(DisplayCreateDirectDraw(hwnd_), 1);
}

void DisplayTest::Start() {
    Open();
    DisplaySetMode(1, 640, 480, 1, 32);
    CDib* pDib = new CDib;
    // The depth is known only after DisplaySetMode has chosen one, so the image can't be made
    // earlier.
    pDib->Create(640, 480, DisplayGetBitDepth(), 0);
    DisplaySetBackground(pDib);
    FreeImage(pDib);
}

CDib* DisplayTest::MakeImage(int width, int height, int bits, int greenBits,
                             const std::function<std::uint32_t(int, int)>& f) {
    CDib* pDib = new CDib;
    EXPECT_EQ(pDib->Create(width, height, bits, greenBits), 1);
    const int bytes = pDib->GetBitCount() / 8;
    // Rows of a DIB are padded to four bytes: 5 pixels at 8 bits take 8 bytes, 3 pixels at 24 bits
    // take 12.
    const int stride = (width * bytes + 3) & ~3;
    for (int y = 0; y < height; ++y) {
        // The image is stored bottom-up, so y = 0 goes to the last row in memory; with a height of
        // 8 that is row 7.
        BYTE* row = pDib->m_pBits + static_cast<std::ptrdiff_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = f(x, y);
            // Copies the low bytes of v, which on a little-endian machine are the first ones in
            // memory.
            std::memcpy(row + x * bytes, &v, static_cast<std::size_t>(bytes));
        }
    }
    return pDib;
}

void DisplayTest::FreeImage(CDib* pDib) {
    pDib->Destroy();
    delete pDib;
}

std::uint32_t DisplayTest::Pixel(IDirectDrawSurface3* pSurface, int x, int y) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(pSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // After a failed Lock there is nothing to read or unlock; the marker returned makes the
    // caller's comparison fail as well.
    if (d.lpSurface == nullptr) {
        return 0xDEADBEEF;
    }
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount) / 8;
    std::uint32_t v = 0;
    // Surface rows run top-down and are lPitch bytes apart, which may be more than the width
    // needs. As v starts at 0, the bytes above a narrow pixel stay 0.
    std::memcpy(&v, static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * bytes,
                static_cast<std::size_t>(bytes));
    pSurface->Unlock(nullptr);
    return v;
}

DDSURFACEDESC DisplayTest::Describe(IDirectDrawSurface3* pSurface) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(pSurface->GetSurfaceDesc(&d), DD_OK);
    return d;
}

SurfaceSlot* DisplayTest::Slot(int n) {
    return static_cast<SurfaceSlot*>(g_pSurfaceSlots->GetAt(n));
}

std::vector<std::string> DisplayTest::Boxes() {
    std::vector<std::string> texts;
    for (const auto& box : Host().MessageBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

}  // namespace kel::test
