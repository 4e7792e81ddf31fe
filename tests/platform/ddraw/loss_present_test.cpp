/*
 * Follows surfaces through loss of the display and checks what the host receives from the primary.
 * The loss tests take the display away or change its mode, then see which surfaces can be restored
 * and in what order. The presentation tests write raw pixels at each depth and read the frame the
 * host recorded, where colours have become XRGB. Both parts drive the display through Host(), and
 * off-screen surfaces serve as the contrast to the primary.
 */
#include <vector>

#include "ddraw_fixture.h"
#include "fault/fault.h"

namespace kel::test {
namespace {

using platform::host::MachineConfig;
using platform::host::Rgb16Layout;

class LossTest : public DDrawTest {};

TEST_F(LossTest, EverySurfaceIsLostUntilRestoredOnAnAvailableDisplay) {
    FullScreen(640, 480, 32);
    auto primary = Primary(false);
    auto plain = Offscreen(4, 4);
    Paint(plain.get(), [](int, int) { return 0x777777u; });
    ASSERT_EQ(plain->IsLost(), DD_OK);

    Host().LoseDisplay();
    DDSURFACEDESC d = Description();
    HDC dc = nullptr;
    // The off-screen surface lies in system memory, and it is still lost along with the primary.
    for (IDirectDrawSurface* s : {primary.get(), plain.get()}) {
        EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
        EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACELOST);
        EXPECT_EQ(s->Restore(), DDERR_WRONGMODE);  // the display is still away
    }
    EXPECT_EQ(primary->Blt(nullptr, plain.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);

    // The display's return does not revive a surface; Restore must be called on it, and succeeds
    // only from here on.
    Host().RegainDisplay();
    EXPECT_EQ(plain->IsLost(), DDERR_SURFACELOST);  // until restored
    // The plan fails one Restore, which must leave the surface able to be restored by the next
    // call.
    platform::fault::Plan("Restore", DDERR_GENERIC);
    EXPECT_EQ(plain->Restore(), DDERR_GENERIC);
    ASSERT_EQ(plain->Restore(), DD_OK);
    ASSERT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(plain->IsLost(), DD_OK);
    // The 0x777777 painted before the loss must read back as 0.
    EXPECT_EQ(Pixel(plain.get(), 0, 0), 0u);  // memory kept, contents not
    EXPECT_EQ(primary->Blt(nullptr, plain.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(LossTest, ModeChangeLosesSurfacesAndOnlyThoseThatFitComeBack) {
    MachineConfig config;
    config.display.modes = {{640, 480, 16}, {640, 480, 32}};
    Machine(config);
    FullScreen(640, 480, 32);
    auto follows = Offscreen(4, 4);    // in the display's format
    auto fixed = Offscreen(4, 4, 32);  // a format of its own
    ASSERT_EQ(DD()->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    EXPECT_EQ(follows->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(fixed->IsLost(), DDERR_SURFACELOST);
    // This surface was made with the display's 32 bit format, which the 16 bit mode no longer
    // matches; the other one named its format and so does not depend on the mode.
    EXPECT_EQ(follows->Restore(), DDERR_WRONGMODE);
    EXPECT_EQ(fixed->Restore(), DD_OK);
}

TEST_F(LossTest, RestoringTheChainFrontRestoresItsBackBuffer) {
    FullScreen(640, 480, 32);
    auto primary = Primary(true);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    // GetAttachedSurface added a reference, which backRef now releases at the end of the test.
    Ref<IDirectDrawSurface> backRef(back);
    Host().LoseDisplay();
    Host().RegainDisplay();
    // The back buffer was created along with the chain, so it cannot be restored alone; restoring
    // the front brings both back.
    EXPECT_EQ(back->Restore(), DDERR_IMPLICITLYCREATED);
    ASSERT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(back->IsLost(), DD_OK);
}

// raw[i] is the value stored in pixel i of the top row, and shown[i] the low 24 bits the host must
// see there.
struct PresentCase {
    int bits;
    Rgb16Layout layout;
    std::uint32_t raw[3];
    std::uint32_t shown[3];
};

class PresentTest : public DDrawTest, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(PresentTest, PrimaryReachesTheHostAsXrgb) {
    const PresentCase& c = GetParam();
    FullScreenOnly(c.bits, c.layout);
    auto primary = Primary(false);
    if (c.bits == 8) {
        PALETTEENTRY entries[256] = {};
        entries[1] = {0x10, 0x20, 0x30, PC_NOCOLLAPSE};
        // With PC_EXPLICIT the red field is an index into the system palette, not a colour, so 255
        // here shows as 0xFFFFFF and not as red.
        entries[2] = {255, 0, 0, PC_EXPLICIT};  // the system palette's white
        IDirectDrawPalette* palette = nullptr;
        ASSERT_EQ(DD()->CreatePalette(DDPCAPS_8BIT, entries, &palette, nullptr), DD_OK);
        ASSERT_EQ(primary->SetPalette(palette), DD_OK);
        // The surface holds a reference of its own, so the palette stays in use for the frame
        // below.
        palette->Release();
    }
    Paint(primary.get(), [&](int x, int y) { return y == 0 && x < 3 ? c.raw[x] : 0u; });
    ASSERT_FALSE(Host().Frames().empty());
    const auto frame = Host().Frames().back();
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 480);
    const auto& pixels = Host().LastFramePixels();
    // The top byte of an XRGB pixel carries no colour and is masked off.
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(pixels[x] & 0xFFFFFF, c.shown[x]) << x;
    }
}

// The third 16 bit value has the smallest equal grey: 0x0841 is red 1, green 2, blue 1 in 5-6-5,
// and 0x0421 is 1, 1, 1 in 5-5-5. One step of 31, or two of 63, widens to 8 of 255, hence
// 0x080808.
INSTANTIATE_TEST_SUITE_P(
    Depths, PresentTest,
    ::testing::Values(
        PresentCase{8, Rgb16Layout::k565, {1, 2, 0}, {0x102030, 0xFFFFFF, 0}},
        PresentCase{
            16, Rgb16Layout::k565, {0xF800, 0x07E0, 0x0841}, {0xFF0000, 0x00FF00, 0x080808}},
        PresentCase{
            16, Rgb16Layout::k555, {0x7C00, 0x03E0, 0x0421}, {0xFF0000, 0x00FF00, 0x080808}},
        PresentCase{24, Rgb16Layout::k565, {0x123456, 0xFFFFFF, 1}, {0x123456, 0xFFFFFF, 1}},
        PresentCase{32, Rgb16Layout::k565, {0x123456, 0xFFFFFF, 1}, {0x123456, 0xFFFFFF, 1}}));

TEST_F(LossTest, OnlyThePrimaryIsPresented) {
    FullScreen(640, 480, 32);
    auto primary = Primary(false);
    auto plain = Offscreen(640, 480);
    // Counted after both surfaces exist, so frames shown while creating them do not matter.
    const auto before = Host().Frames().size();
    Paint(plain.get(), [](int, int) { return 0x00FF00u; });
    EXPECT_EQ(Host().Frames().size(), before);
    ASSERT_EQ(primary->Blt(nullptr, plain.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(Host().Frames().size(), before + 1);
    // The last pixel of the frame shows that the copy reached the bottom right corner.
    EXPECT_EQ(Host().LastFramePixels()[640 * 480 - 1] & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
}  // namespace kel::test
