#include "host/sdl/picture_scale.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Elsewhere this stays undefined, which the #if lines below read as 0, leaving just the portable
// path.
#define KEL_PICTURE_SCALE_X86 1
#endif

namespace platform::host::sdl {
namespace {

// Weights have 8 bits. The SIMD paths multiply unsigned weights by pixels taken as signed
// bytes (each less 128): two weights making 256 then give a sum within 16 bits exactly.
// Filtered rows are kept in that signed form between the two passes.
constexpr int kWeightBits = 8;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kRound = kWeightOne / 2;
// XOR with this takes 128 from an unsigned byte and gives the signed result: 200 (0xC8) becomes 72
// (0x48). Applying it again restores the byte.
constexpr std::uint8_t kSignFlip = 0x80;

// Output pixel d of `to` reads source position (2d + 1) * from / (2 * to) - 1/2.
void TapsFor(int from, int to, std::vector<int>& index, std::vector<int>& frac) {
    index.resize(static_cast<std::size_t>(to));
    frac.resize(static_cast<std::size_t>(to));
    const std::int64_t den = 2 * static_cast<std::int64_t>(to);
    // Enlarging 2 pixels to 3 gives den 6 and num -1, 3 and 7. The first clamps to pixel 0; the
    // second gives index 0 with (3 * 256 + 3) / 6 = 128, an even mix of both pixels; the third
    // would lie past the last pixel and clamps to index 1, fraction 0.
    for (int d = 0; d < to; ++d) {
        const std::int64_t num = (2 * static_cast<std::int64_t>(d) + 1) * from - to;
        std::int64_t i = 0;
        std::int64_t f = 0;
        if (num > 0) {
            i = num / den;
            f = ((num % den) * kWeightOne + to) / den;
            // Adding `to`, half of den, rounds to nearest and can bring the fraction up to a full
            // 256. That is the next pixel exactly, and carrying it over keeps fractions within 0
            // to 255.
            if (f == kWeightOne) {
                ++i;
                f = 0;
            }
        }
        // Ensures that a nonzero fraction comes only with an index below from - 1, so readers may
        // use index + 1 without a check of their own.
        if (i >= from - 1) {
            i = from - 1;
            f = 0;
        }
        index[static_cast<std::size_t>(d)] = static_cast<int>(i);
        frac[static_cast<std::size_t>(d)] = static_cast<int>(f);
    }
}

std::uint8_t Weigh(int a, int wa, int b, int wb) {
    // The weights must add up to 256; then two inputs of 255 give (65280 + 128) >> 8 = 255 and the
    // cast loses nothing.
    return static_cast<std::uint8_t>((a * wa + b * wb + kRound) >> kWeightBits);
}

#if KEL_PICTURE_SCALE_X86
template <typename T>
const T* As(const void* p) {
    return static_cast<const T*>(p);
}

// (sum + 128) >> 8, rounded and signed, in one step: a rounding multiply by 2^7 takes
// (sum * 2^7 + 2^14) >> 15.
constexpr short kRoundingFactor = 1 << (15 - kWeightBits);

// The target attribute compiles this function for SSSE3 whatever the build flags are, so it may be
// reached only on a processor that Available has accepted. The weights go first because maddubs
// takes its first operand as unsigned and its second as signed.
__attribute__((target("ssse3"))) __m128i Weigh128(__m128i weights, __m128i signedPairs) {
    return _mm_mulhrs_epi16(_mm_maddubs_epi16(weights, signedPairs),
                            _mm_set1_epi16(kRoundingFactor));
}

__attribute__((target("avx2"))) __m256i Weigh256(__m256i weights, __m256i signedPairs) {
    return _mm256_mulhrs_epi16(_mm256_maddubs_epi16(weights, signedPairs),
                               _mm256_set1_epi16(kRoundingFactor));
}

// Four output pixels, signed, from the 16 source bytes at `src`, by a group's tables.
__attribute__((target("ssse3"))) __m128i Group128(const std::uint8_t* src, const void* shuffle0,
                                                  const void* shuffle1, const void* weight0,
                                                  const void* weight1) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(As<__m128i>(src)),
                                    _mm_set1_epi8(static_cast<char>(kSignFlip)));
    // Each shuffle lays out left and right source bytes side by side, the first for output pixels
    // 0 and 1, the second for 2 and 3. Each pair then becomes one 16-bit sum, and packing restores
    // pixel order. These aligned loads need the table blocks on 16-byte boundaries.
    const __m128i lo = _mm_shuffle_epi8(v, _mm_load_si128(As<__m128i>(shuffle0)));
    const __m128i hi = _mm_shuffle_epi8(v, _mm_load_si128(As<__m128i>(shuffle1)));
    return _mm_packs_epi16(Weigh128(_mm_load_si128(As<__m128i>(weight0)), lo),
                           Weigh128(_mm_load_si128(As<__m128i>(weight1)), hi));
}

