// Presented frames written into a folder as numbered PPM images (frame-000001.ppm, ...), for
// a person to look at. The numbers run on across every host of the process, so the frames
// of one test run follow each other in one folder.
#pragma once

#include <cstdint>
#include <string>

namespace platform::host {

class FrameFiles {
  public:
    explicit FrameFiles(std::string folder);
    // Writes one frame of 32-bit XRGB pixels (pitch in pixels). A frame that cannot be
    // written ends the saving, with one line on stderr.
    void Save(const std::uint32_t* xrgb, int width, int height, int pitch);

    // The folder the environment variable KEL_HEADLESS_SAVE_FRAMES names; empty without it.
    static std::string FolderFromEnvironment();

  private:
    std::string folder_;
    bool failed_ = false;
};

}  // namespace platform::host
