/*
 * Runs a conversion through pixman and checks another copy's output against it. The constructor
 * wraps the pair's source pixels and a private destination buffer as pixman images, adding a
 * palette when the source is 8-bit. Run then composites one onto the other, and SameColors
 * compares the two destinations pixel by pixel. Run needs both images to exist, so Ok must hold
 * first.
 */
#include "pixman_copy.h"

#include <cstring>

namespace bench {

namespace {

// Colour table as pixman's indexed palette: rgba[] for reading indices, and the 15-bit
// colour-to-index map for writing them.
std::unique_ptr<pixman_indexed_t> MakeIndexed(const RGBQUAD* colors) {
    auto indexed = std::make_unique<pixman_indexed_t>();
    std::memset(indexed.get(), 0, sizeof(pixman_indexed_t));
    indexed->color = 1;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = colors[i];
        std::uint32_t rgba;
        // On a little-endian machine the bytes blue, green, red, reserved load as a word with red
        // in bits 16 to 23 and blue lowest.
        std::memcpy(&rgba, &c, sizeof rgba);
        indexed->rgba[i] = rgba;
        // Five bits a channel: red 255, green 128, blue 0 gives 31 << 10 | 16 << 5 | 0 = 0x7E00.
        // Colours that share a slot leave the highest index there, and slots no colour reaches
        // stay 0.
        const unsigned rgb15 =
            ((c.rgbRed >> 3) << 10) | ((c.rgbGreen >> 3) << 5) | (c.rgbBlue >> 3);
        indexed->ent[rgb15] = static_cast<pixman_index_type>(i);
    }
    return indexed;
}

std::uint32_t MeaningfulBits(pixman_format_code_t format) {
    switch (format) {
        case PIXMAN_x8r8g8b8:
            return 0x00FFFFFF;
        case PIXMAN_x1r5g5b5:
            return 0x7FFF;
        default:
            // Narrower pixels also land here; SameColors loads them into zeroed words, so their
            // unused upper bits agree.
            return 0xFFFFFFFF;
    }
}

}  // namespace

// The buffer is whole 32-bit words, rounded up: 10 bytes become 3 words. pixman borrows the source
// pixels, so images must outlive this object.
PixmanCopy::PixmanCopy(ImagePair& images)
    : size_(images.Dimensions()), bits_((images.DstBytes() + 3) / 4) {
    const Pair& pair = images.Which();
    src_ = pixman_image_create_bits(pair.srcFormat, size_.width, size_.height,
                                    reinterpret_cast<std::uint32_t*>(images.Src()->m_pBits),
                                    static_cast<int>(images.SrcStride()));
    dst_ = pixman_image_create_bits(pair.dstFormat, size_.width, size_.height, bits_.data(),
                                    static_cast<int>(images.DstStride()));
    if (pair.srcBits == 8) {
        // pixman keeps the palette's pointer, not a copy, hence the member.
        indexed_ = MakeIndexed(images.Colors());
        if (src_) {
            pixman_image_set_indexed(src_, indexed_.get());
        }
        if (dst_ && pair.dstBits == 8) {
            pixman_image_set_indexed(dst_, indexed_.get());
        }
    }
}

// The images go before the buffer and palette they point to, as members are destroyed after this
// body.
PixmanCopy::~PixmanCopy() {
    if (src_) {
        pixman_image_unref(src_);
    }
    if (dst_) {
        pixman_image_unref(dst_);
    }
}

void PixmanCopy::Run() {
    pixman_image_composite32(PIXMAN_OP_SRC, src_, nullptr, dst_, 0, 0, 0, 0, 0, 0, size_.width,
                             size_.height);
}

bool SameColors(const ImagePair& images, const PixmanCopy& reference) {
    const Pair& pair = images.Which();
    const int bytes = pair.dstBits / 8;
    const std::uint32_t mask = MeaningfulBits(pair.dstFormat);
    const Size size = images.Dimensions();
    const std::uint8_t* ours = images.DstBits();
    const std::uint8_t* theirs = reference.DstBits();
    for (int row = 0; row < size.height; ++row) {
        // One stride serves both buffers, and row padding is never compared.
        const std::ptrdiff_t start = row * images.DstStride();
        for (int col = 0; col < size.width; ++col) {
            std::uint32_t a = 0;
            std::uint32_t b = 0;
            std::memcpy(&a, ours + start + col * bytes, bytes);
            std::memcpy(&b, theirs + start + col * bytes, bytes);
            if ((a ^ b) & mask) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace bench
