// Frames reach a sample surface in the surface's own pixel format, scaled into the sample's
// rectangle; a palettised surface is refused.
#include <cstdlib>

#include "movie_fixture.h"

namespace kel::test {
namespace {

struct FormatCase {
    // Also the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    DWORD bits;
    DWORD red;
    DWORD green;
    DWORD blue;
};

// GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
// dump the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

const FormatCase kFormats[] = {
    {"Rgb32", 32, 0xFF0000, 0xFF00, 0xFF},
    {"Rgb24", 24, 0xFF0000, 0xFF00, 0xFF},
    {"Rgb565", 16, 0xF800, 0x07E0, 0x001F},
    {"Rgb555", 16, 0x7C00, 0x03E0, 0x001F},
};

// The TEST_F below shares this fixture for MakeSurface but has no parameter, so it must not call
// GetParam.
class SurfaceFormat : public MovieTest, public ::testing::WithParamInterface<FormatCase> {
  protected:
    IDirectDrawSurface* MakeSurface(int width, int height, DWORD bits, DWORD red, DWORD green,
                                    DWORD blue) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = static_cast<DWORD>(width);
        d.dwHeight = static_cast<DWORD>(height);
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
        // A depth of 8 is what marks a surface as palettised here; callers pass zero masks for it.
        d.ddpfPixelFormat.dwFlags = DDPF_RGB | (bits == 8 ? DDPF_PALETTEINDEXED8 : 0);
        d.ddpfPixelFormat.dwRGBBitCount = bits;
        d.ddpfPixelFormat.dwRBitMask = red;
        d.ddpfPixelFormat.dwGBitMask = green;
        d.ddpfPixelFormat.dwBBitMask = blue;
        IDirectDrawSurface* surface = nullptr;
        // A failed creation is recorded but does not stop the test, so callers check the pointer
        // before using it. The surface is theirs to release.
        EXPECT_EQ(DirectDraw()->CreateSurface(&d, &surface, nullptr), DD_OK);
        return surface;
    }
};

TEST_P(SurfaceFormat, FramesArriveInTheSurfacesFormatScaledIntoTheRectangle) {
    const FormatCase& c = GetParam();
    movie::MovieOptions options;
    options.videoCodec = "rawvideo";
    options.width = 128;
    options.height = 96;
    options.frames = 3;
    options.audioCodec = "none";
    Player player(DirectDraw(), Make("movie.avi", options));
    ASSERT_TRUE(player.HasSample());
    IDirectDrawSurface* surface = MakeSurface(300, 200, c.bits, c.red, c.green, c.blue);
    ASSERT_NE(surface, nullptr);
    // The width is 276 - 20 = 256, which is 2 * 128, and the height is 192 - 10 = 182, just under
    // 2 * 96 = 192. The two axes therefore scale by different factors.
    const RECT rect = {20, 10, 276,
                       202 - 10};  // twice the movie's width, less than twice its height
    IDirectDrawStreamSample* sample = nullptr;
    ASSERT_EQ(player.VideoStream()->CreateSample(surface, &rect, 0, &sample), S_OK);
    ASSERT_EQ(player.Run(), S_OK);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(UpdateToFrame(sample), S_OK);
        EXPECT_EQ(ShownFrame(surface, rect), n);
        // The background below the code rows has the frame's colour, within the format's
        // precision, and nothing was drawn outside the rectangle.
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        const movie::Rgb want = movie::BackgroundColour(n);
        // Point (150, 150) is 130 across and 140 down inside the rectangle, which is about row 73
        // of the movie's 96.
        const movie::Rgb got = SurfacePixel(d, 150, 150);
        // A five-bit channel loses the low three bits, so 0xC7 may come back as 0xC0, which is 7
        // off.
        EXPECT_LE(std::abs(got.r - want.r), 8) << "frame " << n;
        EXPECT_LE(std::abs(got.g - want.g), 8) << "frame " << n;
        EXPECT_LE(std::abs(got.b - want.b), 8) << "frame " << n;
        // Column 10 is left of the rectangle's edge at 20 while row 150 is within its rows, so
        // drawing that ignored the left offset would colour this pixel.
        const movie::Rgb outside = SurfacePixel(d, 10, 150);
        EXPECT_EQ(outside.r + outside.g + outside.b, 0);
        // The lock is given back before the next update has to write to the surface.
        surface->Unlock(d.lpSurface);
    }
    sample->Release();
    surface->Release();
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SurfaceFormat, APalettisedSurfaceOrARectangleOutsideIsRefused) {
    movie::MovieOptions options;
    options.videoCodec = "msvideo1";
    options.width = 64;
    options.height = 48;
    options.frames = 2;
    Player player(DirectDraw(), Make("movie.avi", options));
    ASSERT_TRUE(player.HasSample());
    IDirectDrawSurface* indexed = MakeSurface(64, 48, 8, 0, 0, 0);
    ASSERT_NE(indexed, nullptr);
    // Starts as a non-null value so that the null expected below can only have been written by the
    // refused call.
    IDirectDrawStreamSample* sample = reinterpret_cast<IDirectDrawStreamSample*>(1);
    EXPECT_EQ(player.VideoStream()->CreateSample(indexed, nullptr, 0, &sample),
              DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(sample, nullptr);
    IDirectDrawSurface* rgb = MakeSurface(64, 48, 32, 0xFF0000, 0xFF00, 0xFF);
    // One column wider than the 64-pixel surface. The surface's format is an accepted one, so the
    // rectangle alone is the reason for the refusal.
    const RECT beyond = {0, 0, 65, 48};
    EXPECT_EQ(player.VideoStream()->CreateSample(rgb, &beyond, 0, &sample), E_INVALIDARG);
    indexed->Release();
    rgb->Release();
}

}  // namespace
}  // namespace kel::test
