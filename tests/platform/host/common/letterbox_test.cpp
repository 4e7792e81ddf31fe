/*
 * Checks how a 640x480 picture is fitted into a desktop with its aspect kept, and how desktop
 * points map back to its pixels. The viewport from FitViewport is the input of DesktopToVirtual.
 */
#include <gtest/gtest.h>

#include "host/common/letterbox.h"

namespace {

using platform::host::DesktopToVirtual;
using platform::host::FitViewport;

struct FitCase {
    int dw, dh;
    int x, y, w, h;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, KeepsAspectAndCentres) {
    const FitCase c = GetParam();
    const auto v = FitViewport(640, 480, c.dw, c.dh);
    EXPECT_EQ(v.x, c.x);
    EXPECT_EQ(v.y, c.y);
    EXPECT_EQ(v.width, c.w);
    EXPECT_EQ(v.height, c.h);
}

// For 1920x1080 the height limits the scale to 2.25, so the width is 1440 and each side bar (1920
// - 1440) / 2 = 240. For 1280x1024 the width limits it to 2, leaving bars of 32. An empty desktop
// gives an empty viewport.
INSTANTIATE_TEST_SUITE_P(Desktops, Fit,
                         ::testing::Values(FitCase{640, 480, 0, 0, 640, 480},
                                           FitCase{1024, 768, 0, 0, 1024, 768},
                                           FitCase{1920, 1080, 240, 0, 1440, 1080},
                                           FitCase{1280, 1024, 0, 32, 1280, 960},
                                           FitCase{0, 0, 0, 0, 0, 0}));

TEST(Letterbox, MapsDesktopPointsToVirtualPixels) {
    const auto v = FitViewport(640, 480, 1920, 1080);
    int x = -1, y = -1;
    EXPECT_FALSE(DesktopToVirtual(v, 640, 480, 100, 500, x, y)) << "left bar";
    ASSERT_TRUE(DesktopToVirtual(v, 640, 480, 240, 0, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The last covered pixel: 1439 * 640 / 1440 rounds down to 639. One further right is already
    // outside.
    ASSERT_TRUE(DesktopToVirtual(v, 640, 480, 240 + 1439, 1079, x, y));
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 479);
    EXPECT_FALSE(DesktopToVirtual(v, 640, 480, 240 + 1440, 10, x, y)) << "right bar";
}

}  // namespace
