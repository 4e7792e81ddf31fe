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

// What the display offers the program: the modes it may take full screen, the layout of its
// 16-bit pixels, and the video memory surfaces may take. Every host starts from the default:
// 640 x 480, 800 x 600 and 1024 x 768, each at 16, 24 and 32 bits (virtual modes, scaled to
// the desktop), 5-6-5 high colour and 64 MiB.
struct DisplayCapabilities {
    std::vector<DisplayMode> modes = DefaultModes();
    Rgb16Layout highColorLayout = Rgb16Layout::k565;
    std::size_t videoMemoryBytes = std::size_t{64} << 20;

    static std::vector<DisplayMode> DefaultModes();
    bool Offers(const DisplayMode& mode) const;
};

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

// A source mixed into the device: asked for exactly `frames` frames each time, on the
// device's own thread on a real machine, on whichever thread reads the clock on the
// headless host. It writes silence when it has nothing, and never calls the device back.
class AudioSource {
  public:
    virtual ~AudioSource() = default;
    virtual void Render(std::int16_t* out, std::size_t frames) = 0;
};

// The machine's one audio device; every source is mixed into it. Its calls may come from
// any thread.
class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    virtual AudioFormat Format() const = 0;
    // Called when a DirectSound buffer starts playing or a soundtrack starts; a source
    // added twice is mixed once.
    virtual void AddSource(AudioSource* source) = 0;
    // After RemoveSource returns, the source is no longer called and may be destroyed.
    virtual void RemoveSource(AudioSource* source) = 0;
    // Frames the listener has heard since the device opened: frames rendered minus those
    // still queued in the device. The stream clock reads it.
    virtual std::uint64_t FramesPlayed() const = 0;
    // Frames rendered from the sources since the device opened. Never behind what a source
    // has counted as rendered by the time this is read: a source's count read first, and
    // this after it, never show the source ahead of the device.
    virtual std::uint64_t FramesRendered() const = 0;
};

// Held while the process owns the single-instance lock of a name; released on destruction
// and, for the real host, by the kernel when the process ends.
class InstanceLock {
  public:
    virtual ~InstanceLock() = default;
};

constexpr std::uint64_t kWaitForever = std::numeric_limits<std::uint64_t>::max();

// Threads: the program's user interface runs on one thread, and every call below that
// touches the window system (input, window, cursor, message box, display) is made on that
// thread only. The clock, the audio device and the single-instance lock may be used from
// any thread. A host call never throws.
class Host {
  public:
    virtual ~Host() = default;

    // Microseconds on a monotonic clock. Called by Sleep, GetTickCount, timeGetTime and the
    // stream clock, on any thread. The headless host answers its virtual time.
    virtual std::uint64_t NowMicros() = 0;
    // Called by Sleep and by the streaming service waiting for a frame's time, on any
    // thread. The headless host moves its virtual clock on instead of waiting.
    virtual void SleepMicros(std::uint64_t micros) = 0;

    // Called by the message queue on every look for input (PeekMessage, GetMessage), on the
    // UI thread. False: nothing is pending now, and `event` is left as it was.
    virtual bool PollEvent(Event& event) = 0;
    // Called by the message queue when it has nothing to hand out (GetMessage, WaitMessage),
    // on the UI thread. Returns when an event may be pending or `timeoutMicros` has passed
    // (kWaitForever: no timeout); the caller polls again either way.
    virtual void WaitEvent(std::uint64_t timeoutMicros) = 0;

    // Called by GetSystemMetrics, GetDeviceCaps and DirectDraw (the display's size before a
    // mode is set), on the UI thread. 0: no display.
    virtual int DesktopWidth() = 0;
    virtual int DesktopHeight() = 0;
    // Called by the window layer after every change of the main window (made, shown,
    // hidden, moved, restyled, retitled, destroyed), on the UI thread.
    virtual void UpdateWindow(const WindowState& state) = 0;
    // Called by SetCursor and ShowCursor whenever the cursor over the main window changes,
    // on the UI thread. Null: the standard arrow.
    virtual void SetCursor(const CursorImage* image) = 0;
    // Called by MessageBox and AfxMessageBox, on the UI thread. Returns once the user has
    // dismissed the box (the headless host records it and returns at once).
    virtual void ShowMessageBox(const std::string& caption, const std::string& text) = 0;

    // Called by DirectDrawCreate, EnumDisplayModes, CreateSurface and GetAvailableVidMem,
    // on the UI thread; the answer stays valid while this host is installed. No mode on
    // offer: there is no display, and DirectDraw fails.
    virtual const DisplayCapabilities& Capabilities() = 0;
    // Called by SetDisplayMode at the exclusive cooperative level, on the UI thread. False:
    // the mode is not on offer, and nothing changed.
    virtual bool EnterExclusiveMode(const DisplayMode& mode) = 0;
    // Called by RestoreDisplayMode, which the DirectDraw object's release also calls, after a
    // mode was set, on the UI thread.
    virtual void LeaveExclusiveMode() = 0;
    // Called by every surface call that may find its surface lost, on the UI thread.
    // False: exclusive mode is lost (minimised, covered by another full-screen program)
    // and every surface reports lost until it is back.
    virtual bool DisplayAvailable() = 0;
    // Called by surfaces made and restored, and by IsLost, on the UI thread: grows each
    // time exclusive mode is lost, so a surface knows a loss it has not yet seen.
    virtual std::uint64_t DisplayLossCount() = 0;
    // Called by DirectDraw whenever the primary surface's picture changed (a blit or flip
    // to it, its unlock, its released DC, a new palette), on the UI thread: 32-bit XRGB
    // pixels of the virtual mode, `pitch` in pixels. The host shows them scaled to its window.
    virtual void Present(const std::uint32_t* xrgb, int width, int height, int pitch) = 0;

    // Called by CreateMutex for a named mutex, on any thread. Null: another process holds
    // the single-instance lock of `name`.
    virtual std::unique_ptr<InstanceLock> TryLockInstance(const std::string& name) = 0;

    // Called by DirectSoundCreate and by the streaming service's default audio renderer, on
    // any thread; the first call opens the device. Null: the machine has no audio device
    // (DirectSound fails, a movie plays without sound).
    virtual AudioDevice* Audio() = 0;
};

// The installed host, for every platform call above. Aborts with a message when none is
// installed.
Host& Current();
// Asked by platform calls that also have an answer with no machine at all (the window
// layer, the message queue, GetSystemMetrics, DirectDrawCreate).
bool Installed();
// Called once at start by the program's entry point, and by each test for a fresh machine:
// installs `host`, replacing and destroying any earlier one; null uninstalls. Nothing made
// on the earlier host may still be alive.
void Install(std::unique_ptr<Host> host);

}  // namespace platform::host
