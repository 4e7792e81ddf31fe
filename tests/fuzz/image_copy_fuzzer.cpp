// CDib::Paste and CDib::TransferRect on arbitrary images, positions, rectangles and keys.
// After each copy: every header block is unlocked again, the destination changed only
// inside the clipped area and there as the pixel rules say, the source not at all, and
// once the images are gone no memory block or GDI object is left behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "copy_input.h"
#include "copy_model.h"
#include "host/headless/headless_host.h"
#include "image/dib.h"
#include "win32/gdi.h"
#include "win32/memory.h"

namespace {

using fuzz::CopyCase;
using fuzz::ImagePlan;
using fuzz::Make;
using fuzz::Picture;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "image copy fault: %s\n", what);
    std::abort();
}

std::uint32_t Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

BITMAPINFOHEADER* LockHeader(CDib& dib) {
    return static_cast<BITMAPINFOHEADER*>(GlobalLock(dib.m_hInfo));
}

// An image as the case asks for it; null only for a null source.
CDib* MakeImage(const ImagePlan& plan, std::uint32_t& seed) {
    auto* dib = new CDib;
    if (plan.make == Make::kEmpty) {
        return dib;
    }
    if (!dib->Create(plan.width, plan.height, plan.bitCount, plan.greenBits)) {
        return dib;
    }
    BITMAPINFOHEADER* h = LockHeader(*dib);
    const int bits = h->biBitCount;
    const std::int64_t stride = (static_cast<std::int64_t>(plan.width) * (bits / 8) + 3) & ~3;
    // Indices drawn from a narrow range hit a key often.
    static constexpr std::uint8_t kIndexMasks[] = {0x01, 0x03, 0x07, 0x0F, 0x3F, 0xFF, 0xFF, 0xFF};
    const std::uint8_t mask = bits == 8 ? kIndexMasks[seed & 7] : 0xFF;
    for (std::int64_t i = 0; i < stride * plan.height; ++i) {
        dib->m_pBits[i] = static_cast<std::uint8_t>(Next(seed)) & mask;
    }
    if (bits == 8) {
        auto* table = reinterpret_cast<std::uint8_t*>(h) + h->biSize;
        for (int i = 0; i < 1024; ++i) {
            table[i] = static_cast<std::uint8_t>(Next(seed));
        }
    }
    switch (plan.make) {
        case Make::kBadDepth:
            // A depth the memory does not hold would make the case itself overrun it.
            h->biBitCount = plan.poke % 8 == 0 && plan.poke >= 8 && plan.poke <= 32
                                ? static_cast<WORD>(plan.poke + 1)
                                : plan.poke;
            break;
        case Make::kNoHeight:
            h->biHeight = -h->biHeight;
            break;
        case Make::kNoWidth:
            h->biWidth = 0;
            break;
        default:
            break;
    }
    GlobalUnlock(dib->m_hInfo);
    return dib;
}

// Puts back what the case changed in the header, so that the image is released as made.
void Release(CDib* dib, const Picture& as) {
    if (dib->m_hInfo) {
        BITMAPINFOHEADER* h = LockHeader(*dib);
        h->biWidth = as.createdWidth;
        h->biHeight = as.createdHeight;
        h->biBitCount = static_cast<WORD>(as.createdBits);
        GlobalUnlock(dib->m_hInfo);
    }
    dib->Destroy();
    delete dib;
}

Picture Snapshot(CDib& dib, const ImagePlan& plan) {
    Picture p;
    if (!dib.m_hInfo) {
        return p;
    }
    p.present = true;
    const auto* h = LockHeader(dib);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(h);
    p.header.assign(bytes, bytes + GlobalSize(dib.m_hInfo));
    p.width = h->biWidth;
    p.height = h->biHeight;
    p.bits = h->biBitCount;
    GlobalUnlock(dib.m_hInfo);
    p.layout565 = dib.m_nGreenBits == 6;
    p.createdWidth = plan.width;
    p.createdHeight = plan.height;
    const int created = plan.bitCount == 0 ? 8 : plan.bitCount == 1 ? 24 : plan.bitCount;
    p.createdBits = created == 16 && plan.greenBits == 0 ? 32 : created;
    p.pixels.assign(dib.m_pBits, dib.m_pBits + p.Stride() * plan.height);
    return p;
}

