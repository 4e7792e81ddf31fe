// The cursor over the main window: made from the AND/XOR masks, blank when all pixels are
// transparent (as XFixes sees it), and the system's arrow when none is given.
#include <cstdio>

#include "host/sdl/sdl_cursor.h"
#include "x_desktop.h"

namespace kel::test {
namespace {

using platform::host::CursorImage;
using platform::host::sdl::ToSdlCursorBits;

// A width x height cursor whose top-left `w` x `h` pixels have the given AND and XOR bits
// and the rest are transparent.
CursorImage Block(int width, int height, int w, int h, bool andBit, bool xorBit) {
    CursorImage c;
    c.width = width;
    c.height = height;
    // One bit per pixel, with rows rounded up to whole bytes: 12 pixels take 2 bytes.
    const int rowBytes = (width + 7) / 8;
    // AND 1 with XOR 0 leaves the screen as it is, so the whole image starts out transparent.
    c.andMask.assign(static_cast<std::size_t>(rowBytes) * height, 0xFF);
    c.xorMask.assign(c.andMask.size(), 0x00);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1 of its row,
            // under bit 0x20.
            const std::size_t i = static_cast<std::size_t>(y) * rowBytes + x / 8;
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            c.andMask[i] =
                static_cast<std::uint8_t>(andBit ? c.andMask[i] | bit : c.andMask[i] & ~bit);
            c.xorMask[i] =
                static_cast<std::uint8_t>(xorBit ? c.xorMask[i] | bit : c.xorMask[i] & ~bit);
        }
    }
    return c;
}

// An AND/XOR pair and the data and mask bits SDL wants for it. Data alone, without mask, is SDL's
// way to ask for an inverted pixel.
struct BitsCase {
    bool andBit;
    bool xorBit;
    bool data;
    bool mask;
    const char* name;
};

void PrintTo(const BitsCase& c, std::ostream* os) {
    *os << c.name;
}

class CursorBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(CursorBits, MapsEachAndXorPairAndLeavesTheRowPaddingTransparent) {
    const BitsCase c = GetParam();
    // 12 pixels wide: SDL needs 16, the 4 added pixels must be transparent.
    const auto bits = ToSdlCursorBits(Block(12, 2, 12, 2, c.andBit, c.xorBit));
    ASSERT_EQ(bits.width, 16);
    ASSERT_EQ(bits.height, 2);
    // Two rows of 16 pixels at one bit each are 4 bytes.
    ASSERT_EQ(bits.data.size(), 4u);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(bits.data[row * 2], c.data ? 0xFF : 0x00);
        // Pixels 8 to 11 fill the high four bits; the low four are the added ones, 0 in both data
        // and mask whatever the pair.
        EXPECT_EQ(bits.data[row * 2 + 1], c.data ? 0xF0 : 0x00);
        EXPECT_EQ(bits.mask[row * 2], c.mask ? 0xFF : 0x00);
        EXPECT_EQ(bits.mask[row * 2 + 1], c.mask ? 0xF0 : 0x00);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, CursorBits,
                         ::testing::Values(BitsCase{false, false, true, true, "black"},
                                           BitsCase{false, true, false, true, "white"},
                                           BitsCase{true, false, false, false, "transparent"},
                                           BitsCase{true, true, true, false, "inverted"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CursorBitsShape, MasksShorterThanTheImageGiveNoCursor) {
    CursorImage c = Block(32, 32, 0, 0, false, false);
    // Leaves 127 of the 128 bytes that 32 x 32 pixels need, while the AND mask stays whole; one
    // short mask is enough to refuse the image.
    c.xorMask.resize(c.xorMask.size() - 1);
    EXPECT_EQ(ToSdlCursorBits(c).width, 0);
    // An image with nothing set gives the same answer, a width of 0.
    EXPECT_EQ(ToSdlCursorBits(CursorImage{}).width, 0);
}

struct Shown {
    CursorImage image;
    int opaque;  // pixels XFixes reports opaque
    const char* name;
};

void PrintTo(const Shown& c, std::ostream* os) {
    *os << c.name;
}

class CursorOnScreen : public XDesktop, public ::testing::WithParamInterface<Shown> {};

TEST_P(CursorOnScreen, XFixesSeesTheCursorThatWasSet) {
    const Shown& c = GetParam();
    ShowWindow(true);
    // Puts the pointer over the window, since the cursor XFixes reports is the one shown where the
    // pointer is.
    ASSERT_EQ(Run("xdotool mousemove 500 400"), 0);
    Host().SetCursor(&c.image);
    // The condition is never true, so this pumps events until its 100 ms are up, giving the new
    // cursor time to arrive.
    PumpUntil([](const auto&) { return false; }, std::chrono::milliseconds(100));
    std::string report;
    ASSERT_EQ(Run(KEL_X_CURSOR_CHECK, &report), 0) << report;
    int width = 0;
    int height = 0;
    int opaque = -1;
    // All three numbers must be found; a report in another form fails here with its text.
    ASSERT_EQ(std::sscanf(report.c_str(), "size=%dx%d opaque=%d", &width, &height, &opaque), 3)
        << report;
    EXPECT_EQ(width, 32) << report;
    EXPECT_EQ(height, 32) << report;
    EXPECT_EQ(opaque, c.opaque) << report;
    if (c.opaque == 0) {
        // The same blank cursor must pass one check and fail the other, which shows that the
        // checker tells the two apart.
        EXPECT_EQ(Run(std::string(KEL_X_CURSOR_CHECK) + " --expect-blank"), 0);
        EXPECT_EQ(Run(std::string(KEL_X_CURSOR_CHECK) + " --expect-visible"), 1);
    }
}

// The opaque count is the block's area: 8 x 8 = 64, 3 x 5 = 15, 4 x 4 = 16. Inverted pixels count
// as opaque, and a 0 x 0 block leaves every pixel transparent.
INSTANTIATE_TEST_SUITE_P(
    Images, CursorOnScreen,
    ::testing::Values(Shown{Block(32, 32, 0, 0, false, false), 0, "blank"},
                      Shown{Block(32, 32, 8, 8, false, false), 64, "black_block"},
                      Shown{Block(32, 32, 3, 5, false, true), 15, "white_block"},
                      Shown{Block(32, 32, 4, 4, true, true), 16, "inverted_block"}),
    [](const auto& info) { return std::string(info.param.name); });

class Cursor : public XDesktop {};

TEST_F(Cursor, StaysBlankWhenTheWindowIsMadeAgain) {
    ShowWindow(true);
    ASSERT_EQ(Run("xdotool mousemove 500 400"), 0);
    const CursorImage blank = Block(32, 32, 0, 0, false, false);
    Host().SetCursor(&blank);
    Host().LeaveExclusiveMode();  // an ordinary window under the pointer
    PumpUntil([](const auto&) { return false; }, std::chrono::milliseconds(100));
    std::string report;
    EXPECT_EQ(Run(std::string(KEL_X_CURSOR_CHECK) + " --expect-blank", &report), 0) << report;
    // The cursor is not set again after either change of mode, so the host itself has to carry it
    // over.
    ASSERT_TRUE(Host().EnterExclusiveMode({640, 480, 32}));
    PumpUntil([](const auto&) { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(Run(std::string(KEL_X_CURSOR_CHECK) + " --expect-blank", &report), 0) << report;
}

TEST_F(Cursor, NoImageBringsBackTheSystemArrow) {
    ShowWindow(true);
    ASSERT_EQ(Run("xdotool mousemove 500 400"), 0);
    const CursorImage blank = Block(32, 32, 0, 0, false, false);
    Host().SetCursor(&blank);
    // Confirms the blank cursor first; otherwise an arrow that had never gone away would pass the
    // check below.
    ASSERT_EQ(Run(std::string(KEL_X_CURSOR_CHECK) + " --expect-blank"), 0);
    Host().SetCursor(nullptr);
    std::string report;
    EXPECT_EQ(Run(std::string(KEL_X_CURSOR_CHECK) + " --expect-visible", &report), 0) << report;
}

}  // namespace
}  // namespace kel::test
