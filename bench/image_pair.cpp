/*
 * Creates a destination and a source image and fills them with reproducible random data in the
 * form each depth needs: raw bytes, masked 5-5-5 pixels, or indices with a colour table. The
 * constructor allocates both first and fills them only if both exist, so Ok() has to be checked
 * before the pixels are used. The destructor frees whichever was created.
 */
#include "image_pair.h"

#include <cstring>
#include <random>

#include "win32/memory.h"

namespace bench {

namespace {

void FillRandom(std::uint8_t* bits, std::size_t bytes, std::mt19937& rng) {
    for (std::size_t i = 0; i < bytes; i += 4) {
        const std::uint32_t r = rng();
        // The last step copies only what is left: 6 bytes are written as 4 and then 2.
        std::memcpy(bits + i, &r, bytes - i < 4 ? bytes - i : 4);
    }
}

// 5-5-5 pixels keep bit 15 clear, as the layout has it.
void Clear555TopBits(std::uint8_t* bits, std::size_t bytes) {
    for (std::size_t i = 1; i < bytes; i += 2) {
        bits[i] &= 0x7F;
    }
}

// A quarter of the indices are the key, the rest spread over the table.
void FillIndices(std::uint8_t* bits, std::size_t bytes, std::mt19937& rng) {
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned r = rng();
        bits[i] = (r & 3) == 0 ? kKey : static_cast<std::uint8_t>(r >> 8);
    }
}

void MakeColors(RGBQUAD* colors, std::mt19937& rng) {
    for (int i = 0; i < 256; ++i) {
        const unsigned r = rng();
        // Red's top five bits and green's top three hold the index: 37 gives 5 and 1, so red is 40
        // to 47 and green 32 to 63, and 1 * 32 + 5 leads back to 37.
        colors[i].rgbRed = static_cast<BYTE>(((i & 31) << 3) | (r & 7));
        colors[i].rgbGreen = static_cast<BYTE>(((i >> 5) << 5) | ((r >> 3) & 31));
        colors[i].rgbBlue = static_cast<BYTE>(r >> 8);
        colors[i].rgbReserved = static_cast<BYTE>(r >> 16);
    }
}

CDib* MakeImage(Size size, int bits, int greenBits) {
    auto* dib = new CDib;
    if (!dib->Create(size.width, size.height, bits, greenBits)) {
        dib->Destroy();
        delete dib;
        return nullptr;
    }
    return dib;
}

void SetColorTable(CDib& dib, const RGBQUAD* colors) {
    auto* header = static_cast<BYTE*>(GlobalLock(dib.m_hInfo));
    // The table follows the header directly: 256 entries of 4 bytes.
    std::memcpy(header + sizeof(BITMAPINFOHEADER), colors, 256 * sizeof(RGBQUAD));
    GlobalUnlock(dib.m_hInfo);
}

void Release(CDib* dib) {
    if (dib) {
        dib->Destroy();
        delete dib;
    }
}

}  // namespace

// Rounds up to a multiple of 4: a 24-bit row of 5 pixels is 15 bytes and takes 16.
std::ptrdiff_t RowStride(int width, int bits) {
    return (static_cast<std::ptrdiff_t>(width) * (bits / 8) + 3) & ~std::ptrdiff_t{3};
}

ImagePair::ImagePair(const Pair& pair, Size size)
    : pair_(pair),
      size_(size),
      dst_(MakeImage(size, pair.dstBits, pair.dstBits == 16 ? pair.greenBits : 0)),
      src_(MakeImage(size, pair.srcBits, pair.srcBits == 16 ? pair.greenBits : 0)) {
    if (!dst_ || !src_) {
        return;
    }
    // The seed depends only on the pair's depths and the width, so each run measures the same
    // pixels.
    std::mt19937 rng(static_cast<unsigned>(pair.dstBits * 100 + pair.srcBits + size.width));
    const std::size_t srcBytes = static_cast<std::size_t>(SrcStride()) * size.height;
    FillRandom(dst_->m_pBits, DstBytes(), rng);
    if (pair.srcBits == 8) {
        FillIndices(src_->m_pBits, srcBytes, rng);
        MakeColors(colors_, rng);
        SetColorTable(*src_, colors_);
    } else {
        FillRandom(src_->m_pBits, srcBytes, rng);
    }
    if (pair.greenBits == 5) {
        Clear555TopBits(dst_->m_pBits, DstBytes());
        if (pair.srcBits == 16) {
            Clear555TopBits(src_->m_pBits, srcBytes);
        }
    }
    ok_ = true;
}

ImagePair::~ImagePair() {
    Release(dst_);
    Release(src_);
}

std::ptrdiff_t ImagePair::DstStride() const {
    return RowStride(size_.width, pair_.dstBits);
}

std::ptrdiff_t ImagePair::SrcStride() const {
    return RowStride(size_.width, pair_.srcBits);
}

}  // namespace bench
