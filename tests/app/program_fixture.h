// Runs the whole program on a headless machine, in a folder of its own, and reads back
// what it showed: frame numbers off the presented frames, message boxes, the window.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "movie/movie_writer.h"
#include "support/headless_test.h"

namespace kel::test {

struct ShownFrame {
    std::uint64_t timeMicros = 0;
    int number = -1;  // -1: not a movie frame (the blank background, say)
};

class ProgramTest : public HeadlessTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes kel_demo.avi into the program's folder.
    void MakeMovie(const movie::MovieOptions& options);
    void WriteFile(const std::string& name, const std::string& bytes);
    // Runs the program once to its end and returns its exit code. Frames presented
    // during the run are read into Shown().
    int Run();
    const std::vector<ShownFrame>& Shown() const { return shown_; }
    // Frame numbers of the movie frames shown, in order.
    std::vector<int> ShownNumbers() const;
    std::vector<std::string> MessageTexts();

    std::filesystem::path dir_;
    // Called for every frame presented during Run, as it is read.
    std::function<void(const ShownFrame&)> onShown_;

  private:
    std::filesystem::path saved_;
    std::vector<ShownFrame> shown_;
    int movieWidth_ = 0;
    int movieHeight_ = 0;
};

// A small movie that is quick to encode and decode: 64 x 48 uncompressed frames at 25 a
// second with a 48 kHz stereo tone.
movie::MovieOptions SmallMovie(int frames);

}  // namespace kel::test
