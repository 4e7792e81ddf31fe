// Writes the seed corpus of the image-copy fuzzer into the folder named on the command
// line: every converted pair and a few that are not, the edge positions and rectangles of
// the clipping, keys, images without a usable header, and extreme coordinates.
#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "copy_input.h"
#include "win32/types.h"

namespace {

using fuzz::CopyCase;
using fuzz::ImagePlan;
using fuzz::Make;

// Sides must be 1 to 24, since others wrap: 25 is stored as 24 and decodes to 1. poke matters only
// with kBadDepth.
ImagePlan Image(int bitCount, int greenBits, int width, int height, Make make = Make::kCreate,
                int poke = 0) {
    ImagePlan s;
    s.make = make;
    s.bitCount = bitCount;
    s.greenBits = greenBits;
    s.width = static_cast<std::uint8_t>(width);
    s.height = static_cast<std::uint8_t>(height);
    s.poke = static_cast<std::uint16_t>(poke);
    return s;
}

// The default rectangle means the whole source, as -1 on the right or bottom stands for its width
// or height; a paste ignores it.
CopyCase Case(ImagePlan dst, ImagePlan src, bool transfer, int x, int y, int key = 0,
              RECT rect = RECT{0, 0, -1, -1}) {
    CopyCase c;
    c.dst = dst;
    c.src = src;
    c.transfer = transfer;
    c.x = x;
    c.y = y;
    c.left = rect.left;
    c.top = rect.top;
    c.right = rect.right;
    c.bottom = rect.bottom;
    c.key = key;
    // Unsigned arithmetic wraps for INT_MIN and INT_MAX where int could overflow. Position (2, 3)
    // with key 0 gives 62 + 21 + 0 + 2 = 85.
    c.pixelSeed = static_cast<std::uint32_t>(x) * 31u + static_cast<std::uint32_t>(y) * 7u +
                  static_cast<std::uint32_t>(key) + 2u;
    return c;
}

struct Depth {
    int bitCount;
    int greenBits;
};

// A case's index becomes part of its file's name in main, so a case put in the middle renames
// those after it. The depth loops alone give 5 x 5 x 2 x 3 = 150 cases.
std::vector<CopyCase> Cases() {
    const Depth depths[] = {{32, 0}, {24, 0}, {16, 6}, {16, 5}, {8, 0}};
    std::vector<CopyCase> cases;
    // Every pair of depths, converted or not, whole and clipped, keyed and not.
    for (const Depth& d : depths) {
        for (const Depth& s : depths) {
            for (const bool transfer : {false, true}) {
                const ImagePlan dst = Image(d.bitCount, d.greenBits, 13, 9);
                const ImagePlan src = Image(s.bitCount, s.greenBits, 5, 4);
                cases.push_back(Case(dst, src, transfer, 2, 3, 0));
                // Cut on the left and bottom to 3 x 2 pixels.
                cases.push_back(Case(dst, src, transfer, -2, 7, 3));
                // Cut on the right and top to 3 x 3. Only the key's low byte counts, and 261 &
                // 0xFF is 5.
                cases.push_back(Case(dst, src, transfer, 10, -1, 261));
            }
        }
    }
    const ImagePlan dst = Image(32, 0, 10, 8);
    const ImagePlan src = Image(8, 0, 6, 5);
    // The clipping's edges.
    for (const int x : {10, -6, -7, -1, 0, 4, 5}) {
        // With widths 10 and 6, x = 10 and -7 miss, -6 touches the edge without covering a column,
        // -1 and 5 lose one column, and 0 and 4 sit flush with an edge.
        cases.push_back(Case(dst, src, false, x, 1, 1));
        cases.push_back(Case(dst, src, true, x, 1, 1));
    }
    // The left edge of -3 lies outside the source, so source column 0 lands at destination column
    // 13, not 10.
    cases.push_back(Case(Image(32, 0, 20, 8), src, true, 10, 0, 0, RECT{-3, 0, -1, -1}));
    // One column overlaps but no row, as -5 + 5 = 0, so nothing is copied.
    cases.push_back(Case(dst, src, true, -5, -5));
    cases.push_back(Case(dst, src, true, 1, 1, 0, RECT{2, 1, 40, 40}));
    cases.push_back(Case(dst, src, true, 1, 1, 0, RECT{4, 4, 2, 2}));
    cases.push_back(Case(dst, Image(8, 0, 20, 20), false, 0, 0));
    // Extreme coordinates.
    for (const int v : {INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1}) {
        cases.push_back(Case(dst, src, true, v, 0));
        cases.push_back(Case(dst, src, true, 0, 0, 0, RECT{v, v, -1, -1}));
        cases.push_back(Case(dst, src, true, 0, 0, 0, RECT{0, 0, v, v}));
        cases.push_back(Case(dst, src, false, 0, v));
    }
    // Images that cannot take part, and depths that are not made.
    cases.push_back(Case(Image(32, 0, 4, 4, Make::kEmpty), src, false, 0, 0));
    cases.push_back(Case(dst, Image(8, 0, 4, 4, Make::kNull), true, 0, 0));
    cases.push_back(Case(dst, Image(7, 0, 4, 4), false, 0, 0));
    cases.push_back(Case(Image(12, 0, 4, 4), src, true, 0, 0));
    cases.push_back(Case(dst, Image(8, 0, 4, 4, Make::kBadDepth, 4), false, 0, 0));
    cases.push_back(Case(Image(8, 0, 8, 8, Make::kBadDepth, 1), src, true, 0, 0));
    cases.push_back(Case(dst, Image(8, 0, 4, 4, Make::kNoHeight), false, 0, 0));
    cases.push_back(Case(Image(24, 0, 8, 8, Make::kNoWidth), Image(24, 0, 3, 3), true, 1, 1));
    // An image copied into itself.
    cases.push_back(Case(Image(8, 0, 9, 9), Image(8, 0, 9, 9, Make::kSame), true, 2, 1, 4));
    // With kSame the fuzzer passes the destination itself, so the source plan's depth and size go
    // unused.
    cases.push_back(Case(Image(32, 0, 9, 9), Image(32, 0, 9, 9, Make::kSame), false, 0, 0));
    return cases;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<CopyCase> cases = Cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::vector<std::uint8_t> bytes = fuzz::Encode(cases[i]);
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A file that did not open shows here too, since writing to it sets the fail state. The
        // folder must already exist, as ofstream makes none.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
