// What a test movie looks like on the screen: the program's 640 x 480 picture, made from
// the movie's frame stretched to it, scaled once into a viewport of the screen (sharp at a
// whole-number ratio, bilinear otherwise).
#pragma once

#include <optional>
#include <string>

#include "support/x_server.h"

namespace kel::e2e {

// The shared X server of the tests, under the names used here.
using kel::test::Rect;
using kel::test::Shot;
using kel::test::TopWindow;
using kel::test::XServer;
using kel::test::XWindow;

struct MovieLook {
    int movieWidth = 320;
    int movieHeight = 240;
    Rect viewport;
};

// The number of the frame the screen shows, read from its code blocks; nothing when the
// screen shows no frame of a test movie there.
std::optional<int> ReadFrame(const Shot& shot, const MovieLook& look);

struct Difference {
    long pixels = 0;    // how many differ
    std::string first;  // where the first one is, and its colours
};

// The screen against frame `frame` inside the viewport and `outside` everywhere else.
Difference CompareWithFrame(const Shot& shot, const MovieLook& look, int frame,
                            std::uint32_t outside);

}  // namespace kel::e2e
