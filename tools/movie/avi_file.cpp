/*
 * Takes an AVI file apart into headers, formats and movie chunks, and puts such parts together
 * again. Reading walks the nested lists with a stack of byte ranges over the whole file held in
 * memory, then takes the key-frame flags from the index. Writing has to put sizes before the data
 * they cover, so the list sizes are worked out before the file is opened, and the index is built
 * anew from the chunks.
 */
#include "movie/avi_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace kel::movie {
namespace {

constexpr std::uint32_t kKeyFrame = 0x10;

struct Reader {
    const std::string& bytes;

    // Reads the eight-byte header at a position and says whether the whole chunk, payload
    // included, lies in the file. False ends the caller's walk, so a chunk cut short is dropped
    // along with what follows it at that level.
    bool Chunk(std::size_t at, std::string& id, std::uint32_t& size) const {
        if (at + 8 > bytes.size()) {
            return false;
        }
        id = bytes.substr(at, 4);
        size = Field32(bytes, at + 4);
        return at + 8 + size <= bytes.size();
    }
};

std::string Le32(std::uint32_t v) {
    std::string s(4, '\0');
    SetField32(s, 0, v);
    return s;
}

class Output {
  public:
    explicit Output(std::FILE* f) : f_(f) {}
    void Put(const std::string& s) {
        ok_ = ok_ && std::fwrite(s.data(), 1, s.size(), f_) == s.size();
    }
    // Only moves the position. The skipped bytes read as zero once something is written after
    // them, which is why the tail has to follow.
    void Hole(std::uint64_t bytes) {
        ok_ = ok_ && std::fseek(f_, static_cast<long>(bytes), SEEK_CUR) == 0;
    }
    void Chunk(const std::string& id, const std::string& data) {
        Put(id + Le32(static_cast<std::uint32_t>(data.size())) + data);
        if (data.size() & 1) {
            Put(std::string(1, '\0'));
        }
    }
    bool ok() const { return ok_; }

  private:
    std::FILE* f_;
    bool ok_ = true;
};

std::string List(const char* type, const std::string& body) {
    return "LIST" + Le32(static_cast<std::uint32_t>(body.size() + 4)) + type + body;
}

std::string ChunkBytes(const std::string& id, const std::string& data) {
    std::string out = id + Le32(static_cast<std::uint32_t>(data.size())) + data;
    // Chunks start on even offsets, and the pad byte is not in the size field: three bytes of data
    // give size 3 and 12 bytes in all.
    if (data.size() & 1) {
        out.push_back('\0');
    }
    return out;
}

}  // namespace

std::uint32_t Field32(const std::string& p, std::size_t at) {
    if (at + 4 > p.size()) {
        return 0;
    }
    // The cast to unsigned keeps bytes from 0x80 up from sign-extending. The bytes 44 AC 00 00
    // give 0xAC44, which is 44100.
    return std::uint32_t{static_cast<std::uint8_t>(p[at])} |
           std::uint32_t{static_cast<std::uint8_t>(p[at + 1])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(p[at + 2])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(p[at + 3])} << 24;
}

void SetField32(std::string& p, std::size_t at, std::uint32_t v) {
    // Stops at the end of the payload and never grows it, so a field past the end is left out.
    for (int i = 0; i < 4 && at + i < p.size(); ++i) {
        p[at + i] = static_cast<char>(v >> (8 * i));
    }
}

void SetField16(std::string& p, std::size_t at, std::uint16_t v) {
    for (int i = 0; i < 2 && at + i < p.size(); ++i) {
        p[at + i] = static_cast<char>(v >> (8 * i));
    }
}