__attribute__((target("ssse3"))) void FilterSsse3(const std::uint8_t* src, std::uint8_t* out,
                                                  const int* base, const void* shuffle0,
                                                  const void* shuffle1, const void* weight0,
                                                  const void* weight1, std::size_t first,
                                                  std::size_t groups) {
    // Starts at `first` so that it can finish what FilterAvx2 left. It writes 16 bytes for each
    // group, so `out` must have room for a full last group even when the row ends inside it.
    for (std::size_t g = first; g < groups; ++g) {
        const std::size_t at = g * 16;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                         Group128(src + static_cast<std::ptrdiff_t>(base[g]) * 4,
                                  As<std::uint8_t>(shuffle0) + at, As<std::uint8_t>(shuffle1) + at,
                                  As<std::uint8_t>(weight0) + at, As<std::uint8_t>(weight1) + at));
    }
}

// Two groups at a time, one in each 128-bit lane, from group `first` on; returns where it
// stopped.
__attribute__((target("avx2"))) std::size_t FilterAvx2(const std::uint8_t* src, std::uint8_t* out,
                                                       const int* base, const void* shuffle0,
                                                       const void* shuffle1, const void* weight0,
                                                       const void* weight1, std::size_t first,
                                                       std::size_t groups) {
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(kSignFlip));
    std::size_t g = first;
    for (; g + 2 <= groups; g += 2) {
        const std::size_t at = g * 16;
        const __m256i v = _mm256_xor_si256(
            _mm256_inserti128_si256(
                _mm256_castsi128_si256(
                    _mm_loadu_si128(As<__m128i>(src + static_cast<std::ptrdiff_t>(base[g]) * 4))),
                _mm_loadu_si128(As<__m128i>(src + static_cast<std::ptrdiff_t>(base[g + 1]) * 4)),
                1),
            flip);
        const __m256i lo = _mm256_shuffle_epi8(
            v, _mm256_loadu_si256(As<__m256i>(As<std::uint8_t>(shuffle0) + at)));
        const __m256i hi = _mm256_shuffle_epi8(
            v, _mm256_loadu_si256(As<__m256i>(As<std::uint8_t>(shuffle1) + at)));
        const __m256i wlo = _mm256_loadu_si256(As<__m256i>(As<std::uint8_t>(weight0) + at));
        const __m256i whi = _mm256_loadu_si256(As<__m256i>(As<std::uint8_t>(weight1) + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                            _mm256_packs_epi16(Weigh256(wlo, lo), Weigh256(whi, hi)));
    }
    return g;
}

// Four groups, one in each 128-bit lane, from the 16 source bytes at each group's base.
__attribute__((target("avx512bw"))) __m512i Group512(const std::uint8_t* src, const int* base,
                                                     __m512i shuffle0, __m512i shuffle1,
                                                     __m512i weight0, __m512i weight1) {
    const __m512i pixels = _mm512_inserti32x4(
        _mm512_inserti32x4(
            _mm512_inserti32x4(_mm512_castsi128_si512(
                                   _mm_loadu_si128(As<__m128i>(src + std::ptrdiff_t{base[0]} * 4))),
                               _mm_loadu_si128(As<__m128i>(src + std::ptrdiff_t{base[1]} * 4)), 1),
            _mm_loadu_si128(As<__m128i>(src + std::ptrdiff_t{base[2]} * 4)), 2),
        _mm_loadu_si128(As<__m128i>(src + std::ptrdiff_t{base[3]} * 4)), 3);
    const __m512i v = _mm512_xor_si512(pixels, _mm512_set1_epi8(static_cast<char>(kSignFlip)));
    const __m512i rounding = _mm512_set1_epi16(kRoundingFactor);
    const __m512i lo = _mm512_mulhrs_epi16(
        _mm512_maddubs_epi16(weight0, _mm512_shuffle_epi8(v, shuffle0)), rounding);
    const __m512i hi = _mm512_mulhrs_epi16(
        _mm512_maddubs_epi16(weight1, _mm512_shuffle_epi8(v, shuffle1)), rounding);
    return _mm512_packs_epi16(lo, hi);
}

