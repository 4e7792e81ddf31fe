// What the SDL host puts on the screen: the virtual mode scaled into the desktop with its
// aspect ratio kept, every screen pixel the frame pixel under its centre, black bars.
#include <thread>

#include "host/common/letterbox.h"
#include "x_desktop.h"

namespace kel::test {
namespace {

struct Desk {
    int width;
    int height;
    const char* name;
};

void PrintTo(const Desk& c, std::ostream* os) {
    *os << c.name;
}

class Present : public XDesktop, public ::testing::WithParamInterface<Desk> {
  protected:
    DesktopSize Size() const override { return {GetParam().width, GetParam().height}; }
};

// The frame pixels under the centre of screen pixel d of a picture at offset o and size n:
// one, or the two either side when the centre lies exactly on their border.
struct Under {
    int first;
    int second;
};

Under PixelsUnder(int d, int o, int n, int virtualSize) {
    const long long num = (2LL * (d - o) + 1) * virtualSize;
    const long long den = 2LL * n;
    const int p = static_cast<int>(num / den);
    return {num % den == 0 && p > 0 ? p - 1 : p, p};
}

TEST_P(Present, ExclusiveModeLetterboxesThePictureExactly) {
    const std::vector<std::uint32_t> frame = PositionFrame();
    ShowWindow(true, &frame);
    const Desk desk = GetParam();
    ASSERT_EQ(Host().DesktopWidth(), desk.width);
    ASSERT_EQ(Host().DesktopHeight(), desk.height);
    const auto v = platform::host::FitViewport(640, 480, desk.width, desk.height);

    const auto wrongPixels = [&](const std::vector<std::uint32_t>& shot, std::string& first) {
        std::size_t wrong = 0;
        for (int y = 0; y < desk.height; ++y) {
            for (int x = 0; x < desk.width; ++x) {
                const std::uint32_t got = shot[static_cast<std::size_t>(y) * desk.width + x];
                bool ok = got == 0;  // a bar
                if (x >= v.x && x < v.x + v.width && y >= v.y && y < v.y + v.height) {
                    const Under ux = PixelsUnder(x, v.x, v.width, 640);
                    const Under uy = PixelsUnder(y, v.y, v.height, 480);
                    ok = false;
                    for (const int fx : {ux.first, ux.second}) {
                        for (const int fy : {uy.first, uy.second}) {
                            ok = ok || got == PositionColour(fx, fy);
                        }
                    }
                }
                if (!ok && wrong++ == 0) {
                    first = std::to_string(x) + "," + std::to_string(y);
                }
            }
        }
        return wrong;
    };
    // The X server draws asynchronously to this connection; look until it settles.
    std::size_t wrong = 0;
    std::string first;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        PumpUntil([](const auto&) { return false; }, std::chrono::milliseconds(50));
        const std::vector<std::uint32_t> shot = Screenshot();
        ASSERT_EQ(shot.size(), static_cast<std::size_t>(desk.width) * desk.height);
        wrong = wrongPixels(shot, first);
    } while (wrong != 0 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(wrong, 0u) << "first wrong pixel at " << first;
}

INSTANTIATE_TEST_SUITE_P(Desktops, Present,
                         ::testing::Values(Desk{1024, 768, "same_aspect"},
                                           Desk{1280, 720, "bars_left_right"},
                                           Desk{800, 800, "bars_top_bottom"}),
                         [](const auto& info) { return std::string(info.param.name); });

class Screen : public XDesktop {};

TEST_F(Screen, LeavingExclusiveModeMakesAnOrdinaryWindowOfTheClientSize) {
    const std::vector<std::uint32_t> frame = PositionFrame();
    ShowWindow(true, &frame);
    ASSERT_EQ(WindowsTitled(kTitle).size(), 1u);
    Host().LeaveExclusiveMode();
    const std::vector<XWindow> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 1u);
    const WindowLook look = Look(windows[0]);
    EXPECT_EQ(look.width, 640);
    EXPECT_EQ(look.height, 480);
    EXPECT_TRUE(look.viewable);

    // Centred on the 1024 x 768 desktop, the frame shown one to one.
    Host().Present(frame.data(), 640, 480, 640);
    const std::vector<std::uint32_t> shot = Screenshot();
    ASSERT_EQ(shot.size(), 1024u * 768u);
    std::size_t wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            wrong +=
                shot[static_cast<std::size_t>(y + 144) * 1024 + x + 192] != PositionColour(x, y);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(Screen, WindowIsMadeOnlyWhenShownAndGoesWithTheHost) {
    platform::host::WindowState state;
    state.exists = true;
    state.title = kTitle;
    Host().UpdateWindow(state);
    ASSERT_TRUE(Host().EnterExclusiveMode({640, 480, 32}));
    EXPECT_TRUE(WindowsTitled(kTitle).empty()) << "a hidden window needs no X window yet";
    EXPECT_FALSE(Host().EnterExclusiveMode({640, 400, 32})) << "a mode not on offer";
    ShowWindow(true);
    EXPECT_EQ(WindowsTitled(kTitle).size(), 1u);
    CloseHost();
    EXPECT_TRUE(WindowsTitled(kTitle).empty());
}

}  // namespace
}  // namespace kel::test
