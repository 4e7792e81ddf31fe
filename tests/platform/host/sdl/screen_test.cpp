// What the SDL host puts on the screen: the virtual mode scaled into the desktop with its
// aspect ratio kept, black bars around it; and the end of the program when the window or
// its pixels cannot be made.
#include <algorithm>
#include <cstring>
#include <thread>

#include "fault/fault.h"

#include "host/common/letterbox.h"
#include "host/sdl/window_picture.h"
#include "x_desktop.h"

namespace kel::test {
namespace {

struct Desk {
    int width;
    int height;
    const char* name;
    // The window's pixels from SDL's window surface, as where the X server shares no memory.
    bool withoutSharedPixels = false;
};

void PrintTo(const Desk& c, std::ostream* os) {
    *os << c.name;
}

class Present : public XDesktop, public ::testing::WithParamInterface<Desk> {
  protected:
    DesktopSize Size() const override { return {GetParam().width, GetParam().height}; }
};

// What the screen must show: the frame scaled into the letterbox by the host's own scaling
// (nearest pixel at a whole-number ratio, bilinear otherwise), black around it.
std::vector<std::uint32_t> Expected(const std::vector<std::uint32_t>& frame, const Desk& desk) {
    const auto v = platform::host::FitViewport(640, 480, desk.width, desk.height);
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(v.width) * v.height);
    platform::host::sdl::PictureScaler scaler;
    EXPECT_TRUE(platform::host::sdl::ScalePicture(frame.data(), 640, 480, 640,
                                                  reinterpret_cast<std::uint8_t*>(picture.data()),
                                                  v.width * 4, v.width, v.height, scaler));
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(desk.width) * desk.height, 0);
    for (int y = 0; y < v.height; ++y) {
        for (int x = 0; x < v.width; ++x) {
            screen[static_cast<std::size_t>(y + v.y) * desk.width + x + v.x] =
                picture[static_cast<std::size_t>(y) * v.width + x] & 0xFFFFFF;
        }
    }
    return screen;
}

std::size_t Wrong(const std::vector<std::uint32_t>& shot, const std::vector<std::uint32_t>& want,
                  int width, std::string& first) {
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < shot.size() && i < want.size(); ++i) {
        if (shot[i] != want[i] && wrong++ == 0) {
            first = std::to_string(i % width) + "," + std::to_string(i / width);
        }
    }
    return wrong;
}

TEST_P(Present, ExclusiveModeLetterboxesThePictureScaledOnce) {
    const std::vector<std::uint32_t> frame = PositionFrame();
    if (GetParam().withoutSharedPixels) {
        platform::fault::Plan("XShmAttach", 1);
    }
    ShowWindow(true, &frame);
    const Desk desk = GetParam();
    ASSERT_EQ(Host().DesktopWidth(), desk.width);
    ASSERT_EQ(Host().DesktopHeight(), desk.height);
    const std::vector<std::uint32_t> want = Expected(frame, desk);
    ASSERT_EQ(Screenshot().size(), want.size());
    std::string first;
    const std::size_t wrong = WrongUntilSettled([&](const std::vector<std::uint32_t>& shot) {
        return Wrong(shot, want, desk.width, first);
    });
    EXPECT_EQ(wrong, 0u) << "first wrong pixel at " << first;
}

