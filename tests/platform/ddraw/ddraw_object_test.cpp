/*
 * Checks the DirectDraw object itself: its reference count, cooperative levels, display modes,
 * mode enumeration, video memory budget and the refusals of CreateSurface. Tests that count live
 * objects or release DirectDraw themselves create it directly, while the others share the
 * fixture's object through DD(). Where a test needs its own modes or memory size, it installs the
 * machine before the first DD(), so that the object is created on it. Failures that the headless
 * machine would not produce are planned by call name and used up by the next such call. Many out
 * pointers start at a non-null value, so that a null afterwards proves the failed call wrote it.
 */
#include <string>
#include <vector>

#include "ddraw_fixture.h"
#include "fault/fault.h"
#include "win32/gdi.h"

namespace kel::test {
namespace {

using platform::host::DisplayMode;
using platform::host::MachineConfig;

class DirectDrawObjectTest : public DDrawTest {};

// DD() is not used here, since the fixture's object would add to the counts. Three references are
// taken through two interfaces, yet the live count stays at one until the last of them is
// released.
TEST_F(DirectDrawObjectTest, InterfacesShareOneObjectAndOneCount) {
    IDirectDraw* first = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
    IDirectDraw2* second = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&second)), S_OK);
    IDirectDraw* back = nullptr;
    ASSERT_EQ(second->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&back)), S_OK);
    // Asking the second interface for the first must lead to the same pointer, not to a new
    // wrapper.
    EXPECT_EQ(back, first);
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(first->QueryInterface(IID_IDirectDrawSurface, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 1);
    back->Release();
    first->Release();
    // Two of the three references are gone; the one behind `second` keeps the object alive, and
    // its release returns 0.
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 1);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
}

TEST_F(DirectDrawObjectTest, PlannedCreateFailureGivesNoObject) {
    // The plan is armed before the call it should hit, and covers one call, so the second create
    // below succeeds.
    platform::fault::Plan("DirectDrawCreate", DDERR_NODIRECTDRAWHW);
    IDirectDraw* dd = reinterpret_cast<IDirectDraw*>(1);
    EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DDERR_NODIRECTDRAWHW);
    EXPECT_EQ(dd, nullptr);
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
    EXPECT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);  // one failure only
    dd->Release();
}

