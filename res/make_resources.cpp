// Writes the program's resources into a folder, each in its published binary form, with
// the list (resources.txt) that the build embeds them from:
//   kel_make_resources <folder>
// The blank cursor 102, the icon group 101 with its six images, and the version block.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "win32/types.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a cursor, an icon set and a version block as byte vectors in memory, then writes each to
// its own file. The Put helpers append little-endian fields, and the image, group and version
// builders are made of them. Group entries record the byte size and id of their images, so main
// builds the images first and numbers them from 1 in the same order. The text list is written
// last, once the resource files have gone out, so a failed resource write ends the run before the
// list is touched.
constexpr WORD kLanguage = 1041;
constexpr WORD kCursorId = 102;
constexpr WORD kIconGroupId = 101;
// A group's type number is that of its images plus 11: 1 gives 12 and 3 gives 14.
constexpr WORD kTypeCursor = 1;
constexpr WORD kTypeIcon = 3;
constexpr WORD kTypeGroupCursor = 12;
constexpr WORD kTypeGroupIcon = 14;
constexpr WORD kTypeVersion = 16;

// Low byte first: 0x0411 is stored as 11 04.
void PutWord(Bytes& out, WORD v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low word first, so 0x00010000 becomes 00 00 01 00.
void PutDword(Bytes& out, DWORD v) {
    PutWord(out, static_cast<WORD>(v & 0xFFFF));
    PutWord(out, static_cast<WORD>(v >> 16));
}

// Field by field, little-endian as published, whatever the build machine's byte order and
// structure padding.
void PutHeader(Bytes& out, const BITMAPINFOHEADER& h) {
    PutDword(out, h.biSize);
    PutDword(out, static_cast<DWORD>(h.biWidth));
    PutDword(out, static_cast<DWORD>(h.biHeight));
    PutWord(out, h.biPlanes);
    PutWord(out, h.biBitCount);
    PutDword(out, h.biCompression);
    PutDword(out, h.biSizeImage);
    PutDword(out, static_cast<DWORD>(h.biXPelsPerMeter));
    PutDword(out, static_cast<DWORD>(h.biYPelsPerMeter));
    PutDword(out, h.biClrUsed);
    PutDword(out, h.biClrImportant);
}

void PutColour(Bytes& out, const RGBQUAD& c) {
    out.insert(out.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed, c.rgbReserved});
}

// Counts from the start of the vector, so it holds only for data that itself begins on a 4-byte
// boundary in the final file.
void Align4(Bytes& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

// Bytes in one row, rounded up to whole 32-bit units. A 16-pixel row at 1 bit needs 2 bytes but
// takes (16 + 31) / 32 = 1 unit, 4 bytes.
std::size_t Stride(int width, int bits) {
    return static_cast<std::size_t>((width * bits + 31) / 32) * 4;
}

// The image size must cover both the colour rows and the mask rows. The colour count stays 0,
// which stands for a full palette, so at 1, 4 or 8 bits the caller must write 2, 16 or 256
// entries.
BITMAPINFOHEADER MaskedHeader(int width, int height, int bits, std::size_t imageBytes) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;  // the published header's size
    h.biWidth = width;
    h.biHeight = height * 2;  // the colour image and the AND mask below it
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(imageBytes);
    return h;
}

// The blank cursor: 32 x 32 at 1 bit, hot spot (0, 0), every pixel transparent.
Bytes BlankCursor() {
    constexpr int kSide = 32;
    // 4 bytes a row times 32 rows is 128; the header gets twice that, for the two masks.
    const std::size_t mask = Stride(kSide, 1) * kSide;
    Bytes out;
    PutWord(out, 0);  // hot spot x
    PutWord(out, 0);  // hot spot y
    PutHeader(out, MaskedHeader(kSide, kSide, 1, 2 * mask));
    PutColour(out, RGBQUAD{0, 0, 0, 0});
    PutColour(out, RGBQUAD{255, 255, 255, 0});
    // A set AND bit keeps the screen's pixel and a clear XOR bit leaves it unchanged, so together
    // they draw nothing.
    out.insert(out.end(), mask, 0x00);  // XOR
    out.insert(out.end(), mask, 0xFF);  // AND
    return out;
}

// The size is that of the whole cursor resource, including the four hot spot bytes ahead of the
// header.
Bytes CursorGroup(DWORD imageBytes) {
    Bytes out;
    PutWord(out, 0);
    PutWord(out, 2);  // cursors
    PutWord(out, 1);
    PutWord(out, 32);  // width
    PutWord(out, 64);  // height, doubled as in the image
    PutWord(out, 1);   // planes
    PutWord(out, 1);   // bits per pixel
    PutDword(out, imageBytes);
    // Must match the id main gives the cursor image.
    PutWord(out, 1);  // RT_CURSOR id
    return out;
}

struct IconFormat {
    int side;
    int bits;
};

// The six icon images, in the group's order.
constexpr IconFormat kIcons[] = {{64, 24}, {32, 8}, {64, 8}, {32, 4}, {16, 8}, {16, 4}};