__attribute__((target("avx512bw"))) __m512i Table512(const void* table, std::size_t at) {
    return _mm512_loadu_si512(As<std::uint8_t>(table) + at);
}

// Four groups at a time from group `first` on; returns where it stopped.
__attribute__((target("avx512bw"))) std::size_t FilterAvx512(
    const std::uint8_t* src, std::uint8_t* out, const int* base, const void* shuffle0,
    const void* shuffle1, const void* weight0, const void* weight1, std::size_t first,
    std::size_t groups) {
    std::size_t g = first;
    for (; g + 4 <= groups; g += 4) {
        const std::size_t at = g * 16;
        _mm512_storeu_si512(out + at,
                            Group512(src, base + g, Table512(shuffle0, at), Table512(shuffle1, at),
                                     Table512(weight0, at), Table512(weight1, at)));
    }
    return g;
}

// The same for groups `first` to `groups` of a row whose tables repeat every four groups
// there (enlarging by 8 / 5, say): the tables stay in registers.
__attribute__((target("avx512bw"))) std::size_t FilterRepeatingAvx512(
    const std::uint8_t* src, std::uint8_t* out, const int* base, const void* shuffle0,
    const void* shuffle1, const void* weight0, const void* weight1, std::size_t first,
    std::size_t groups) {
    const std::size_t at = first * 16;
    const __m512i s0 = Table512(shuffle0, at);
    const __m512i s1 = Table512(shuffle1, at);
    const __m512i w0 = Table512(weight0, at);
    const __m512i w1 = Table512(weight1, at);
    std::size_t g = first;
    for (; g + 4 <= groups; g += 4) {
        _mm512_storeu_si512(out + g * 16, Group512(src, base + g, s0, s1, w0, w1));
    }
    return g;
}

// The part of a blend of two signed rows into unsigned output that whole vectors cover;
// returns the bytes done.
__attribute__((target("ssse3"))) std::size_t BlendSsse3(const std::uint8_t* a,
                                                        const std::uint8_t* b, int frac,
                                                        std::uint8_t* out, std::size_t bytes) {
    // The low byte of each 16-bit weight goes with `a` and the high byte with `b`, matching the
    // unpack order below: frac 64 gives 0x40C0, that is 192 for `a` and 64 for `b`. Needs frac
    // from 1 to 255, as at 0 the weight 256 would spill into the high byte.
    const __m128i weights = _mm_set1_epi16(static_cast<short>((frac << 8) | (kWeightOne - frac)));
    const __m128i flip = _mm_set1_epi8(static_cast<char>(kSignFlip));
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i va = _mm_loadu_si128(As<__m128i>(a + i));
        const __m128i vb = _mm_loadu_si128(As<__m128i>(b + i));
        const __m128i lo = Weigh128(weights, _mm_unpacklo_epi8(va, vb));
        const __m128i hi = Weigh128(weights, _mm_unpackhi_epi8(va, vb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_xor_si128(_mm_packs_epi16(lo, hi), flip));
    }
    return i;
}

// Output rows usually go to the window's pixels, which the X server reads after each frame:
// on an aligned row, stores that bypass the cache spare fetching those lines back first.
__attribute__((target("avx2"))) void Store256(std::uint8_t* out, __m256i v, bool stream) {
    if (stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), v);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
    }
}

