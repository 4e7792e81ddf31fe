// The seam between the platform layer and the real machine. Everything the user sees,
// hears or does, and every clock read or wait of the platform, goes through the one
// installed Host: the SDL2 host in the program, a headless host in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace platform::host {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool operator==(const DisplayMode&) const = default;
};

// Which 16-bit layout the display uses for high colour.
enum class Rgb16Layout { k565, k555 };

struct Event {
    enum class Type {
        kMouseButtonDown,
        kMouseButtonUp,
        kMouseMove,
        kCloseRequest,  // the window system asks the main window to close
        kExpose,        // the main window needs repainting
        kFocusLost,     // minimised or covered by another full-screen window
        kFocusGained,
    };
    Type type = Type::kExpose;
    int button = 0;  // 1 left, 2 middle, 3 right
    // Position in the main window's client area, in the virtual display's pixels.
    int x = 0;
    int y = 0;
};

// A monochrome cursor: rows top-down, (width + 7) / 8 bytes a row, most significant bit
// leftmost. A pixel is transparent where AND is 1 and XOR is 0.
struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint8_t> andMask;
    std::vector<std::uint8_t> xorMask;
    bool IsBlank() const;
};

// What the window layer knows of the main window, handed to the host on every change.
struct WindowState {
    bool exists = false;
    bool visible = false;
    bool topmost = false;
    bool captioned = false;  // has a caption (an ordinary, decorated window)
    std::string title;
    int x = 0;  // outer rectangle on the desktop
    int y = 0;
    int width = 0;
    int height = 0;
    int clientWidth = 0;
    int clientHeight = 0;
};

// Signed 16-bit interleaved samples at the device's rate and channel count.
struct AudioFormat {
    int sampleRate = 48000;
    int channels = 2;
};

// A source mixed into the device: asked for exactly `frames` frames each time, from the
// device's own thread on a real machine. It writes silence when it has nothing.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    virtual void Render(std::int16_t* out, std::size_t frames) = 0;
};

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    virtual AudioFormat Format() const = 0;
    // After RemoveSource returns, the source is no longer called and may be destroyed.
    virtual void AddSource(AudioSource* source) = 0;
    virtual void RemoveSource(AudioSource* source) = 0;
    // Frames the listener has heard since the device opened: frames rendered minus those
    // still queued in the device.
    virtual std::uint64_t FramesPlayed() const = 0;
    // Frames rendered from the sources since the device opened.
    virtual std::uint64_t FramesRendered() const = 0;
};

// Held while the process owns the single-instance lock of a name; released on destruction
// and, for the real host, by the kernel when the process ends.
class InstanceLock {
  public:
    virtual ~InstanceLock() = default;
};

constexpr std::uint64_t kWaitForever = std::numeric_limits<std::uint64_t>::max();

class Host {
  public:
    virtual ~Host() = default;

    // Clock: microseconds on a monotonic clock, and sleeping on it.
    virtual std::uint64_t NowMicros() = 0;
    virtual void SleepMicros(std::uint64_t micros) = 0;

    // Input: the next pending event, and waiting for one (or for the timeout).
    virtual bool PollEvent(Event& event) = 0;
    virtual void WaitEvent(std::uint64_t timeoutMicros) = 0;

    // Window system.
    virtual int DesktopWidth() = 0;
    virtual int DesktopHeight() = 0;
    virtual void UpdateWindow(const WindowState& state) = 0;
    virtual void SetCursor(const CursorImage* image) = 0;  // null: the standard arrow
    virtual void ShowMessageBox(const std::string& caption, const std::string& text) = 0;

    // Display: the modes on offer, exclusive full screen at a virtual mode, presenting the
    // primary surface as 32-bit XRGB pixels (pitch in pixels), and loss of exclusive mode.
    virtual std::vector<DisplayMode> DisplayModes() = 0;
    virtual Rgb16Layout HighColorLayout() = 0;
    virtual std::size_t VideoMemoryBytes() = 0;
    virtual bool EnterExclusiveMode(const DisplayMode& mode) = 0;
    virtual void LeaveExclusiveMode() = 0;
    virtual bool DisplayAvailable() = 0;
    virtual std::uint64_t DisplayLossCount() = 0;  // grows each time exclusive mode is lost
    virtual void Present(const std::uint32_t* xrgb, int width, int height, int pitch) = 0;

    // The single-instance lock: null when another process holds `name`.
    virtual std::unique_ptr<InstanceLock> TryLockInstance(const std::string& name) = 0;

    // The one audio device, or null when the machine has none.
    virtual AudioDevice* Audio() = 0;
};

// The installed host. Aborts with a message when none is installed.
Host& Current();
bool Installed();
// Installs `host` (replacing and destroying any earlier one); null uninstalls.
void Install(std::unique_ptr<Host> host);

}  // namespace platform::host
