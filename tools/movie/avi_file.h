// An AVI file as plain chunks, for making damaged and hostile test movies: read one the
// movie writer made, change its headers or its chunks, and write it back with a fresh index.
// Only what a player needs is kept: the main header, each stream's header and format, the
// chunks of the movie list in their order, and their key-frame flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kel::movie {

struct AviStream {
    std::string header;  // the strh payload
    std::string format;  // the strf payload
    // Zero bytes after the format, written as a hole in the file (a sparse file).
    std::uint64_t formatPadding = 0;
};

struct AviChunk {
    std::string id;  // "00dc", "01wb", ...
    std::string data;
    bool key = true;
};

struct AviFile {
    std::string mainHeader;  // the avih payload
    std::vector<AviStream> streams;
    std::vector<AviChunk> chunks;
};

// Empty on success, otherwise what went wrong.
std::string ReadAvi(const std::string& path, AviFile& out);
std::string WriteAvi(const std::string& path, const AviFile& avi);

// Little-endian 32-bit fields inside a header payload.
std::uint32_t Field32(const std::string& payload, std::size_t offset);
void SetField32(std::string& payload, std::size_t offset, std::uint32_t value);
void SetField16(std::string& payload, std::size_t offset, std::uint16_t value);

// The chunk id of stream `index` with the given two-letter kind ("dc", "wb").
std::string ChunkId(int index, const char* kind);
// Index of the first stream whose header names this type ("vids", "auds"); -1 if none.
int FindStream(const AviFile& avi, const char* type);

}  // namespace kel::movie
