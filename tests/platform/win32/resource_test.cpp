/*
 * Builds resources in memory, registers them and reads them back through the Win32 calls, mainly
 * to check how cursors are decoded and when they are refused. A cursor needs two resources: a
 * group directory that names an image by id, and the image itself. CursorGroup and CursorData
 * write those bytes, and LoadTestCursor registers the pair before loading it. The tests then look
 * at the decoded masks through CursorImageOf, or at what the host shows after SetCursor.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/headless_test.h"
#include "win32/windows.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::win32::AddResource;

// The Win32 resource types RT_GROUP_CURSOR and RT_CURSOR, as plain numbers because AddResource
// takes the type as one.
constexpr WORD kGroupCursor = 12;
constexpr WORD kCursor = 1;

// Low byte first: 0x1234 is stored as 0x34, 0x12.
void PutWord(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutDword(Bytes& b, int v) {
    PutWord(b, v & 0xFFFF);
    PutWord(b, (v >> 16) & 0xFFFF);
}

// A monochrome cursor resource from top-down rows of (rowBytes) bytes per mask.
struct CursorFixture {
    int width = 16;
    int height = 8;
    int hotX = 0;
    int hotY = 0;
    // Both masks must be filled before CursorData copies them, with height times the row size: 8 *
    // 2 = 16 bytes at the default size.
    Bytes xorRows;  // top-down, (width + 7) / 8 bytes a row
    Bytes andRows;
    bool whiteFirst = false;  // colour table white, black instead of black, white
    // Goes into the header only; the mask data stays at one bit a pixel whatever is set here.
    WORD bits = 1;
};

Bytes CursorData(const CursorFixture& s) {
    const std::size_t rowBytes = static_cast<std::size_t>((s.width + 7) / 8);
    // Stored rows are padded to a multiple of four bytes, while the fixture's rows are not: a
    // width of 16 gives rowBytes 2 and stride 4, and a width of 12 gives the same.
    const std::size_t stride = static_cast<std::size_t>((s.width + 31) / 32) * 4;
    Bytes b;
    PutWord(b, s.hotX);
    PutWord(b, s.hotY);
    // The header as published, little-endian: size, width, doubled height, planes, bits,
    // and zeros for compression, image size, resolution and colour counts.
    PutDword(b, 40);
    PutDword(b, s.width);
    PutDword(b, 2 * s.height);
    PutWord(b, 1);
    PutWord(b, s.bits);
    // The fields so far take 4 + 4 + 4 + 2 + 2 = 16 bytes, and these 24 complete the 40 announced
    // as the header's size.
    b.insert(b.end(), 24, 0);
    const Bytes black{0, 0, 0, 0};
    const Bytes white{255, 255, 255, 0};
    for (const Bytes* c :
         s.whiteFirst ? std::vector{&white, &black} : std::vector{&black, &white}) {
        b.insert(b.end(), c->begin(), c->end());
    }
    // The XOR mask comes first and the AND mask below it, which is why the header gives twice the
    // height.
    for (const Bytes* mask : {&s.xorRows, &s.andRows}) {
        for (int row = s.height - 1; row >= 0; --row) {  // stored bottom-up
            Bytes line(stride, 0);
            std::memcpy(line.data(), mask->data() + row * rowBytes, rowBytes);
            b.insert(b.end(), line.begin(), line.end());
        }
    }
    return b;
}

// A directory of three header words followed by seven words for each entry, the last of them the
// image's id. Type 2 marks cursors and 1 icons; a count of 0 leaves just the six header bytes.
Bytes CursorGroup(WORD imageId, int width = 16, int dirType = 2, int count = 1) {
    Bytes b;
    PutWord(b, 0);
    PutWord(b, dirType);
    PutWord(b, count);
    for (int i = 0; i < count; ++i) {
        PutWord(b, width);
        PutWord(b, 16);
        PutWord(b, 1);
        PutWord(b, 1);
        PutWord(b, 0);
        PutWord(b, 0);
        PutWord(b, imageId);
    }
    return b;
}

// The group and the image can share one id because they differ in type. The directory inside the
// group must name that same id, or the image is not found.
HCURSOR LoadTestCursor(WORD id, const Bytes& group, const Bytes& image) {
    AddResource(kGroupCursor, id, 1041, group.data(), group.size());
    AddResource(kCursor, id, 1041, image.data(), image.size());
    return LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(id));
}

class Resources : public kel::test::HeadlessTest {};

TEST_F(Resources, FoundByNumericIdInAnyLanguage) {
    const std::uint8_t data[] = {1, 2, 3};
    AddResource(16, 900, 1041, data, sizeof data);
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(self, MAKEINTRESOURCE(900), MAKEINTRESOURCE(16));
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(self, res), 3u);
    const auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(self, res)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[2], 3);
    // A null module stands for the program itself, so it finds the very same resource.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(900), MAKEINTRESOURCE(16)), res);

    EXPECT_EQ(FindResourceA(self, MAKEINTRESOURCE(901), MAKEINTRESOURCE(16)), nullptr);
    EXPECT_EQ(FindResourceA(self, "NAMED", MAKEINTRESOURCE(16)), nullptr);
    EXPECT_EQ(
        FindResourceA(reinterpret_cast<HMODULE>(0x1000), MAKEINTRESOURCE(900), MAKEINTRESOURCE(16)),
        nullptr);
}

TEST_F(Resources, CursorIsReadBottomUpWithItsHotSpotAndColours) {
    CursorFixture s;
    s.hotX = 3;
    s.hotY = 5;
    s.xorRows = Bytes(16, 0);
    s.andRows = Bytes(16, 0xFF);
    // Each mask is marked in a single row, the XOR mask in the first and the AND mask in the last,
    // so rows read in the wrong order would put the marks at the wrong end. Byte 14 is row 7 at 2
    // bytes a row.
    s.xorRows[0] = 0xF0;   // top row, left
    s.andRows[14] = 0x00;  // bottom row, opaque black on the left
    HCURSOR h = LoadTestCursor(501, CursorGroup(501), CursorData(s));
    ASSERT_NE(h, nullptr);
    const auto* image = platform::win32::CursorImageOf(h);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 8);
    EXPECT_EQ(image->hotX, 3);
    EXPECT_EQ(image->hotY, 5);
    // The masks come back top-down and without the padding, so they equal the fixture's 16 bytes
    // although 8 * 4 = 32 were stored for each.
    EXPECT_EQ(image->xorMask, s.xorRows);
    EXPECT_EQ(image->andMask, s.andRows);
    EXPECT_FALSE(image->IsBlank());
    EXPECT_EQ(LoadTestCursor(501, CursorGroup(501), CursorData(s)), h) << "one handle per image";

    // With the colour table the other way round, index 0 is the light colour.
    s.whiteFirst = true;
    const auto* flipped =
        platform::win32::CursorImageOf(LoadTestCursor(502, CursorGroup(502), CursorData(s)));
    ASSERT_NE(flipped, nullptr);
    // Every XOR bit is inverted: 0xF0 in the top row becomes 0x0F, and the 0x00 that starts the
    // second row, at byte 2, becomes 0xFF.
    EXPECT_EQ(flipped->xorMask[0], 0x0F);
    EXPECT_EQ(flipped->xorMask[2], 0xFF);
}

TEST_F(Resources, BitsPastTheRightEdgeAreTransparent) {
    CursorFixture s;
    s.width = 12;
    s.xorRows = Bytes(16, 0x0F);  // the low nibble of each second byte is past the edge
    s.andRows = Bytes(16, 0xF0);
    // Even bytes hold pixels 0 to 7 and are made transparent here. In the odd bytes the high
    // nibble holds pixels 8 to 11, also transparent, while the low nibble would be opaque white.
    // The image is blank only if those last four bits are ignored.
    for (std::size_t i = 0; i < 16; i += 2) {
        s.xorRows[i] = 0x00;
        s.andRows[i] = 0xFF;
    }
    const auto* image =
        platform::win32::CursorImageOf(LoadTestCursor(503, CursorGroup(503, 12), CursorData(s)));
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsBlank());
}

TEST_F(Resources, MalformedCursorsAreRefused) {
    CursorFixture good;
    good.xorRows = Bytes(16, 0);
    good.andRows = Bytes(16, 0xFF);
    Bytes truncated = CursorData(good);
    // One byte short, at the very end of the AND mask.
    truncated.pop_back();
    CursorFixture fourBits = good;
    fourBits.bits = 4;
    struct Case {
        const char* what;
        Bytes group;
        Bytes image;
    };
    // Each case spoils either the directory or the image and keeps the other one valid, so the
    // refusal can be put down to that part.
    const Case cases[] = {
        {"truncated image", CursorGroup(510), truncated},
        {"not monochrome", CursorGroup(511), CursorData(fourBits)},
        {"icon directory", CursorGroup(512, 16, 1), CursorData(good)},
        {"empty directory", CursorGroup(513, 16, 2, 0), CursorData(good)},
        {"short directory", Bytes{0, 0, 2, 0}, CursorData(good)},
        {"short image", CursorGroup(515), Bytes{0, 0, 0, 0, 40}},
    };
    // Counts in step with the table: the first case loads 510, the next 511, matching the ids in
    // their directories. Out of step, a case would fail for want of an image and prove nothing
    // about its defect.
    WORD id = 510;
    for (const Case& c : cases) {
        EXPECT_EQ(LoadTestCursor(id++, c.group, c.image), nullptr) << c.what;
    }
    EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(599)), nullptr)
        << "no such resource";
}

TEST_F(Resources, SetCursorHandsTheImageToTheHost) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    // A standard cursor has a handle but no decoded image.
    EXPECT_EQ(platform::win32::CursorImageOf(arrow), nullptr);
    EXPECT_EQ(GetCursor(), arrow);

    CursorFixture blank;
    blank.xorRows = Bytes(16, 0);
    blank.andRows = Bytes(16, 0xFF);
    HCURSOR hidden = LoadTestCursor(520, CursorGroup(520), CursorData(blank));
    // SetCursor returns the cursor it replaces, so each call also confirms the one before.
    EXPECT_EQ(SetCursor(hidden), arrow);
    EXPECT_TRUE(Host().CursorBlank());
    EXPECT_EQ(GetCursor(), hidden);
    EXPECT_EQ(SetCursor(arrow), hidden);
    EXPECT_FALSE(Host().CursorBlank());
    SetCursor(nullptr);
    EXPECT_TRUE(Host().CursorBlank()) << "no cursor shows nothing";

    EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(0x1234)), nullptr);
    // Null would also be the answer for "no previous cursor", which is the state here, so the
    // error code is what shows the refusal.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
    EXPECT_EQ(GetCursor(), nullptr) << "an unknown handle changes nothing";
}

TEST_F(Resources, StandardIconsAndMissingOnes) {
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    // A null module asks for the system's icons, while the program's own module is searched for a
    // resource, and no test here adds 598.
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(598)), nullptr);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    EXPECT_FALSE(FreeLibrary(GetModuleHandleA(nullptr)));
}

}  // namespace
