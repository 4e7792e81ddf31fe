// The look at an AVI file's chunk layout before the demuxer reads it: header chunks over
// their caps, alone or together, are refused; padding, frames and the lists that carry the
// frames of files past 1 GiB are not.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "amstream/avi_header.h"

namespace kel::test {
namespace {

using platform::amstream::AviHeaderWithinBudget;

// Lowest byte first, as RIFF sizes are stored: 1000 (0x3E8) becomes E8 03 00 00.
std::string Le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

std::string Chunk(const std::string& id, std::size_t bytes) {
    // The size field leaves out the pad byte: 3 bytes of content are announced as 3 but take up 4.
    return id + Le32(static_cast<std::uint32_t>(bytes)) + std::string(bytes + (bytes & 1), '\0');
}

std::string List(const std::string& outer, const std::string& type, const std::string& body) {
    // A list's size counts its four-letter type as well as its body, hence the 4.
    return outer + Le32(static_cast<std::uint32_t>(body.size() + 4)) + type + body;
}

std::string Stream(std::size_t formatBytes) {
    return List("LIST", "strl", Chunk("strh", 56) + Chunk("strf", formatBytes));
}

// The header argument goes inside the hdrl list, behind avih. The after argument follows the
// finished RIFF chunk and is not counted in its size.
std::string Avi(const std::string& header, const std::string& after = "") {
    const std::string body = List("LIST", "hdrl", Chunk("avih", 56) + header) +
                             List("LIST", "movi", Chunk("00dc", 1000)) + Chunk("idx1", 16);
    return List("RIFF", "AVI ", body) + after;
}

bool Within(const std::string& bytes) {
    char path[] = "/tmp/kel_avi_header_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        ADD_FAILURE() << "no temporary file";
        return false;
    }
    // The name goes at once while the descriptor keeps the file alive, so nothing stays on disk
    // however the test ends.
    unlink(path);
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    EXPECT_TRUE(written);
    const bool within = AviHeaderWithinBudget(fd, static_cast<std::int64_t>(bytes.size()));
    close(fd);
    return within;
}

TEST(AviHeader, ChunksOverTheirCapsAloneOrTogetherAreRefused) {
    // Each format of 1,000,000 bytes is below the 1 MiB (1,048,576) that passes alone, so only
    // their sum of 9,000,000 can cause the refusal.
    std::string nineStreams;
    for (int i = 0; i < 9; ++i) {
        nineStreams += Stream(1000 * 1000);
    }
    // Each of these chunks takes 10 bytes, 50,000 in all, so it is their number and not their size
    // that is refused.
    std::string manyNames;
    for (int i = 0; i < 5000; ++i) {
        manyNames += Chunk("strn", 2);
    }
    // The format cases sit on both sides of the cap: 1 MiB exactly passes, and 2 bytes more, which
    // keeps the size even, does not. The header cut at 100 bytes ends after 12 for RIFF, 12 for
    // hdrl, 64 for avih and 12 for strl, just before the strh chunk that should follow.
    const struct {
        const char* what;
        std::string bytes;
        bool within;
    } cases[] = {
        {"an ordinary header", Avi(Stream(40) + Stream(18)), true},
        {"a format of just 1 MiB", Avi(Stream(1 << 20)), true},
        {"a format over 1 MiB", Avi(Stream((1 << 20) + 2)), false},
        {"nine formats of 1 MB", Avi(nineStreams), false},
        {"5000 header chunks", Avi(Stream(40) + manyNames), false},
        {"a name over 1 MiB in the info list",
         Avi(Stream(40)) + List("LIST", "INFO", Chunk("INAM", 2 << 20)), false},
        {"padding of 5 MiB", Avi(Stream(40) + Chunk("JUNK", 5 << 20)), true},
        {"frames of a file past 1 GiB",
         Avi(Stream(40), List("RIFF", "AVIX", List("LIST", "movi", Chunk("00dc", 3 << 20)))), true},
        {"an index over 16 MiB", Avi(Stream(40)) + Chunk("idx1", (16 << 20) + 16), false},
        {"no RIFF file: left to the demuxer", std::string(4096, 'x'), true},
        {"a header cut off", Avi(Stream(40)).substr(0, 100), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Within(c.bytes), c.within) << c.what;
    }
}

}  // namespace
}  // namespace kel::test