__attribute__((target("avx2"))) std::size_t BlendAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                      int frac, std::uint8_t* out,
                                                      std::size_t bytes) {
    // Streaming stores fault on an unaligned address. One test at the start is enough, since the
    // loop moves on by 32 bytes.
    const bool stream = reinterpret_cast<std::uintptr_t>(out) % 32 == 0;
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(kSignFlip));
    std::size_t i = 0;
    // With no fraction the row is only turned back to unsigned; the weight 256 would not fit its
    // byte, and `b` is not read.
    if (frac == 0) {
        for (; i + 32 <= bytes; i += 32) {
            Store256(out + i, _mm256_xor_si256(_mm256_loadu_si256(As<__m256i>(a + i)), flip),
                     stream);
        }
        return i;
    }
    const __m256i weights =
        _mm256_set1_epi16(static_cast<short>((frac << 8) | (kWeightOne - frac)));
    for (; i + 32 <= bytes; i += 32) {
        const __m256i va = _mm256_loadu_si256(As<__m256i>(a + i));
        const __m256i vb = _mm256_loadu_si256(As<__m256i>(b + i));
        // Unpacking and packing both work within each 128-bit lane, so the order holds.
        const __m256i lo = Weigh256(weights, _mm256_unpacklo_epi8(va, vb));
        const __m256i hi = Weigh256(weights, _mm256_unpackhi_epi8(va, vb));
        Store256(out + i, _mm256_xor_si256(_mm256_packs_epi16(lo, hi), flip), stream);
    }
    return i;
}

__attribute__((target("avx512bw"))) std::size_t BlendAvx512(const std::uint8_t* a,
                                                            const std::uint8_t* b, int frac,
                                                            std::uint8_t* out, std::size_t bytes) {
    const bool stream = reinterpret_cast<std::uintptr_t>(out) % 64 == 0;
    const __m512i flip = _mm512_set1_epi8(static_cast<char>(kSignFlip));
    // Meaningless when frac is 0, and then not used: the loop skips the blend.
    const __m512i weights =
        _mm512_set1_epi16(static_cast<short>((frac << 8) | (kWeightOne - frac)));
    const __m512i rounding = _mm512_set1_epi16(kRoundingFactor);
    std::size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        __m512i v = _mm512_loadu_si512(a + i);
        if (frac != 0) {
            const __m512i vb = _mm512_loadu_si512(b + i);
            // As with AVX2, unpacking and packing keep to each 128-bit lane.
            const __m512i lo = _mm512_mulhrs_epi16(
                _mm512_maddubs_epi16(weights, _mm512_unpacklo_epi8(v, vb)), rounding);
            const __m512i hi = _mm512_mulhrs_epi16(
                _mm512_maddubs_epi16(weights, _mm512_unpackhi_epi8(v, vb)), rounding);
            v = _mm512_packs_epi16(lo, hi);
        }
        v = _mm512_xor_si512(v, flip);
        if (stream) {
            _mm512_stream_si512(reinterpret_cast<__m512i*>(out + i), v);
        } else {
            _mm512_storeu_si512(out + i, v);
        }
    }
    return i;
}
#endif

// Blends two filtered (signed) rows into unsigned output.
void BlendRows(const std::uint8_t* a, const std::uint8_t* b, int frac, std::uint8_t* out,
               std::size_t bytes, PictureScaler::Path path) {
    // Each stage goes on from where the wider one stopped. On the AVX-512 path, a blended row of
    // 125 pixels, 500 bytes, takes 448 bytes there, 32 with AVX2, 16 with SSSE3 and the last 4 one
    // by one.
    std::size_t i = 0;
#if KEL_PICTURE_SCALE_X86
    if (path == PictureScaler::Path::kAvx512) {
        i = BlendAvx512(a, b, frac, out, bytes);
    }
    if (path == PictureScaler::Path::kAvx2 || path == PictureScaler::Path::kAvx512) {
        i += BlendAvx2(a + i, b + i, frac, out + i, bytes - i);
    }
    // BlendSsse3 has no case for frac 0, whose weight 256 does not fit a byte; such leftovers go
    // to the loop below.
    if (path != PictureScaler::Path::kPortable && frac != 0) {
        i += BlendSsse3(a + i, b + i, frac, out + i, bytes - i);
    }
#else
    (void)path;
#endif
    for (; i < bytes; ++i) {
        // Both inputs are turned back to unsigned before weighing, as Weigh returns an unsigned
        // byte.
        out[i] = frac == 0 ? a[i] ^ kSignFlip
                           : Weigh(a[i] ^ kSignFlip, kWeightOne - frac, b[i] ^ kSignFlip, frac);
    }
}

}  // namespace

