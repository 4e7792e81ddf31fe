// Fitting the virtual display mode into the desktop with its aspect ratio kept, and
// mapping desktop points back to virtual pixels. Shared by every host that shows frames.
#pragma once

namespace platform::host {

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest rectangle of the virtual mode's aspect ratio centred in the desktop.
Viewport FitViewport(int virtualWidth, int virtualHeight, int desktopWidth, int desktopHeight);

// Maps a desktop point to the virtual pixel under it; false over the black bars.
bool DesktopToVirtual(const Viewport& viewport, int virtualWidth, int virtualHeight, int dx, int dy,
                      int& vx, int& vy);

}  // namespace platform::host
