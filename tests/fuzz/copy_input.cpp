/*
 * Translates between a byte string and a CopyCase. Decode pulls the fields through one Reader,
 * whose position moves on with each byte, so the order of the calls is the format, and Encode must
 * write the same fields in the same order. Selector bytes make fields vary in length when read,
 * while Encode uses the raw form for each depth and coordinate and so writes 70 bytes for any
 * case.
 */
#include "copy_input.h"

#include <climits>
#include <cstring>

namespace fuzz {

namespace {

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t v = 0;
        // Low byte first on any host: 01 02 00 00 gives 513.
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        }
        return v;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

class Writer {
  public:
    void Byte(std::uint8_t v) { out_.push_back(v); }
    void Word(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            Byte(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    std::vector<std::uint8_t> Take() { return std::move(out_); }

  private:
    std::vector<std::uint8_t> out_;
};

// Depths and coordinates are chosen by a selector byte, so that a mutation reaches the
// values that matter (the listed depths, small offsets, the ends of int) as easily as
// any raw value.
constexpr std::int32_t kDepths[] = {0, 1, 8, 16, 24, 32};
constexpr std::int32_t kExtremes[] = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, -1, 0, 1};
constexpr std::uint8_t kRawSelector = 0xFF;

// Selector 255 takes the next four bytes raw, 130 gives 2, and 7 gives kDepths[1], which is 1.
std::int32_t Depth(Reader& r) {
    const std::uint8_t sel = r.Byte();
    if (sel == kRawSelector) {
        return static_cast<std::int32_t>(r.Word());
    }
    if (sel >= 128) {
        return sel - 128;  // small values, valid or not
    }
    return kDepths[sel % std::size(kDepths)];
}

// Selector 0xF2 gives INT_MAX and 0xF7 wraps round to INT_MIN. Below 0xF0 the selector's value is
// dropped and the next byte is read as -128 to 127, so 0xFE gives -2.
std::int32_t Coord(Reader& r) {
    const std::uint8_t sel = r.Byte();
    if (sel == kRawSelector) {
        return static_cast<std::int32_t>(r.Word());
    }
    if (sel >= 0xF0) {
        return kExtremes[(sel - 0xF0) % std::size(kExtremes)];
    }
    return static_cast<std::int8_t>(r.Byte());
}

ImagePlan Image(Reader& r, bool source) {
    ImagePlan s;
    // The remainder by kNull leaves a destination only the makes listed before it, so the enum's
    // order matters: kNull and kSame must stay behind the others.
    const int makes = source ? static_cast<int>(Make::kCount) : static_cast<int>(Make::kNull);
    s.make = static_cast<Make>(r.Byte() % makes);
    s.bitCount = Depth(r);
    s.greenBits = Depth(r);
    s.width = static_cast<std::uint8_t>(1 + r.Byte() % kMaxSide);
    s.height = static_cast<std::uint8_t>(1 + r.Byte() % kMaxSide);
    s.poke = static_cast<std::uint16_t>(r.Byte() | (r.Byte() << 8));
    return s;
}

void PutImage(Writer& w, const ImagePlan& s) {
    w.Byte(static_cast<std::uint8_t>(s.make));
    w.Byte(kRawSelector);
    w.Word(static_cast<std::uint32_t>(s.bitCount));
    w.Byte(kRawSelector);
    w.Word(static_cast<std::uint32_t>(s.greenBits));
    // Undoes the 1 + b % kMaxSide of Image, so only sides of 1 to 24 come back unchanged.
    w.Byte(static_cast<std::uint8_t>(s.width - 1));
    w.Byte(static_cast<std::uint8_t>(s.height - 1));
    w.Byte(static_cast<std::uint8_t>(s.poke));
    w.Byte(static_cast<std::uint8_t>(s.poke >> 8));
}

void PutCoord(Writer& w, std::int32_t v) {
    w.Byte(kRawSelector);
    w.Word(static_cast<std::uint32_t>(v));
}

}  // namespace

CopyCase Decode(const std::uint8_t* data, std::size_t size) {
    Reader r(data, size);
    CopyCase c;
    c.dst = Image(r, false);
    c.src = Image(r, true);
    c.transfer = (r.Byte() & 1) != 0;
    c.x = Coord(r);
    c.y = Coord(r);
    c.left = Coord(r);
    c.top = Coord(r);
    c.right = Coord(r);
    c.bottom = Coord(r);
    c.key = Coord(r);
    c.pixelSeed = r.Word();
    return c;
}

std::vector<std::uint8_t> Encode(const CopyCase& c) {
    Writer w;
    PutImage(w, c.dst);
    PutImage(w, c.src);
    w.Byte(c.transfer ? 1 : 0);
    for (const std::int32_t v : {c.x, c.y, c.left, c.top, c.right, c.bottom, c.key}) {
        PutCoord(w, v);
    }
    w.Word(c.pixelSeed);
    return w.Take();
}

}  // namespace fuzz