bool PictureScaler::Available(Path path) {
#if KEL_PICTURE_SCALE_X86
    static const bool avx512 = __builtin_cpu_supports("avx512bw");
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
#else
    constexpr bool avx512 = false;
    constexpr bool avx2 = false;
    constexpr bool ssse3 = false;
#endif
    switch (path) {
        case Path::kAvx512:
            // AVX2 is needed as well, because this path filters its rows with FilterAvx2 and
            // finishes its blends with BlendAvx2.
            return avx512 && avx2;
        case Path::kAvx2:
            return avx2;
        case Path::kSsse3:
            return ssse3;
        case Path::kPortable:
            return true;
    }
    return false;
}

PictureScaler::Path PictureScaler::Best() {
    if (Available(Path::kAvx512)) {
        return Path::kAvx512;
    }
    if (Available(Path::kAvx2)) {
        return Path::kAvx2;
    }
    return Available(Path::kSsse3) ? Path::kSsse3 : Path::kPortable;
}

bool PictureScaler::Handles(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    // A group loads 16 source bytes, hence at least 4 pixels of width. The 3 / 2 limit, which
    // keeps a group's reads within those 4, is compared in whole 64-bit numbers: a width of 320
    // may go to 480 but not to 479. Rows are blended in pairs, so for the height it is enough not
    // to shrink.
    return srcWidth >= 4 && srcHeight >= 1 &&
           static_cast<std::int64_t>(dstWidth) * 2 >= static_cast<std::int64_t>(srcWidth) * 3 &&
           dstHeight >= srcHeight;
}

void PictureScaler::Plan(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    if (srcWidth == srcWidth_ && srcHeight == srcHeight_ && dstWidth == dstWidth_ &&
        dstHeight == dstHeight_) {
        return;
    }
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    dstWidth_ = dstWidth;
    dstHeight_ = dstHeight;

    std::vector<int> index;
    std::vector<int> frac;
    TapsFor(srcHeight, dstHeight, index, frac);
    rows_.resize(static_cast<std::size_t>(dstHeight));
    for (std::size_t y = 0; y < rows_.size(); ++y) {
        rows_[y] = {index[y], frac[y]};
    }

    TapsFor(srcWidth, dstWidth, index, frac);
    const std::size_t groups = static_cast<std::size_t>((dstWidth + 3) / 4);
    base_.assign(groups, 0);
    for (int k = 0; k < 2; ++k) {
        shuffle_[k].assign(groups, Block{});
        weight_[k].assign(groups, Block{});
    }
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t first = g * 4;
        // Enlarging by 3 / 2 or more, four output pixels are at most two source pixels apart
        // and read at most four from the first one's; kept inside the row at its right end.
        base_[g] = std::min(index[first], srcWidth - 4);
        for (int j = 0; j < 4; ++j) {
            // The last group may be short; its missing pixels repeat the row's last one.
            const std::size_t d = std::min(first + static_cast<std::size_t>(j), index.size() - 1);
            const int f = frac[d];
            // A whole-pixel position weighs the pixel with itself: 256 is no byte.
            const int left = index[d] - base_[g];
            const int right = f == 0 ? left : left + 1;
            const int wl = f == 0 ? kWeightOne / 2 : kWeightOne - f;
            const int wr = f == 0 ? kWeightOne / 2 : f;
            for (int c = 0; c < 4; ++c) {
                const int at = (j % 2) * 8 + c * 2;
                shuffle_[j / 2][g].bytes[at] = static_cast<std::uint8_t>(left * 4 + c);
                shuffle_[j / 2][g].bytes[at + 1] = static_cast<std::uint8_t>(right * 4 + c);
                weight_[j / 2][g].bytes[at] = static_cast<std::uint8_t>(wl);
                weight_[j / 2][g].bytes[at + 1] = static_cast<std::uint8_t>(wr);
            }
        }
    }
    for (Filtered& f : filtered_) {
        f.pixels.resize(groups * 16);
    }
    const auto same = [](const Block& a, const Block& b) {
        return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
    };
    // The row's first pixels clamp to its edge, so the repeats are looked for after them.
    std::size_t g = kRepeatFrom + 4;
    while (g < groups && same(shuffle_[0][g], shuffle_[0][g - 4]) &&
           same(shuffle_[1][g], shuffle_[1][g - 4]) && same(weight_[0][g], weight_[0][g - 4]) &&
           same(weight_[1][g], weight_[1][g - 4])) {
        ++g;
    }
    repeatTo_ = groups < kRepeatFrom + 4
                    ? kRepeatFrom
                    : kRepeatFrom + (std::min(g, groups) - kRepeatFrom) / 4 * 4;
}