// The index must be below 1 << bits. At 4 bits, index 12 is light blue at 255 and index 4 the dark
// one at 128; index 8 has no colour bit and is black like 0.
RGBQUAD PaletteColour(int bits, int index) {
    if (bits == 4) {
        // Eight dark and eight light colours, one bit each of red, green and blue.
        const auto level = static_cast<BYTE>(index & 8 ? 255 : 128);
        return RGBQUAD{static_cast<BYTE>(index & 4 ? level : 0),
                       static_cast<BYTE>(index & 2 ? level : 0),
                       static_cast<BYTE>(index & 1 ? level : 0), 0};
    }
    // 6 x 6 x 6 colour cube, then greys.
    if (index < 216) {
        // Blue changes fastest, then green, then red. Index 100 gives blue 4, green 4 and red 2,
        // that is 204, 204 and 102.
        return RGBQUAD{static_cast<BYTE>(index % 6 * 51), static_cast<BYTE>(index / 6 % 6 * 51),
                       static_cast<BYTE>(index / 36 * 51), 0};
    }
    // The 40 indexes left run from black at 216 to white at 255, since 39 * 255 / 39 is 255.
    const auto grey = static_cast<BYTE>((index - 216) * 255 / 39);
    return RGBQUAD{grey, grey, grey, 0};
}

// A diagonal band pattern: plain to generate, easy to recognise.
int PatternIndex(int x, int y, int side, int colours) {
    // Pixels with the same x + y share an index. The largest sum is 2 * side - 2, so the quotient
    // stays below colours: side 32 with 16 colours ends at 62 * 16 / 64 = 15.
    return ((x + y) * colours / (2 * side)) % colours;
}

