/*
 * Writes each frame as a binary PPM under a process-wide number. Save turns the pixels into RGB
 * bytes row by row, and the first failure sets failed_, after which this object writes nothing
 * more.
 */
#include "host/headless/frame_files.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::host {
namespace {

std::atomic<unsigned> g_frameNumber{0};

}  // namespace

FrameFiles::FrameFiles(std::string folder) : folder_(std::move(folder)) {}

std::string FrameFiles::FolderFromEnvironment() {
    const char* folder = std::getenv("KEL_HEADLESS_SAVE_FRAMES");
    return folder != nullptr ? folder : "";
}

void FrameFiles::Save(const std::uint32_t* xrgb, int width, int height, int pitch) {
    if (failed_ || width <= 0 || height <= 0) {
        return;
    }
    char name[32];
    // Counting before use makes the first frame 000001; the number is used up even when the write
    // fails.
    std::snprintf(name, sizeof name, "/frame-%06u.ppm", ++g_frameNumber);
    const std::string path = folder_ + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr && std::fprintf(file, "P6\n%d %d\n255\n", width, height) > 0;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; written && y < height; ++y) {
        const std::uint32_t* p = xrgb + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x) {
            // The file wants red, green, blue: 0x00FF8040 becomes FF 80 40, with the top byte
            // dropped.
            row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p[x] >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(p[x] >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(p[x]);
        }
        written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    // Closing flushes buffered bytes, so a full disk may show only here.
    if (file != nullptr && std::fclose(file) != 0) {
        written = false;
    }
    if (!written) {
        std::fprintf(stderr, "headless host: cannot write %s; no more frames are saved\n",
                     path.c_str());
        failed_ = true;
    }
}

}  // namespace platform::host
