// Input through the SDL host: xdotool's clicks as button events at the main window's
// client coordinates (virtual pixels when full screen), a window manager's close request,
// and losing the focus while full screen as a loss of the display.
#include "host/common/letterbox.h"
#include "x_desktop.h"

namespace kel::test {
namespace {

using platform::host::Event;

// Serves as the stop condition for PumpUntil, which returns at the first match, so a release that
// arrived is the last event in the list. On a timeout the list may be empty or end in something
// else, hence the two checks after each wait.
bool IsUp(const Event& e) {
    return e.type == Event::Type::kMouseButtonUp;
}

struct Click {
    int screenX;
    int screenY;
    int xdotoolButton;
    int button;  // as the host reports it
    // The click with the left bar taken off, divided by 1.5 and cut to a whole number: 400,100
    // gives (400 - 160) / 1.5 = 160 and 100 / 1.5 = 66.6, so 66. A click in a bar is pulled to the
    // nearest picture edge: x = 20 becomes 0 and x = 1279 becomes 639.
    int x;       // expected client position
    int y;
    const char* name;
};

void PrintTo(const Click& c, std::ostream* os) {
    *os << c.name;
}

class Clicks : public XDesktop, public ::testing::WithParamInterface<Click> {
  protected:
    DesktopSize Size() const override { return {1280, 720}; }
};

TEST_P(Clicks, ArriveAtVirtualPixelsInExclusiveMode) {
    const Click c = GetParam();
    ShowWindow(true);
    // Without --window, xdotool takes positions on the whole screen, so the bars count in them.
    ASSERT_EQ(Run("xdotool mousemove " + std::to_string(c.screenX) + " " +
                  std::to_string(c.screenY) + " click " + std::to_string(c.xdotoolButton)),
              0);
    const std::vector<Event> seen = PumpUntil(IsUp);
    ASSERT_FALSE(seen.empty());
    ASSERT_TRUE(IsUp(seen.back())) << "no button release arrived";
    const Event& up = seen.back();
    EXPECT_EQ(up.button, c.button);
    EXPECT_EQ(up.x, c.x);
    EXPECT_EQ(up.y, c.y);
    // The list ends with the release, so a press found anywhere in it came earlier.
    const auto down = std::find_if(seen.begin(), seen.end(), [](const Event& e) {
        return e.type == Event::Type::kMouseButtonDown;
    });
    ASSERT_NE(down, seen.end()) << "the press comes before the release";
    EXPECT_EQ(down->button, c.button);
}

// 1280 x 720 shows 640 x 480 as 960 x 720 from x = 160: 1.5 screen pixels a virtual one.
INSTANTIATE_TEST_SUITE_P(Desktop1280x720, Clicks,
                         ::testing::Values(Click{160, 0, 1, 1, 0, 0, "first_pixel"},
                                           Click{640, 360, 1, 1, 320, 240, "centre"},
                                           Click{1119, 719, 3, 3, 639, 479,
                                                 "last_pixel_right_button"},
                                           Click{400, 100, 2, 2, 160, 66, "middle_button"},
                                           Click{20, 300, 1, 1, 0, 200, "left_bar_to_nearest"},
                                           Click{1279, 10, 1, 1, 639, 6, "right_bar_to_nearest"}),
                         [](const auto& info) { return std::string(info.param.name); });

class Input : public XDesktop {};

TEST_F(Input, ClicksInAnOrdinaryWindowArriveAtClientCoordinates) {
    ShowWindow(false);
    const std::vector<XWindow> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 1u);
    char id[32];
    std::snprintf(id, sizeof id, "%lu", windows[0]);
    // With --window the position counts from the window's own corner, so 37,411 is expected back
    // unchanged wherever the window stands on the desktop.
    ASSERT_EQ(Run(std::string("xdotool mousemove --window ") + id + " 37 411 click 1"), 0);
    const std::vector<Event> seen = PumpUntil(IsUp);
    ASSERT_TRUE(!seen.empty() && IsUp(seen.back()));
    EXPECT_EQ(seen.back().button, 1);
    EXPECT_EQ(seen.back().x, 37);
    EXPECT_EQ(seen.back().y, 411);
}

TEST_F(Input, WindowManagerCloseRequestArrivesOnce) {
    ShowWindow(true);
    std::string out;
    ASSERT_EQ(Run(std::string(KEL_X_SEND_CLOSE) + " --name '" + kTitle + "'", &out), 0);
    const auto isClose = [](const Event& e) { return e.type == Event::Type::kCloseRequest; };
    std::vector<Event> seen = PumpUntil(isClose);
    ASSERT_TRUE(!seen.empty() && isClose(seen.back())) << "sent to " << out;
    // A second request would end this wait early and be counted; without one the full 300 ms pass.
    seen = PumpUntil(isClose, std::chrono::milliseconds(300));
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), isClose), 0);
}

TEST_F(Input, LosingFocusInExclusiveModeLosesTheDisplayUntilFocusReturns) {
    ShowWindow(true);
    const std::vector<XWindow> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 1u);
    // Makes a stop condition for one event type; the inner lambda holds its own copy of t, so it
    // outlives the call that made it.
    const auto is = [](Event::Type t) { return [t](const Event& e) { return e.type == t; }; };
    // The full-screen window takes the focus when shown.
    PumpUntil(is(Event::Type::kFocusGained));
    ASSERT_TRUE(Host().DisplayAvailable());
    // Taken once the focus has settled, so that only the loss provoked below is measured.
    const std::uint64_t before = Host().DisplayLossCount();

    // Another program's window takes the focus.
    const XWindow other = OpenCoveringWindow();
    // The focus change reaches the host asynchronously, so the display state is read only after
    // its event has arrived.
    std::vector<Event> seen = PumpUntil(is(Event::Type::kFocusLost));
    ASSERT_TRUE(!seen.empty() && seen.back().type == Event::Type::kFocusLost);
    EXPECT_FALSE(Host().DisplayAvailable());
    EXPECT_EQ(Host().DisplayLossCount(), before + 1);

    CloseWindow(other);
    // The focus is handed back explicitly, so the test does not depend on where it goes when the
    // other window closes.
    Focus(windows[0]);
    seen = PumpUntil(is(Event::Type::kFocusGained));
    ASSERT_TRUE(!seen.empty() && seen.back().type == Event::Type::kFocusGained);
    EXPECT_TRUE(Host().DisplayAvailable());
    EXPECT_EQ(Host().DisplayLossCount(), before + 1) << "only a loss counts";
}

TEST_F(Input, LosingFocusInAnOrdinaryWindowKeepsTheDisplay) {
    ShowWindow(false);
    const std::vector<XWindow> windows = WindowsTitled(kTitle);
    ASSERT_EQ(windows.size(), 1u);
    Focus(windows[0]);
    const auto is = [](Event::Type t) { return [t](const Event& e) { return e.type == t; }; };
    PumpUntil(is(Event::Type::kFocusGained));
    // Window 0 is X's None: the focus leaves the host's window without another window being
    // opened.
    Focus(0);
    const std::vector<Event> seen = PumpUntil(is(Event::Type::kFocusLost));
    ASSERT_TRUE(!seen.empty() && seen.back().type == Event::Type::kFocusLost);
    EXPECT_TRUE(Host().DisplayAvailable());
    // SetUp makes a new host for each test, so the count can be compared with zero itself.
    EXPECT_EQ(Host().DisplayLossCount(), 0u);
}

}  // namespace
}  // namespace kel::test
