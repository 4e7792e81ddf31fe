#include "host/common/letterbox.h"

#include <cstdint>

namespace platform::host {

Viewport FitViewport(int vw, int vh, int dw, int dh) {
    Viewport v;
    if (vw <= 0 || vh <= 0 || dw <= 0 || dh <= 0) {
        return v;
    }
    // Compare the aspect ratios exactly in integers: dw / dh against vw / vh.
    const std::int64_t lhs = static_cast<std::int64_t>(dw) * vh;
    const std::int64_t rhs = static_cast<std::int64_t>(dh) * vw;
    if (lhs > rhs) {  // desktop is wider: bars left and right
        v.height = dh;
        v.width = static_cast<int>(static_cast<std::int64_t>(dh) * vw / vh);
    } else {  // desktop is taller (or equal): bars above and below
        v.width = dw;
        v.height = static_cast<int>(static_cast<std::int64_t>(dw) * vh / vw);
    }
    v.x = (dw - v.width) / 2;
    v.y = (dh - v.height) / 2;
    return v;
}

bool DesktopToVirtual(const Viewport& v, int vw, int vh, int dx, int dy, int& vx, int& vy) {
    if (v.width <= 0 || v.height <= 0 || dx < v.x || dy < v.y || dx >= v.x + v.width ||
        dy >= v.y + v.height) {
        return false;
    }
    vx = static_cast<int>(static_cast<std::int64_t>(dx - v.x) * vw / v.width);
    vy = static_cast<int>(static_cast<std::int64_t>(dy - v.y) * vh / v.height);
    return true;
}

}  // namespace platform::host