TEST_F(DirectDrawObjectTest, CooperativeLevelRules) {
    struct Case {
        HWND hwnd;
        DWORD flags;
        HRESULT expected;
    };
    // Full screen and exclusive are accepted only together and with a window, while the normal
    // level also takes a null window. Flags of 0 name no level and are refused.
    const Case cases[] = {
        {FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DD_OK},
        {FakeWindow(), DDSCL_NORMAL, DD_OK},
        {nullptr, DDSCL_NORMAL, DD_OK},
        {nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
        {FakeWindow(), DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
        {FakeWindow(), DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
        {FakeWindow(), 0, DDERR_INVALIDPARAMS},
    };
    // The cases run on one DirectDraw object, so the refusals are also tried after a level has
    // already been granted.
    for (const Case& c : cases) {
        EXPECT_EQ(DD()->SetCooperativeLevel(c.hwnd, c.flags), c.expected) << c.flags;
    }
}

TEST_F(DirectDrawObjectTest, SetDisplayModeNeedsExclusiveLevelAndAnOfferedMode) {
    // Tried once with no level set and once at the normal level; neither may change the mode.
    EXPECT_EQ(DD()->SetDisplayMode(640, 480, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
    Windowed();
    EXPECT_EQ(DD()->SetDisplayMode(640, 480, 32, 0, 0), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(DD()->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // A depth of 0 is no mode at all and gets a different error from a well-formed mode that the
    // display does not list.
    EXPECT_EQ(DD()->SetDisplayMode(640, 480, 0, 0, 0), DDERR_INVALIDMODE);
    EXPECT_EQ(DD()->SetDisplayMode(640, 480, 8, 0, 0), DDERR_UNSUPPORTEDMODE);  // not offered
    EXPECT_EQ(DD()->SetDisplayMode(641, 480, 32, 0, 0), DDERR_UNSUPPORTEDMODE);
    // The exclusive level was granted above, but the host's display is taken by a successful mode
    // change, and none happened.
    EXPECT_FALSE(Host().InExclusiveMode());
}

TEST_F(DirectDrawObjectTest, DisplayModeIsTakenAndGivenBack) {
    // Read before the change, because the depth GDI reports follows the mode and must come back to
    // this value.
    const int desktopBits = platform::win32::ScreenBitsPerPixel();
    FullScreen(800, 600, 16);
    EXPECT_TRUE(Host().InExclusiveMode());
    EXPECT_EQ(Host().ExclusiveMode(), (DisplayMode{800, 600, 16}));
    EXPECT_EQ(platform::win32::ScreenBitsPerPixel(), 16);
    DDSURFACEDESC mode = Description();
    ASSERT_EQ(DD()->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 800u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    // 0x7E0 is six bits of green, so this machine's 16 bit modes use the 5-6-5 layout.
    EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x7E0u);

    ASSERT_EQ(DD()->RestoreDisplayMode(), DD_OK);
    EXPECT_FALSE(Host().InExclusiveMode());
    EXPECT_EQ(platform::win32::ScreenBitsPerPixel(), desktopBits);
}

TEST_F(DirectDrawObjectTest, ReleasingDirectDrawGivesTheDisplayBack) {
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    // The first IDirectDraw interface takes three arguments here; the refresh rate and flags came
    // with IDirectDraw2.
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 24), DD_OK);
    EXPECT_TRUE(Host().InExclusiveMode());
    // RestoreDisplayMode is not called, so dropping the last reference has to give the display
    // back by itself.
    dd->Release();
    EXPECT_FALSE(Host().InExclusiveMode());
}

TEST_F(DirectDrawObjectTest, ReleasedAfterTheHostIsGoneWithoutAborting) {
    const int desktopBits = platform::win32::ScreenBitsPerPixel();
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(FakeWindow(), DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    DDSURFACEDESC d = Description();
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &primary, nullptr), DD_OK);
    // The host goes while DirectDraw still holds the display and a primary, so both releases below
    // must cope with having no host to hand the display back to.
    platform::host::Install(nullptr);
    primary->Release();
    dd->Release();
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), 0);
    // Even without a host, the depth seen by GDI must return to the desktop's.
    EXPECT_EQ(platform::win32::ScreenBitsPerPixel(), desktopBits);
}

// Returns the modes reported, in order, as strings such as 640x480x32. The filter fields are
// filled in whatever the flags say, so a caller can pass 0 for those it leaves unflagged. The
// default stopAfter lies far above the number of modes in these tests, so nothing is cancelled.
std::vector<std::string> Enumerate(IDirectDraw2* dd, DWORD flags, int w, int h, int bits,
                                   int stopAfter = 1000) {
    struct Context {
        std::vector<std::string> found;
        int stopAfter;
    } context{{}, stopAfter};
    DDSURFACEDESC filter = Description();
    filter.dwFlags = flags;
    filter.dwWidth = w;
    filter.dwHeight = h;
    filter.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    filter.ddpfPixelFormat.dwFlags = DDPF_RGB;
    filter.ddpfPixelFormat.dwRGBBitCount = bits;
    // The lambda captures nothing, so it converts to the plain function pointer the API wants; the
    // results travel through the context pointer instead.
    auto callback = [](LPDDSURFACEDESC d, LPVOID p) -> HRESULT {
        auto* c = static_cast<Context*>(p);
        c->found.push_back(std::to_string(d->dwWidth) + "x" + std::to_string(d->dwHeight) + "x" +
                           std::to_string(d->ddpfPixelFormat.dwRGBBitCount));
        // The mode is stored before the check, so with stopAfter 2 the second mode is kept and the
        // third is not reported.
        return static_cast<int>(c->found.size()) >= c->stopAfter ? DDENUMRET_CANCEL : DDENUMRET_OK;
    };
    EXPECT_EQ(dd->EnumDisplayModes(0, &filter, &context, callback), DD_OK);
    return context.found;
}

TEST_F(DirectDrawObjectTest, EnumDisplayModesFiltersByTheFieldsGiven) {
    MachineConfig config;
    config.display.modes = {{640, 480, 8}, {640, 480, 16}, {640, 480, 32}, {800, 600, 32}};
    Machine(config);
    using V = std::vector<std::string>;
    const DWORD all = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    EXPECT_EQ(Enumerate(DD(), all, 640, 480, 32), V{"640x480x32"});
    // 800 x 600 is offered at 32 bits alone. No match gives an empty list, and the call itself
    // still returns DD_OK.
    EXPECT_EQ(Enumerate(DD(), all, 800, 600, 24), V{});
    // The zero width and height are not flagged, so they must not filter anything out.
    EXPECT_EQ(Enumerate(DD(), DDSD_PIXELFORMAT, 0, 0, 32), (V{"640x480x32", "800x600x32"}));
    EXPECT_EQ(Enumerate(DD(), DDSD_WIDTH | DDSD_HEIGHT, 640, 480, 0),
              (V{"640x480x8", "640x480x16", "640x480x32"}));
    EXPECT_EQ(Enumerate(DD(), 0, 0, 0, 0, 2), (V{"640x480x8", "640x480x16"}));  // cancelled
}

TEST_F(DirectDrawObjectTest, VideoMemoryBudgetIsSpentAndReturned) {
    MachineConfig config;
    // 100 x 100 pixels of 4 bytes are 40,000 bytes, so the budget is 80,000 and a third such
    // surface cannot fit.
    config.display.videoMemoryBytes = 100 * 100 * 4 * 2;  // two 100 x 100 surfaces at 32 bits
    Machine(config);
    FullScreen(640, 480, 32);
    DWORD total = 0;
    DWORD free = 0;
    ASSERT_EQ(DD()->GetAvailableVidMem(nullptr, &total, &free), DD_OK);
    EXPECT_EQ(total, config.display.videoMemoryBytes);

    // This one names no kind of memory and the next asks for video memory; both must be charged to
    // the budget, which leaves nothing free.
    auto a = Offscreen(100, 100, 0, DDSCAPS_OFFSCREENPLAIN);
    auto b = Offscreen(100, 100, 0, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    DDSURFACEDESC d = Description();
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = d.dwHeight = 100;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface* c = reinterpret_cast<IDirectDrawSurface*>(1);
    EXPECT_EQ(DD()->CreateSurface(&d, &c, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(c, nullptr);
    // System memory is outside the budget.
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    ASSERT_EQ(DD()->CreateSurface(&d, &c, nullptr), DD_OK);
    DDSCAPS caps{};
    c->GetCaps(&caps);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    a->GetCaps(&caps);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_VIDEOMEMORY);
    c->Release();

    // A full-screen primary needs video memory too.
    DDSURFACEDESC primary = Description();
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    EXPECT_EQ(DD()->CreateSurface(&primary, &c, nullptr), DDERR_OUTOFVIDEOMEMORY);

    // One surface returns its 40,000 bytes while `b` keeps its own, so the free amount is half the
    // total.
    a.reset();
    ASSERT_EQ(DD()->GetAvailableVidMem(nullptr, &total, &free), DD_OK);
    EXPECT_EQ(free, 100u * 100 * 4);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // The request refused earlier now fits exactly.
    ASSERT_EQ(DD()->CreateSurface(&d, &c, nullptr), DD_OK);
    c->Release();
}

TEST_F(DirectDrawObjectTest, CreateSurfaceRefusals) {
    DDSURFACEDESC d = Description();
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = d.dwHeight = 8;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface* s = nullptr;
    // The description is valid, so the missing cooperative level is the reason for this refusal.
    EXPECT_EQ(DD()->CreateSurface(&d, &s, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    Windowed();

    // Planned after the level is set, so that the same description would otherwise be accepted.
    platform::fault::Plan("CreateSurface", DDERR_OUTOFMEMORY);
    EXPECT_EQ(DD()->CreateSurface(&d, &s, nullptr), DDERR_OUTOFMEMORY);
    EXPECT_EQ(s, nullptr);

    // The copy still holds 8 x 8, but without the flags those fields count as not given.
    DDSURFACEDESC noSize = d;
    noSize.dwFlags = DDSD_CAPS;
    EXPECT_EQ(DD()->CreateSurface(&noSize, &s, nullptr), DDERR_INVALIDPARAMS);
    DDSURFACEDESC badFormat = d;
    badFormat.dwFlags |= DDSD_PIXELFORMAT;
    badFormat.ddpfPixelFormat.dwFlags = DDPF_RGB;
    badFormat.ddpfPixelFormat.dwRGBBitCount = 16;
    badFormat.ddpfPixelFormat.dwRBitMask = 0xF000;
    badFormat.ddpfPixelFormat.dwGBitMask = 0x0F00;
    badFormat.ddpfPixelFormat.dwBBitMask = 0x00F0;
    EXPECT_EQ(DD()->CreateSurface(&badFormat, &s, nullptr), DDERR_INVALIDPIXELFORMAT);

    // A flipping chain needs exclusive mode; only one primary at a time.
    DDSURFACEDESC chain = Description();
    chain.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    chain.dwBackBufferCount = 1;
    chain.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    EXPECT_EQ(DD()->CreateSurface(&chain, &s, nullptr), DDERR_NOEXCLUSIVEMODE);
    // A single primary is allowed at the normal level, unlike the chain just refused.
    auto primary = Primary(false);
    DDSURFACEDESC second = Description();
    second.dwFlags = DDSD_CAPS;
    second.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    EXPECT_EQ(DD()->CreateSurface(&second, &s, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    // The first primary has to be released before the same request can succeed.
    primary.reset();
    ASSERT_EQ(DD()->CreateSurface(&second, &s, nullptr), DD_OK);  // the first one is gone
    s->Release();
}

}  // namespace
}  // namespace kel::test