std::string ChunkId(int index, const char* kind) {
    // Wraps into 0 to 99 to fit two digits, negative numbers too: 123 gives 23, -1 gives 99.
    const int n = ((index % 100) + 100) % 100;
    std::string id{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    return id + std::string(kind).substr(0, 2);
}

int FindStream(const AviFile& avi, const char* type) {
    for (std::size_t i = 0; i < avi.streams.size(); ++i) {
        if (avi.streams[i].header.compare(0, 4, type) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string ReadAvi(const std::string& path, AviFile& out) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "AVI ") != 0) {
        return path + ": not an AVI file";
    }
    out = AviFile{};
    const Reader r{bytes};
    std::string id;
    std::uint32_t size = 0;
    std::size_t movi = 0;
    // Top level, then the header list and each stream list inside it.
    std::vector<std::pair<std::size_t, std::size_t>> lists{{12, bytes.size()}};
    while (!lists.empty()) {
        auto [at, end] = lists.back();
        lists.pop_back();
        while (at < end && r.Chunk(at, id, size)) {
            const std::size_t body = at + 8;
            if (id == "LIST" && size >= 4) {
                const std::string type = bytes.substr(body, 4);
                if (type == "hdrl" || type == "strl") {
                    if (type == "strl") {
                        out.streams.emplace_back();
                    }
                    // The rest of this level is walked after the list's own chunks.
                    lists.emplace_back(at + 8 + size + (size & 1), end);
                    // Goes down into the list: past its type letters, and only as far as its own
                    // end. An strh or strf found there belongs to the stream added last.
                    at = body + 4;
                    end = body + size;
                    continue;
                }
                if (type == "movi") {
                    movi = body;
                    const std::size_t listEnd = body + size;
                    std::uint32_t bytesOf = 0;
                    for (std::size_t c = body + 4; c < listEnd && r.Chunk(c, id, bytesOf);
                         c += 8 + bytesOf + (bytesOf & 1)) {
                        out.chunks.push_back({id, bytes.substr(c + 8, bytesOf), true});
                    }
                }
            } else if (id == "avih") {
                out.mainHeader = bytes.substr(body, size);
            } else if (id == "strh" && !out.streams.empty()) {
                out.streams.back().header = bytes.substr(body, size);
            } else if (id == "strf" && !out.streams.empty()) {
                out.streams.back().format = bytes.substr(body, size);
            } else if (id == "idx1" && movi != 0) {
                // Entries are 16 bytes with the flags at offset 4, and are matched to chunks by
                // position, not by the offsets they hold. A chunk without an entry stays a key
                // frame.
                for (std::size_t e = 0; e + 16 <= size && e / 16 < out.chunks.size(); e += 16) {
                    out.chunks[e / 16].key = (Field32(bytes, body + e + 4) & kKeyFrame) != 0;
                }
            }
            at += 8 + size + (size & 1);
        }
    }
    if (out.mainHeader.empty() || out.streams.empty() || movi == 0) {
        return path + ": no AVI header or movie list";
    }
    return {};
}

std::string WriteAvi(const std::string& path, const AviFile& avi) {
    std::string streams;
    std::uint64_t padding = 0;
    for (const AviStream& s : avi.streams) {
        padding += s.formatPadding;
    }
    if (padding > 0 && avi.streams.size() != 1 && avi.streams.front().formatPadding != padding) {
        return "only the first stream's format can be padded";
    }
    std::string movi;
    std::string index;
    for (const AviChunk& c : avi.chunks) {
        // Offsets count from the movi letters, so the first chunk is at 4; if it holds 3 bytes,
        // the next is at 4 + 12 = 16.
        index += c.id + Le32(c.key ? kKeyFrame : 0) +
                 Le32(static_cast<std::uint32_t>(movi.size() + 4)) +
                 Le32(static_cast<std::uint32_t>(c.data.size()));
        movi += ChunkBytes(c.id, c.data);
    }
    // Everything before the first stream's padding hole, and everything after it.
    const AviStream& first = avi.streams.front();
    const std::uint64_t firstFormat = first.format.size() + first.formatPadding;
    std::string after;
    for (std::size_t i = 1; i < avi.streams.size(); ++i) {
        const AviStream& s = avi.streams[i];
        after += List("strl", ChunkBytes("strh", s.header) + ChunkBytes("strf", s.format));
    }
    // The size includes the hole. With a 56-byte header, a 40-byte format and no padding it is 4 +
    // 8 + 56 + 8 + 40 = 116.
    const std::uint64_t firstList =
        4 + 8 + first.header.size() + 8 + firstFormat + (firstFormat & 1);
    const std::uint64_t hdrl = 4 + 8 + avi.mainHeader.size() + 8 + firstList + after.size();
    const std::string tail = after + List("movi", movi) + ChunkBytes("idx1", index);
    const std::uint64_t riff = 4 + 8 + hdrl + List("movi", movi).size() + 8 + index.size();
    // Added up in 64 bits, so too large a sum shows here instead of wrapping in a 32-bit size
    // field. Nothing is opened yet, so an existing file is left alone.
    if (riff > 0xFFFFFFF0u) {
        return "the movie is too large for one RIFF list";
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!f) {
        return path + ": cannot write";
    }
    Output o(f.get());
    o.Put("RIFF" + Le32(static_cast<std::uint32_t>(riff)) + "AVI ");
    o.Put("LIST" + Le32(static_cast<std::uint32_t>(hdrl)) + "hdrl");
    o.Chunk("avih", avi.mainHeader);
    o.Put("LIST" + Le32(static_cast<std::uint32_t>(firstList)) + "strl");
    o.Chunk("strh", first.header);
    o.Put("strf" + Le32(static_cast<std::uint32_t>(firstFormat)) + first.format);
    o.Hole(first.formatPadding + (firstFormat & 1));
    o.Put(tail);
    // Buffered data can fail late, so it is flushed before success is reported. After an error the
    // file is closed and removed, not left half written.
    if (!o.ok() || std::fflush(f.get()) != 0) {
        f.reset();
        std::remove(path.c_str());
        return path + ": write failed";
    }
    return {};
}

}  // namespace kel::movie
