// One image copy described by bytes: two images (or a null or repeated source) and a
// Paste or TransferRect call on them. Decoding accepts any bytes (missing ones read as 0);
// encoding writes exactly what decoding reads back, for the seed corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

// How an image of the case comes to be.
enum class Make : std::uint8_t {
    kCreate,    // CDib::Create with the given arguments
    kEmpty,     // never created: no header block
    kBadDepth,  // created, then its header claims `poke` bits per pixel
    kNoHeight,  // created, then its header claims a height of -height (top-down)
    kNoWidth,   // created, then its header claims a width of 0
    kNull,      // source only: a null pointer
    kSame,      // source only: the destination itself
    kCount,
};

struct ImagePlan {
    Make make = Make::kCreate;
    std::int32_t bitCount = 32;  // CDib::Create's argument
    std::int32_t greenBits = 0;
    std::uint8_t width = 1;   // 1 to 24 after decoding
    std::uint8_t height = 1;  // 1 to 24 after decoding
    std::uint16_t poke = 0;   // kBadDepth: the header's bit count
};

struct CopyCase {
    ImagePlan dst;
    ImagePlan src;
    bool transfer = false;  // TransferRect, else Paste
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = -1;
    std::int32_t bottom = -1;
    std::int32_t key = 0;
    std::uint32_t pixelSeed = 0;  // pixels, colour tables; low 3 bits narrow the indices
};

constexpr int kMaxSide = 24;

CopyCase Decode(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> Encode(const CopyCase& c);

}  // namespace fuzz