// The expected destination: its bytes and, for each, whether it must match.
struct Expected {
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> pixels;
    std::vector<bool> free;  // may hold anything (inside a self-copy's area)
};

Expected Predict(const CopyCase& c, const Picture& dst, const Picture& src, bool self,
                 bool convert16From8) {
    Expected e{dst.header, dst.pixels, std::vector<bool>(dst.pixels.size(), false)};
    const bool sized = dst.width > 0 && dst.height > 0 && src.width > 0 && src.height > 0;
    if (!dst.present || !src.present || !sized || !fuzz::Converted(dst.bits, src.bits)) {
        return e;
    }
    if (dst.bits == 16 && src.bits == 8 && !convert16From8) {
        return e;
    }
    const fuzz::Box box =
        c.transfer ? fuzz::TransferBox(dst, src, c.x, c.y, {c.left, c.top, c.right, c.bottom})
                   : fuzz::PasteBox(dst, src, c.x, c.y);
    if (box.Empty()) {
        return e;
    }
    if (dst.bits == 8) {
        std::memcpy(e.header.data() + 40, src.header.data() + 40, 1024);
    }
    const int bytes = dst.bits / 8;
    for (std::int64_t row = box.top; row < box.bottom; ++row) {
        for (std::int64_t col = box.left; col < box.right; ++col) {
            const std::int64_t at = dst.Offset(col, row);
            if (self) {
                std::fill(e.free.begin() + at, e.free.begin() + at + bytes, true);
                continue;
            }
            const auto value = fuzz::Convert(
                dst, src, src.pixels.data() + src.Offset(col + box.dx, row + box.dy), c.key);
            if (value) {
                std::memcpy(e.pixels.data() + at, value->data(), value->size());
            }
        }
    }
    return e;
}

bool Matches(const Expected& e, const Picture& after) {
    if (e.header != after.header) {
        return false;
    }
    for (std::size_t i = 0; i < e.pixels.size(); ++i) {
        if (!e.free[i] && e.pixels[i] != after.pixels[i]) {
            return false;
        }
    }
    return true;
}

void Run(const CopyCase& c) {
    const int blocks = platform::win32::LiveGlobalBlocks();
    const int objects = platform::win32::LiveGdiObjects();
    std::uint32_t seed = c.pixelSeed;
    CDib* dst = MakeImage(c.dst, seed);
    CDib* src = c.src.make == Make::kNull   ? nullptr
                : c.src.make == Make::kSame ? dst
                                            : MakeImage(c.src, seed);
    const bool self = src == dst;
    const Picture dstBefore = Snapshot(*dst, c.dst);
    const Picture srcBefore = src ? Snapshot(*src, self ? c.dst : c.src) : Picture{};
    CPalette* palette = dst->m_pPalette;

    const int locks = platform::win32::TotalGlobalLocks();
    if (c.transfer) {
        dst->TransferRect(src, c.x, c.y, RECT{c.left, c.top, c.right, c.bottom}, c.key);
    } else {
        dst->Paste(src, c.x, c.y, c.key);
    }
    if (platform::win32::TotalGlobalLocks() != locks) {
        Fail("a header block was left locked");
    }

    const Picture dstAfter = Snapshot(*dst, c.dst);
    // The rectangle transfer may convert 16 <- 8 as the paste does, or leave it alone.
    const bool matched =
        Matches(Predict(c, dstBefore, srcBefore, self, true), dstAfter) ||
        (c.transfer && Matches(Predict(c, dstBefore, srcBefore, self, false), dstAfter));
    if (!matched) {
        Fail("the destination differs from what the copy may change");
    }
    if (src && !self) {
        const Picture srcAfter = Snapshot(*src, c.src);
        if (srcAfter.header != srcBefore.header || srcAfter.pixels != srcBefore.pixels) {
            Fail("the source changed");
        }
    }
    if (c.transfer && dst->m_pPalette != palette) {
        Fail("the rectangle transfer replaced the palette object");
    }

    if (src && !self) {
        Release(src, srcBefore);
    }
    Release(dst, dstBefore);
    if (platform::win32::LiveGlobalBlocks() != blocks) {
        Fail("a global memory block leaked");
    }
    if (platform::win32::LiveGdiObjects() != objects) {
        Fail("a bitmap or palette leaked");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Images take their device context from the platform, which wants a host.
    platform::host::Install(std::make_unique<platform::host::HeadlessHost>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Run(fuzz::Decode(data, size));
    return 0;
}
