/*
 * Checks the resources of the running executable byte by byte: a cursor, an icon group and a
 * version block. Find gives a test the raw bytes, and Word, Dword and Header decode fields from
 * them. The cursor and icon tests follow the image id in a group entry to a second Find, while the
 * version test has Walk flatten the nested block into maps keyed by path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "support/headless_test.h"

namespace {

// A view that owns nothing: the bytes belong to the module. Null data with size 0 means not found.
struct Resource {
    const std::uint8_t* data = nullptr;
    DWORD size = 0;
};

Resource Find(WORD type, WORD id) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(module, MAKEINTRESOURCE(id), MAKEINTRESOURCE(type));
    if (res == nullptr) {
        return {};
    }
    return {static_cast<const std::uint8_t*>(LockResource(LoadResource(module, res))),
            SizeofResource(module, res)};
}

WORD Word(const std::uint8_t* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// The low word comes first: bytes BD 04 EF FE give 0xFEEF04BD. The cast before the shift keeps a
// high word of 0x8000 or more out of an int's sign bit.
DWORD Dword(const std::uint8_t* p) {
    return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16);
}

BITMAPINFOHEADER Header(const std::uint8_t* p) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    return h;
}

// Reads up to a zero unit or end and leaves pos past the terminator. Each unit is cut to its low
// byte, enough for the ASCII text compared here.
std::string Utf16(const std::uint8_t* p, std::size_t& pos, std::size_t end) {
    std::string s;
    while (pos + 1 < end && Word(p + pos) != 0) {
        s += static_cast<char>(Word(p + pos));
        pos += 2;
    }
    pos += 2;
    return s;
}

// Walks a version block, recording every text value by its path of keys and every binary
// value's bytes.
void Walk(const std::uint8_t* p, std::size_t start, std::size_t limit, const std::string& path,
          std::map<std::string, std::string>& texts,
          std::map<std::string, std::vector<std::uint8_t>>& binaries) {
    ASSERT_LE(start + 6, limit);
    const std::size_t length = Word(p + start);
    const std::size_t valueLength = Word(p + start + 2);
    const WORD type = Word(p + start + 4);
    const std::size_t end = start + length;
    ASSERT_LE(end, limit);
    std::size_t pos = start + 6;
    const std::string key = path + "/" + Utf16(p, pos, end);
    // Values and children start on multiples of 4 counted from p, not from this block: the
    // 15-letter root key ends at 6 + 30 + 2 = 38, so its value starts at 40.
    pos = (pos + 3) & ~std::size_t{3};
    if (valueLength > 0) {
        if (type == 1) {
            std::size_t text = pos;
            texts[key] = Utf16(p, text, end);
            // Text lengths count 16-bit units, binary lengths count bytes: a text length of 9
            // moves pos by 18.
            pos += valueLength * 2;
        } else {
            binaries[key].assign(p + pos, p + pos + valueLength);
            pos += valueLength;
        }
    }
    // A child's length leaves out the padding after it, so pos is rounded up again before each
    // sibling: after a child that ends at 122 the next starts at 124.
    for (pos = (pos + 3) & ~std::size_t{3}; pos < end; pos = (pos + 3) & ~std::size_t{3}) {
        Walk(p, pos, end, key, texts, binaries);
        pos += Word(p + pos);
    }
}

class ProgramResources : public kel::test::HeadlessTest {};

TEST_F(ProgramResources, CursorIsA32By32BlankWithItsHotSpotAtTheCorner) {
    const Resource group = Find(12, 102);
    ASSERT_EQ(group.size, 20u);
    EXPECT_EQ(Word(group.data + 2), 2) << "a cursor directory";
    EXPECT_EQ(Word(group.data + 4), 1);
    EXPECT_EQ(Word(group.data + 6), 32);
    // Twice the visible height, since the XOR and AND masks are stacked in one bitmap.
    EXPECT_EQ(Word(group.data + 8), 64);
    EXPECT_EQ(Word(group.data + 12), 1) << "1 bit per pixel";
    const Resource image = Find(1, Word(group.data + 18));
    ASSERT_EQ(image.size, Dword(group.data + 14));
    EXPECT_EQ(Word(image.data), 0);
    EXPECT_EQ(Word(image.data + 2), 0);
    const BITMAPINFOHEADER h = Header(image.data + 4);
    EXPECT_EQ(h.biWidth, 32);
    EXPECT_EQ(h.biHeight, 64);
    EXPECT_EQ(h.biBitCount, 1);
    const std::uint8_t* colours = image.data + 4 + h.biSize;
    EXPECT_EQ(Dword(colours), 0x00000000u) << "black";
    EXPECT_EQ(Dword(colours + 4), 0x00FFFFFFu) << "white";
    const std::uint8_t* xorMask = colours + 8;
    const std::uint8_t* andMask = xorMask + 128;
    ASSERT_EQ(image.size, static_cast<DWORD>(andMask + 128 - image.data));
    // AND bits of 1 with XOR bits of 0 leave the screen as it is, so the cursor shows nothing.
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(xorMask[i], 0x00) << i;
        ASSERT_EQ(andMask[i], 0xFF) << i;
    }

    CWinApp app("ProgramResources");
    HCURSOR cursor = app.LoadCursor(102);
    ASSERT_NE(cursor, nullptr);
    SetCursor(cursor);
    EXPECT_TRUE(Host().CursorSet());
    EXPECT_TRUE(Host().CursorBlank());
}

TEST_F(ProgramResources, IconGroupListsItsSixImagesInOrder) {
    struct Expected {
        int side;
        int bits;
    };
    const Expected expected[] = {{64, 24}, {32, 8}, {64, 8}, {32, 4}, {16, 8}, {16, 4}};
    const Resource group = Find(14, 101);
    ASSERT_EQ(group.size, 6u + 6 * 14);
    EXPECT_EQ(Word(group.data + 2), 1) << "an icon directory";
    ASSERT_EQ(Word(group.data + 4), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const std::uint8_t* e = group.data + 6 + i * 14;
        EXPECT_EQ(e[0], expected[i].side);
        EXPECT_EQ(e[1], expected[i].side);
        // The colour count is a single byte: 256 does not fit and is written as 0, as it is for
        // 24-bit images, which have no palette.
        EXPECT_EQ(e[2], expected[i].bits == 4 ? 16 : 0);
        EXPECT_EQ(Word(e + 6), expected[i].bits);
        const Resource image = Find(3, Word(e + 12));
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(image.size, Dword(e + 8));
        const BITMAPINFOHEADER h = Header(image.data);
        EXPECT_EQ(h.biWidth, expected[i].side);
        EXPECT_EQ(h.biHeight, 2 * expected[i].side);
        EXPECT_EQ(h.biBitCount, expected[i].bits);
        const std::size_t colours = expected[i].bits == 24 ? 0 : 1u << expected[i].bits;
        // Rows are padded to 32 bits. The 16 x 16 image at 4 bits has 8-byte colour rows and
        // 4-byte mask rows, so it takes 40 + 16 * 4 + (8 + 4) * 16 = 296 bytes.
        const std::size_t stride = ((expected[i].side * expected[i].bits + 31) / 32) * 4;
        const std::size_t mask = ((expected[i].side + 31) / 32) * 4;
        EXPECT_EQ(image.size, 40 + colours * 4 + (stride + mask) * expected[i].side);
    }
    EXPECT_NE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(101)), nullptr);
}

TEST_F(ProgramResources, VersionBlockCarriesTheProgramsVersionAndNames) {
    const Resource version = Find(16, 1);
    ASSERT_NE(version.data, nullptr);
    ASSERT_EQ(Word(version.data), version.size);
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<std::uint8_t>> binaries;
    Walk(version.data, 0, version.size, "", texts, binaries);

    // Indexing the map makes an empty entry for a missing key, so the size is asserted before any
    // byte is read.
    const auto& fixed = binaries["/VS_VERSION_INFO"];
    ASSERT_EQ(fixed.size(), 52u);
    EXPECT_EQ(Dword(&fixed[0]), 0xFEEF04BDu);
    EXPECT_EQ(Dword(&fixed[8]), 0x00010000u) << "file version 1.0";
    EXPECT_EQ(Dword(&fixed[12]), 0x00000001u) << "file version .0.1";
    EXPECT_EQ(Dword(&fixed[16]), 0x00010000u) << "product version";
    EXPECT_EQ(Dword(&fixed[20]), 0x00000001u);

    // The table's name joins language 0x0411 and code page 0x04B0, the pair that the Translation
    // value must hold below.
    const std::string table = "/VS_VERSION_INFO/StringFileInfo/041104B0/";
    EXPECT_EQ(texts[table + "FileDescription"], "kel_demo");
    EXPECT_EQ(texts[table + "InternalName"], "kel_demo");
    EXPECT_EQ(texts[table + "OriginalFilename"], "kel_demo.exe");
    EXPECT_EQ(texts[table + "FileVersion"], "1, 0, 0, 1");
    EXPECT_EQ(texts[table + "ProductVersion"], "1, 0, 0, 1");
    for (const char* key : {"CompanyName", "ProductName", "LegalCopyright", "Comments"}) {
        EXPECT_FALSE(texts[table + key].empty()) << key;
    }
    const auto& translation = binaries["/VS_VERSION_INFO/VarFileInfo/Translation"];
    ASSERT_EQ(translation.size(), 4u);
    EXPECT_EQ(Word(&translation[0]), 0x0411);
    EXPECT_EQ(Word(&translation[2]), 0x04B0);
}

}  // namespace
