// Shared by the image tests: a fixture that checks for leaks and locked header blocks,
// an owning holder for images, and pixel access computed from first principles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "image/dib.h"
#include "support/headless_test.h"

namespace kel::test {

class ImageTest : public HeadlessTest {
  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    int blocks_ = 0;
    int objects_ = 0;
    int contexts_ = 0;
    int images_ = 0;
};

// An image created on construction and destroyed (Destroy, delete) with the holder.
struct DibDeleter {
    void operator()(CDib* dib) const;
};
using Dib = std::unique_ptr<CDib, DibDeleter>;
Dib MakeDib(int width, int height, int bitCount, int greenBits = 0);

// Every header block unlocked: what each operation must leave behind.
void ExpectNoLocks();

// A copy of the image's header block.
std::vector<std::uint8_t> HeaderBytes(const CDib& dib);
BITMAPINFOHEADER Header(const CDib& dib);
std::vector<RGBQUAD> Colors(const CDib& dib);
void SetColors(CDib& dib, const std::vector<RGBQUAD>& colors);

int Stride(const CDib& dib);
// The first byte of pixel (column, row), rows counted from the top.
std::uint8_t* PixelAt(CDib& dib, int column, int row);
// The whole pixel memory, stride x height bytes.
std::vector<std::uint8_t> Bits(const CDib& dib);

// Fills every pixel with bytes derived from `seed` and its position (an 8-bit image gets
// indexes 0 to 255 in turn, so every index appears).
void FillPattern(CDib& dib, int seed);

}  // namespace kel::test
