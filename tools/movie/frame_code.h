// The picture of a test movie's frame: its number as two rows of black and white blocks
// (the number, then its complement, most significant bit on the left) over a background
// whose colour changes from frame to frame. The complement row lets a reader tell a real
// frame from a blank or garbled picture.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kel::movie {

constexpr int kCodeBits = 16;
constexpr int kMaxFrameNumber = (1 << kCodeBits) - 1;
// Narrowest picture whose blocks still survive the block-based codecs.
constexpr int kMinCodeWidth = kCodeBits * 4;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// Side of one block: as large as fits, at most 32 pixels.
int CodeBlockSize(int width);
Rgb BackgroundColour(int frameNumber);

// Draws frame `frameNumber` (0 .. kMaxFrameNumber) into packed RGB24 rows, top-down.
void DrawFrame(std::uint8_t* rgb, int stride, int width, int height, int frameNumber);

// DrawFrame, with detail below the code rows for pictures whose scaling is looked at: a
// zone plate, colour waves and thin lines (sharp edges and every frequency).
void DrawDetailedFrame(std::uint8_t* rgb, int stride, int width, int height, int frameNumber);

// Reads the number back from a picture of the given size; `pixel` gives the colour at
// (x, y), top-down. Empty when the code rows are missing or do not agree.
std::optional<int> ReadFrameNumber(int width, int height,
                                   const std::function<Rgb(int, int)>& pixel);

}  // namespace kel::movie