// Lays out header, palette, colour rows and AND mask in that order. The 16-pixel, 4-bit icon takes
// 40 + 64 + 128 + 64 = 296 bytes.
Bytes IconImage(const IconFormat& format) {
    const int side = format.side;
    // At 24 bits the pixels hold their colours themselves, so no palette is written.
    const int colours = format.bits == 24 ? 0 : 1 << format.bits;
    const std::size_t stride = Stride(side, format.bits);
    const std::size_t maskStride = Stride(side, 1);
    Bytes out;
    PutHeader(out, MaskedHeader(side, side, format.bits, (stride + maskStride) * side));
    for (int i = 0; i < colours; ++i) {
        PutColour(out, PaletteColour(format.bits, i));
    }
    for (int row = 0; row < side; ++row) {
        const int y = side - 1 - row;  // bottom-up
        // Must start at zero, as the 4-bit case ORs two pixels into each byte.
        Bytes line(stride, 0);
        for (int x = 0; x < side; ++x) {
            if (format.bits == 24) {
                // Bytes go blue, green, red. Blue grows to the right, green downwards and red
                // along the diagonal, each reaching exactly 255 at its far end.
                line[3 * x] = static_cast<std::uint8_t>(x * 255 / (side - 1));
                line[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / (side - 1));
                line[3 * x + 2] = static_cast<std::uint8_t>(((x + y) * 255) / (2 * side - 2));
            } else if (format.bits == 8) {
                line[x] = static_cast<std::uint8_t>(PatternIndex(x, y, side, colours));
            } else {
                const int index = PatternIndex(x, y, side, colours);
                // The left pixel of a pair takes the high four bits: indexes 3 and 4 make 0x34.
                line[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    out.insert(out.end(), maskStride * side, 0x00);  // AND: every pixel opaque
    return out;
}

// Image i is described by kIcons[i], so the images must come in the table's order and number no
// more than its entries.
Bytes IconGroup(const std::vector<Bytes>& images) {
    Bytes out;
    PutWord(out, 0);
    PutWord(out, 1);  // icons
    PutWord(out, static_cast<WORD>(images.size()));
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IconFormat& format = kIcons[i];
        out.push_back(static_cast<std::uint8_t>(format.side));
        out.push_back(static_cast<std::uint8_t>(format.side));
        out.push_back(static_cast<std::uint8_t>(format.bits == 4 ? 16 : 0));  // colours; 0: 256+
        out.push_back(0);
        PutWord(out, 1);
        PutWord(out, static_cast<WORD>(format.bits));
        PutDword(out, static_cast<DWORD>(images[i].size()));
        // main numbers the icon images by the same i + 1; the two must change together.
        PutWord(out, static_cast<WORD>(i + 1));  // RT_ICON id
    }
    return out;
}

// A version block: length, value length, type (1 text, 0 binary), key, value, children,
// each part on a 32-bit boundary.
Bytes VersionBlock(const std::string& key, const Bytes& value, WORD valueLength, WORD type,
                   const std::vector<Bytes>& children = {}) {
    Bytes out;
    // Holds the place of the length, which is known only once the children are in.
    PutWord(out, 0);
    // Passed in, not derived from value, because text is counted in 16-bit characters and binary
    // data in bytes.
    PutWord(out, valueLength);
    PutWord(out, type);
    for (char c : key) {
        // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9 where char is signed,
        // instead of 0xFFE9.
        PutWord(out, static_cast<WORD>(static_cast<unsigned char>(c)));
    }
    PutWord(out, 0);
    Align4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding between children counts towards the parent's length, but not towards the length
        // stored in the child before it.
        Align4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    // The field has 16 bits, so a block must stay below 65536 bytes. The Translation block has 6
    // bytes of header and 24 of key, padded to 32, plus 4 of value: 36.
    out[0] = static_cast<std::uint8_t>(out.size() & 0xFF);
    out[1] = static_cast<std::uint8_t>(out.size() >> 8);
    return out;
}

// The terminating zero counts: "kel_demo" has value length 9 and takes 18 bytes.
Bytes VersionString(const std::string& key, const std::string& text) {
    Bytes value;
    for (char c : text) {
        PutWord(value, static_cast<WORD>(static_cast<unsigned char>(c)));
    }
    PutWord(value, 0);
    return VersionBlock(key, value, static_cast<WORD>(text.size() + 1), 1);
}

// Built from the leaves up, since a block copies its children's finished bytes.
Bytes Version() {
    constexpr DWORD kVersionMs = 0x00010000;  // 1.0
    constexpr DWORD kVersionLs = 0x00000001;  // .0.1
    Bytes fixed;
    PutDword(fixed, 0xFEEF04BD);  // signature
    PutDword(fixed, 0x00010000);  // structure version
    PutDword(fixed, kVersionMs);  // file version
    PutDword(fixed, kVersionLs);
    PutDword(fixed, kVersionMs);  // product version
    PutDword(fixed, kVersionLs);
    PutDword(fixed, 0x3F);        // flags mask
    PutDword(fixed, 0);           // flags
    PutDword(fixed, 0x00040004);  // for 32-bit Windows
    PutDword(fixed, 1);           // an application
    PutDword(fixed, 0);           // subtype
    PutDword(fixed, 0);           // date
    PutDword(fixed, 0);

    // The version strings repeat kVersionMs and kVersionLs by hand, so a new version number has to
    // be entered in both places.
    const std::vector<Bytes> strings = {
        VersionString("Comments", "Stand-alone demonstration player"),
        VersionString("CompanyName", "The kel_demo authors"),
        VersionString("FileDescription", "kel_demo"),
        VersionString("FileVersion", "1, 0, 0, 1"),
        VersionString("InternalName", "kel_demo"),
        VersionString("LegalCopyright", "Copyright (C) The kel_demo authors"),
        VersionString("OriginalFilename", "kel_demo.exe"),
        VersionString("ProductName", "kel_demo demonstration player"),
        VersionString("ProductVersion", "1, 0, 0, 1"),
    };
    // The key spells, in hex, the language and code page that the Translation value below holds as
    // words, and they must agree. 0x0411 is also kLanguage, 1041.
    const Bytes table = VersionBlock("041104B0", {}, 0, 1, strings);
    const Bytes stringInfo = VersionBlock("StringFileInfo", {}, 0, 1, {table});
    Bytes translation;
    PutWord(translation, 0x0411);
    PutWord(translation, 0x04B0);
    const Bytes var = VersionBlock("Translation", translation, 4, 0);
    const Bytes varInfo = VersionBlock("VarFileInfo", {}, 0, 1, {var});
    return VersionBlock("VS_VERSION_INFO", fixed, static_cast<WORD>(fixed.size()), 0,
                        {stringInfo, varInfo});
}

// A file that cannot be opened makes the write do nothing and the result false.
bool Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

// The folder must already exist, as opening a file does not create it. Exits with 2 for wrong
// arguments and 1 when a file cannot be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Item {
        WORD type;
        WORD id;
        std::string file;
        Bytes bytes;
    };
    std::vector<Item> items;
    const Bytes cursor = BlankCursor();
    items.push_back({kTypeGroupCursor, kCursorId, "cursor_group_102.bin",
                     CursorGroup(static_cast<DWORD>(cursor.size()))});
    items.push_back({kTypeCursor, 1, "cursor_1.bin", cursor});
    std::vector<Bytes> icons;
    for (const IconFormat& format : kIcons) {
        icons.push_back(IconImage(format));
    }
    items.push_back({kTypeGroupIcon, kIconGroupId, "icon_group_101.bin", IconGroup(icons)});
    for (std::size_t i = 0; i < icons.size(); ++i) {
        items.push_back({kTypeIcon, static_cast<WORD>(i + 1),
                         "icon_" + std::to_string(i + 1) + ".bin", icons[i]});
    }
    items.push_back({kTypeVersion, 1, "version_1.bin", Version()});

    std::string list = "# type id language file\n";
    for (const Item& item : items) {
        if (!Write(dir + "/" + item.file, item.bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), item.file.c_str());
            return 1;
        }
        // One line per resource, such as "1 1 1041 cursor_1.bin", in the order of the heading.
        list += std::to_string(item.type) + " " + std::to_string(item.id) + " " +
                std::to_string(kLanguage) + " " + item.file + "\n";
    }
    std::ofstream manifest(dir + "/resources.txt");
    manifest << list;
    return manifest ? 0 : 1;
}
