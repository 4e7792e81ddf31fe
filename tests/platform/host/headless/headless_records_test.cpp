// What the headless host keeps of a run: its records, or none for long runs; and the frames
// it writes as images when asked to.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/headless_test.h"

namespace {

using platform::host::MachineConfig;

// A constant source that counts the frames asked of it, to compare with the device's own count.
class Hum final : public platform::host::AudioSource {
  public:
    void Render(std::int16_t* out, std::size_t frames) override {
        std::fill(out, out + 2 * frames, std::int16_t{500});
        rendered_ += frames;
    }
    std::size_t rendered_ = 0;
};

// A 3 x 2 picture in a pitch of 4 pixels; the fourth pixel of a row is never shown.
const std::vector<std::uint32_t> kPicture = {0x112233, 0x445566, 0x778899, 0xDEAD,
                                             0xAABBCC, 0xDDEEFF, 0x010203, 0xBEEF};

class HeadlessRecordsTest : public kel::test::HeadlessTest {};

TEST_F(HeadlessRecordsTest, WithoutRecordsNothingIsKeptButTheRunGoesOnAsBefore) {
    MachineConfig config;
    config.keepRecords = false;
    auto& h = Machine(config);
    int presented = 0;
    h.OnPresent([&](const platform::host::PresentedFrame& f, const std::uint32_t*, int) {
        // Counts a call only when it carries the right size, so a total of 2 proves both the calls
        // and their dimensions.
        presented += f.width == 3 && f.height == 2 ? 1 : 0;
    });
    Hum hum;
    h.Audio()->AddSource(&hum);
    platform::host::WindowState window;
    window.exists = true;
    window.title = "main";
    h.UpdateWindow(window);
    h.ShowMessageBox("caption", "text");
    h.Present(kPicture.data(), 3, 2, 4);
    // 10000 us at 48 kHz is 480 frames, the number both the device and the source must report
    // below.
    h.SleepMicros(10000);
    h.Present(kPicture.data(), 3, 2, 4);

    EXPECT_TRUE(h.Frames().empty());
    EXPECT_TRUE(h.PlayedAudio().empty());
    EXPECT_TRUE(h.WindowHistory().empty());
    EXPECT_TRUE(h.MessageBoxes().empty());
    EXPECT_EQ(presented, 2) << "the frame callback is still called";
    EXPECT_EQ(h.Window().title, "main") << "the window's current state is still known";
    // Six pixels are 3 x 2 without the padding pixel that ends each row of the source.
    EXPECT_EQ(h.LastFramePixels().size(), 6u) << "and the picture on the screen";
    EXPECT_EQ(h.Audio()->FramesPlayed(), 480u) << "the device still plays on the virtual clock";
    EXPECT_EQ(hum.rendered_, 480u);
    // The device was given the address of a local, so it must let go of it before the function
    // returns.
    h.Audio()->RemoveSource(&hum);
}

// A folder for one test. The destructor deletes the listed files first, because rmdir removes only
// an empty folder.
class TempFolder {
  public:
    TempFolder() {
        char name[] = "/tmp/kel_frames_XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable array. On failure the
        // path stays empty, which the tests check before they use it.
        path_ = mkdtemp(name) != nullptr ? name : "";
    }
    ~TempFolder() {
        for (const std::string& f : Files()) {
            unlink((path_ + "/" + f).c_str());
        }
        rmdir(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    // The names of the files in it, sorted.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        // A folder that cannot be opened gives an empty list, not an error.
        if (DIR* dir = opendir(path_.c_str())) {
            while (const dirent* e = readdir(dir)) {
                // Leaves out the "." and ".." entries, along with any other name that starts with
                // a dot.
                if (e->d_name[0] != '.') {
                    names.push_back(e->d_name);
                }
            }
            closedir(dir);
        }
        // readdir promises no order; sorting lets the tests take files[0] as the first frame and
        // files[1] as the second.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(path_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::string path_;
};

// The PPM image of kPicture.
std::string PictureImage() {
    std::string image = "P6\n3 2\n255\n";
    // Indexes 3 and 7 are the padding pixels of the two rows and must not reach the image.
    for (const int i : {0, 1, 2, 4, 5, 6}) {
        // Each cast keeps the low byte, so 0x112233 is written as 0x11, 0x22, 0x33: red, green,
        // blue.
        image += static_cast<char>(kPicture[i] >> 16);
        image += static_cast<char>(kPicture[i] >> 8);
        image += static_cast<char>(kPicture[i]);
    }
    return image;
}

TEST_F(HeadlessRecordsTest, EveryPresentedFrameIsWrittenAsANumberedImage) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    MachineConfig config;
    config.saveFramesFolder = folder.Path();
    auto& h = Machine(config);
    h.Present(kPicture.data(), 3, 2, 4);
    const std::vector<std::uint32_t> black(4, 0);
    h.Present(black.data(), 2, 2, 2);

    const std::vector<std::string> files = folder.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].substr(0, 6), "frame-");
    EXPECT_EQ(folder.Read(files[0]), PictureImage());
    // Four black pixels of three bytes are 12 zeros. The string is built by count because a
    // literal would end at its first zero byte.
    EXPECT_EQ(folder.Read(files[1]), std::string("P6\n2 2\n255\n") + std::string(12, '\0'));
}

TEST_F(HeadlessRecordsTest, TheEnvironmentNamesTheFolderWhenTheMachineDoesNot) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    setenv("KEL_HEADLESS_SAVE_FRAMES", folder.Path().c_str(), 1);
    auto& h = Machine({});
    // Unset before anything is presented, so the frame below is written only if the folder was
    // taken while the machine was being made.
    unsetenv("KEL_HEADLESS_SAVE_FRAMES");
    h.Present(kPicture.data(), 3, 2, 4);
    const std::vector<std::string> files = folder.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(folder.Read(files[0]), PictureImage());

    // This machine is made with the variable gone; the count stays at the one file from before.
    Machine({}).Present(kPicture.data(), 3, 2, 4);
    EXPECT_EQ(folder.Files().size(), 1u) << "without the variable nothing is written";
}

TEST_F(HeadlessRecordsTest, AFolderThatCannotBeWrittenIsSaidOnceAndThePlayGoesOn) {
    MachineConfig config;
    config.saveFramesFolder = "/nonexistent-folder-of-kel-tests";
    auto& h = Machine(config);
    testing::internal::CaptureStderr();
    h.Present(kPicture.data(), 3, 2, 4);
    h.Present(kPicture.data(), 3, 2, 4);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("/nonexistent-folder-of-kel-tests/frame-"), std::string::npos) << said;
    // The first line break is also the last character, so two failed writes produced a single
    // line.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    // Records are kept in this configuration, and both frames are there although neither could be
    // saved.
    EXPECT_EQ(h.Frames().size(), 2u);
}

}  // namespace
