/*
 * Wraps a headless machine in a forwarding host that overrides the desktop width, then checks that
 * the other calls reach the machine underneath. Calls go in through the wrapper and their effects
 * are read from the machine, or the other way round.
 */
#include "host/common/forwarding_host.h"

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"

namespace {

using platform::host::HeadlessHost;

// A variant that changes one answer and leaves the rest to the machine underneath.
class WideDesktop final : public platform::host::ForwardingHost {
  public:
    using ForwardingHost::ForwardingHost;
    int DesktopWidth() override { return 4000; }
};

TEST(ForwardingHostTest, AVariantChangesOnlyWhatItOverrides) {
    platform::host::MachineConfig config;
    config.desktopWidth = 800;
    config.desktopHeight = 600;
    config.display.modes = {{640, 480, 16}};
    config.instanceLocksHeldElsewhere = {"taken"};
    auto inner = std::make_unique<HeadlessHost>(config);
    // Taken before the move, which empties `inner`. The wrapper then owns the machine, so this
    // reference is valid as long as `host` lives.
    HeadlessHost& machine = *inner;
    WideDesktop host(std::move(inner));
    machine.ScheduleMouseUp(1000, 3, 10, 20);

    EXPECT_EQ(host.DesktopWidth(), 4000);
    EXPECT_EQ(host.DesktopHeight(), 600);
    EXPECT_EQ(&host.Capabilities(), &machine.Capabilities());
    EXPECT_EQ(host.Audio(), machine.Audio());
    // The one configured mode is 640x480 at 16 bits, so the same size at 32 bits is refused.
    EXPECT_FALSE(host.EnterExclusiveMode({640, 480, 32}));
    EXPECT_TRUE(host.EnterExclusiveMode({640, 480, 16}));
    EXPECT_TRUE(machine.InExclusiveMode());
    host.LeaveExclusiveMode();
    EXPECT_FALSE(machine.InExclusiveMode());
    EXPECT_EQ(host.TryLockInstance("taken"), nullptr);
    EXPECT_NE(host.TryLockInstance("free"), nullptr);

    host.SleepMicros(500);
    EXPECT_EQ(host.NowMicros(), 500u);
    // The clock stands at 500 and the mouse event is due at 1000, so the endless wait ends when
    // virtual time reaches it. Without a scheduled event nothing here would end it.
    host.WaitEvent(platform::host::kWaitForever);
    platform::host::Event e;
    ASSERT_TRUE(host.PollEvent(e));
    EXPECT_EQ(e.type, platform::host::Event::Type::kMouseButtonUp);
    EXPECT_EQ(e.button, 3);

    const std::uint32_t pixel = 0xFF00FF;
    host.Present(&pixel, 1, 1, 1);
    EXPECT_EQ(machine.Frames().size(), 1u);
    host.ShowMessageBox("caption", "text");
    EXPECT_EQ(machine.MessageBoxes().size(), 1u);
    platform::host::WindowState window;
    window.title = "main";
    host.UpdateWindow(window);
    EXPECT_EQ(machine.Window().title, "main");
    machine.LoseDisplay();
    EXPECT_FALSE(host.DisplayAvailable());
    EXPECT_EQ(host.DisplayLossCount(), 1u);
    host.SetCursor(nullptr);
    EXPECT_TRUE(machine.CursorSet());
}

}  // namespace
