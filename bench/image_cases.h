// The depth pairs and sizes that the image benchmark measures.
#pragma once

#include <pixman.h>

#include <vector>

namespace bench {

struct Pair {
    const char* name;  // "dst<-src", with the 16-bit layout where there is one
    int dstBits;
    int srcBits;
    int greenBits;  // 16-bit layout of the 16-bit images: 6 (5-6-5) or 5 (5-5-5); else 0
    pixman_format_code_t dstFormat;
    pixman_format_code_t srcFormat;
    bool blockCopy;     // same depth: bytes move unchanged
    double pixmanGoal;  // ours / pixman wanted at least this; 0 when only memcpy counts

    bool Keyable() const { return srcBits == 8; }
};

struct Size {
    int width;
    int height;
};

const std::vector<Pair>& Pairs();
const std::vector<Size>& Sizes();

// The index that keyed copies treat as transparent; a quarter of an 8-bit source holds it.
constexpr int kKey = 5;

}  // namespace bench