INSTANTIATE_TEST_SUITE_P(Desktops, Present,
                         ::testing::Values(Desk{1024, 768, "same_aspect"},
                                           Desk{1280, 720, "bars_left_right"},
                                           Desk{800, 800, "bars_top_bottom"},
                                           Desk{1280, 960, "twice"},
                                           Desk{1280, 720, "without_shared_pixels", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class Twice : public XDesktop {
  protected:
    DesktopSize Size() const override { return {1280, 960}; }

    // The position frame at twice its size: every frame pixel a 2 x 2 block.
    static std::vector<std::uint32_t> TwiceThePositionFrame() {
        std::vector<std::uint32_t> want(1280u * 960u);
        for (std::size_t i = 0; i < want.size(); ++i) {
            want[i] =
                PositionColour(static_cast<int>(i % 1280) / 2, static_cast<int>(i / 1280) / 2);
        }
        return want;
    }

    // Looks until the screen shows `want` or five seconds pass: the pixels still wrong.
    std::size_t WrongWhenSettled(const std::vector<std::uint32_t>& want, std::string& first) {
        return WrongUntilSettled(
            [&](const std::vector<std::uint32_t>& shot) { return Wrong(shot, want, 1280, first); });
    }
};

// At a whole-number ratio the picture stays sharp: every frame pixel a 2 x 2 block.
TEST_F(Twice, AWholeRatioKeepsEveryPixelSharp) {
    const std::vector<std::uint32_t> frame = PositionFrame();
    ShowWindow(true, &frame);
    std::string first;
    EXPECT_EQ(WrongWhenSettled(TwiceThePositionFrame(), first), 0u)
        << "first wrong pixel at " << first;
}

// Covered and uncovered by another window, the picture comes back without a new frame.
TEST_F(Twice, AnUncoveredWindowShowsThePictureAgain) {
    const std::vector<std::uint32_t> frame = PositionFrame();
    ShowWindow(true, &frame);
    const std::vector<std::uint32_t> want = TwiceThePositionFrame();
    std::string first;
    ASSERT_EQ(WrongWhenSettled(want, first), 0u) << "before covering: " << first;
    CloseWindow(OpenCoveringWindow());
    EXPECT_EQ(WrongWhenSettled(want, first), 0u) << "first wrong pixel at " << first;
}

// Surfaces large enough to be painted in bands, and small ones, of 32 and 16 bits: every
// pixel ends black, band edges and the last short band included.
TEST(PaintBlack, PaintsEveryPixelOfEverySize) {
    struct Case {
        int width, height;
        Uint32 format;
    };
    const Case cases[] = {{2048, 1101, SDL_PIXELFORMAT_ARGB8888},
                          {4001, 1103, SDL_PIXELFORMAT_RGB565},
                          {2048, 1100, SDL_PIXELFORMAT_RGB565},
                          {33, 7, SDL_PIXELFORMAT_RGB888}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " " << SDL_GetPixelFormatName(c.format));
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, c.format);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        auto* bytes = static_cast<std::uint8_t*>(surface->pixels);
        std::fill(bytes, bytes + static_cast<std::size_t>(surface->pitch) * c.height, 0xAB);
        platform::host::sdl::PaintBlack(surface);
        const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
        const int bpp = surface->format->BytesPerPixel;
        std::size_t wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                Uint32 v = 0;
                std::memcpy(&v, bytes + static_cast<std::size_t>(y) * surface->pitch + x * bpp,
                            bpp);
                wrong += v != black;
            }
        }
        EXPECT_EQ(wrong, 0u);
        SDL_FreeSurface(surface);
    }
}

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
    ASSERT_EQ(Screenshot().size(), 1024u * 768u);
    const std::size_t wrong = WrongUntilSettled([](const std::vector<std::uint32_t>& shot) {
        std::size_t count = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                count += shot[static_cast<std::size_t>(y + 144) * 1024 + x + 192] !=
                         PositionColour(x, y);
            }
        }
        return count;
    });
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

// A player that cannot show its window must not play on unseen.
TEST_F(Screen, AWindowOrPixelsThatCannotBeMadeEndTheProgramWithAMessage) {
    // Pixels shared with the X server that cannot be had leave SDL's window surface.
    const std::vector<std::vector<const char*>> steps = {{"SDL_CreateWindow"},
                                                         {"XShmAttach", "SDL_GetWindowSurface"}};
    for (const auto& failing : steps) {
        SCOPED_TRACE(failing.back());
        EXPECT_EXIT(
            {
                for (const char* step : failing) {
                    platform::fault::Plan(step, 1);
                }
                ShowWindow(true);
            },
            ::testing::ExitedWithCode(1), "sdl host: cannot show the picture");
    }
}

}  // namespace
}  // namespace kel::test
