// Bilinear enlargement of 32-bit pictures, made for the one scale a frame takes on its way to
// the window: the same sizes frame after frame. Where each output pixel reads from, and with
// which weights, is worked out once per pair of sizes; a frame then costs a table-driven
// horizontal pass over the source rows it uses and a blend of two such rows per output row.
//
// Sampling is centred (output pixel d reads source position (d + 1/2) * from / to - 1/2,
// clamped to the picture), weights have 8 bits. The SIMD paths (AVX-512, AVX2 or SSSE3, the
// best the processor has is chosen at run time) and the portable one give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::host::sdl {

class PictureScaler {
  public:
    // kAvx512: rows blended with AVX-512BW, filtered with AVX2.
    enum class Path { kAvx512, kAvx2, kSsse3, kPortable };
    // The fastest path this processor runs; whether it runs `path`.
    static Path Best();
    static bool Available(Path path);

    // True when this scaler takes the sizes: at least 4 source pixels a row, an enlargement
    // by at least 3 / 2 along the rows (every 4 output pixels read 4 source pixels) and no
    // fewer rows.
    static bool Handles(int srcWidth, int srcHeight, int dstWidth, int dstHeight);

    // Scales srcWidth x srcHeight pixels (4 bytes each, stride in bytes) into dstWidth x
    // dstHeight. False, with nothing written, for sizes Handles refuses.
    bool Scale(const std::uint8_t* src, int srcStride, int srcWidth, int srcHeight,
               std::uint8_t* dst, int dstStride, int dstWidth, int dstHeight, Path path = Best());

  private:
    // Where one axis' output pixel reads: source pixel `index` and `index + 1` with weights
    // 256 - frac and frac.
    struct Tap {
        int index = 0;
        int frac = 0;
    };
    // 16 bytes of a table: kept apart per kind so that two groups' entries lie side by side.
    struct alignas(16) Block {
        std::uint8_t bytes[16];
    };

    void Plan(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    void FilterRow(const std::uint8_t* src, std::uint8_t* out, Path path) const;

    int srcWidth_ = 0;
    int srcHeight_ = 0;
    int dstWidth_ = 0;
    int dstHeight_ = 0;
    // Four output pixels of a row (a group): one 16-byte load at source pixel base_[g],
    // spread into (left, right) byte pairs by shuffle_[0][g] (pixels 0 and 1) and
    // shuffle_[1][g] (2 and 3), weighed by weight_[0][g] and weight_[1][g].
    std::vector<int> base_;
    std::vector<Block> shuffle_[2];
    std::vector<Block> weight_[2];
    // Groups kRepeatFrom to repeatTo_ repeat the tables of their first four.
    static constexpr std::size_t kRepeatFrom = 4;
    std::size_t repeatTo_ = kRepeatFrom;
    std::vector<Tap> rows_;
    // Two source rows filtered horizontally, and which source rows they hold: a run of rows
    // that are all the same (a picture the caller enlarged by whole rows) is filtered once.
    struct Filtered {
        std::vector<std::uint8_t> pixels;
        int first = -1;
        int last = -1;
        bool Holds(int row) const { return first <= row && row <= last; }
    };
    Filtered filtered_[2];
};

}  // namespace platform::host::sdl