void PictureScaler::FilterRow(const std::uint8_t* src, std::uint8_t* out, Path path) const {
    const std::size_t groups = base_.size();
    std::size_t g = 0;
#if KEL_PICTURE_SCALE_X86
    if (path == Path::kAvx512) {
        const std::size_t head = std::min(kRepeatFrom, groups);
        g = FilterAvx512(src, out, base_.data(), shuffle_[0].data(), shuffle_[1].data(),
                         weight_[0].data(), weight_[1].data(), 0, head);
        if (g == head) {
            g = FilterRepeatingAvx512(src, out, base_.data(), shuffle_[0].data(),
                                      shuffle_[1].data(), weight_[0].data(), weight_[1].data(), g,
                                      repeatTo_);
        }
        g = FilterAvx512(src, out, base_.data(), shuffle_[0].data(), shuffle_[1].data(),
                         weight_[0].data(), weight_[1].data(), g, groups);
    }
    if (path == Path::kAvx2 || path == Path::kAvx512) {
        g = FilterAvx2(src, out, base_.data(), shuffle_[0].data(), shuffle_[1].data(),
                       weight_[0].data(), weight_[1].data(), g, groups);
    }
    if (path != Path::kPortable) {
        FilterSsse3(src, out, base_.data(), shuffle_[0].data(), shuffle_[1].data(),
                    weight_[0].data(), weight_[1].data(), g, groups);
        return;
    }
#else
    (void)path;
#endif
    for (; g < groups; ++g) {
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(base_[g]) * 4;
        for (int k = 0; k < 2; ++k) {
            const std::uint8_t* shuffle = shuffle_[k][g].bytes;
            const std::uint8_t* weight = weight_[k][g].bytes;
            for (int i = 0; i < 16; i += 2) {
                *out++ =
                    Weigh(s[shuffle[i]], weight[i], s[shuffle[i + 1]], weight[i + 1]) ^ kSignFlip;
            }
        }
    }
}

bool PictureScaler::Scale(const std::uint8_t* src, int srcStride, int srcWidth, int srcHeight,
                          std::uint8_t* dst, int dstStride, int dstWidth, int dstHeight,
                          Path path) {
    if (src == nullptr || dst == nullptr || !Handles(srcWidth, srcHeight, dstWidth, dstHeight)) {
        return false;
    }
    Plan(srcWidth, srcHeight, dstWidth, dstHeight);
    if (!Available(path)) {
        path = Best();
    }
    for (Filtered& f : filtered_) {
        f.first = f.last = -1;
    }
    const auto row = [&](int r) { return src + static_cast<std::ptrdiff_t>(r) * srcStride; };
    const std::size_t rowBytes = static_cast<std::size_t>(srcWidth) * 4;
    // The filtered row of source row r, made in the buffer that does not hold `keep`.
    // Rows are asked for in order, so a row the same as the one before joins its run.
    auto filtered = [&](int r, int keep) -> const std::uint8_t* {
        for (Filtered& f : filtered_) {
            if (f.Holds(r)) {
                return f.pixels.data();
            }
            if (f.last == r - 1 && f.last >= 0 && std::memcmp(row(r), row(r - 1), rowBytes) == 0) {
                f.last = r;
                return f.pixels.data();
            }
        }
        Filtered& f = filtered_[filtered_[0].Holds(keep) ? 1 : 0];
        FilterRow(row(r), f.pixels.data(), path);
        f.first = f.last = r;
        return f.pixels.data();
    };
    const std::size_t bytes = static_cast<std::size_t>(dstWidth) * 4;
    for (int y = 0; y < dstHeight; ++y) {
        const Tap& t = rows_[static_cast<std::size_t>(y)];
        const std::uint8_t* a = filtered(t.index, t.frac != 0 ? t.index + 1 : -1);
        const std::uint8_t* b = t.frac != 0 ? filtered(t.index + 1, t.index) : a;
        // Two equal rows blend to either: copied, not weighed.
        BlendRows(a, b, a == b ? 0 : t.frac, dst + static_cast<std::ptrdiff_t>(y) * dstStride,
                  bytes, path);
    }
#if KEL_PICTURE_SCALE_X86
    // The stores that bypassed the cache are seen by others once fenced.
    _mm_sfence();
#endif
    return true;
}

}  // namespace platform::host::sdl
