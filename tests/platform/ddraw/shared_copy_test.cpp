// A whole-surface copy between surfaces of one layout shares their bytes until either is
// written: whatever writes to one side afterwards (a lock, a discarding lock, a device
// context, a fill, a blit into it) leaves the other as it was. A blit that repeats the last
// one with neither side written since changes nothing and shows nothing again.
#include <functional>
#include <string>

#include "ddraw_fixture.h"
#include "win32/gdi.h"

namespace kel::test {
namespace {

class SharedCopy : public DDrawTest {};

std::uint32_t Pattern(int x, int y) {
    return static_cast<std::uint32_t>(0x10000 * y + x + 1);
}

TEST_F(SharedCopy, WritingEitherSideLeavesTheOtherAsItWas) {
    struct Writer {
        const char* name;
        std::function<void(IDirectDrawSurface*, IDirectDrawSurface*)> write;  // (target, other)
    };
    const Writer writers[] = {
        {"lock",
         [](IDirectDrawSurface* s, IDirectDrawSurface*) {
             DDSURFACEDESC d = Description();
             ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
             EXPECT_EQ(*static_cast<std::uint32_t*>(d.lpSurface), Pattern(0, 0))
                 << "a lock shows what the copy brought";
             *static_cast<std::uint32_t*>(d.lpSurface) = 0xABCDEF;
             s->Unlock(nullptr);
         }},
        {"discarding lock",
         [](IDirectDrawSurface* s, IDirectDrawSurface*) {
             DDSURFACEDESC d = Description();
             ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_DISCARDCONTENTS, nullptr), DD_OK);
             for (DWORD y = 0; y < d.dwHeight; ++y) {
                 std::memset(static_cast<std::uint8_t*>(d.lpSurface) + y * d.lPitch, 0x5A,
                             d.dwWidth * 4);
             }
             s->Unlock(nullptr);
         }},
        {"device context",
         [](IDirectDrawSurface* s, IDirectDrawSurface*) {
             HDC dc = nullptr;
             ASSERT_EQ(s->GetDC(&dc), DD_OK);
             SetPixel(dc, 0, 0, RGB(1, 2, 3));
             s->ReleaseDC(dc);
         }},
        {"fill",
         [](IDirectDrawSurface* s, IDirectDrawSurface*) {
             DDBLTFX fx{};
             fx.dwSize = sizeof fx;
             fx.dwFillColor = 0x123456;
             ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
         }},
        {"blit of a part",
         [](IDirectDrawSurface* s, IDirectDrawSurface* other) {
             RECT to{0, 0, 2, 2};
             RECT from{2, 2, 4, 4};
             ASSERT_EQ(s->Blt(&to, other, &from, DDBLT_WAIT, nullptr), DD_OK);
         }},
    };
    Windowed();
    for (const Writer& w : writers) {
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(std::string(w.name) +
                         (side == 0 ? " into the copy" : " into the original"));
            auto original = Offscreen(8, 6, 32, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
                                      0xFF0000, 0xFF00, 0xFF);
            auto copy = Offscreen(8, 6, 32, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0xFF0000,
                                  0xFF00, 0xFF);
            Paint(original.get(), Pattern);
            ASSERT_EQ(copy->Blt(nullptr, original.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
            IDirectDrawSurface* target = side == 0 ? copy.get() : original.get();
            IDirectDrawSurface* other = side == 0 ? original.get() : copy.get();
            w.write(target, other);
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 8; ++x) {
                    ASSERT_EQ(Pixel(other, x, y), Pattern(x, y)) << "at " << x << "," << y;
                }
            }
            EXPECT_NE(Pixel(target, 0, 0), Pattern(0, 0)) << "the write did not reach its side";
        }
    }
}

// A discarding lock of a part of the surface keeps the rest.
TEST_F(SharedCopy, ADiscardingLockOfAPartKeepsTheRest) {
    Windowed();
    auto original = Offscreen(8, 6, 32);
    auto copy = Offscreen(8, 6, 32);
    Paint(original.get(), Pattern);
    ASSERT_EQ(copy->Blt(nullptr, original.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    RECT part{0, 0, 1, 1};
    DDSURFACEDESC d = Description();
    ASSERT_EQ(copy->Lock(&part, &d, DDLOCK_WAIT | DDLOCK_DISCARDCONTENTS, nullptr), DD_OK);
    *static_cast<std::uint32_t*>(d.lpSurface) = 7;
    copy->Unlock(nullptr);
    EXPECT_EQ(Pixel(copy.get(), 0, 0), 7u);
    EXPECT_EQ(Pixel(copy.get(), 5, 4), Pattern(5, 4));
    EXPECT_EQ(Pixel(original.get(), 0, 0), Pattern(0, 0));
}

// The movie loop blits the same sample again while a frame lasts: shown once, and shown
// anew as soon as either side has been written.
TEST_F(SharedCopy, ARepeatedBlitIsShownOnceUntilEitherSideIsWritten) {
    struct Case {
        const char* name;
        int sourceWidth;  // 640: a shared copy; 320: a stretch
    };
    for (const Case c : {Case{"shared copy", 640}, Case{"stretch", 320}}) {
        SCOPED_TRACE(c.name);
        FullScreen(640, 480, 32);
        auto primary = Primary(false);
        auto sample = Offscreen(c.sourceWidth, 480);
        Paint(sample.get(), [](int, int) { return 0x00FF00u; });
        const auto blit = [&] {
            ASSERT_EQ(primary->Blt(nullptr, sample.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
        };
        const auto before = Host().Frames().size();
        blit();
        blit();
        EXPECT_EQ(Host().Frames().size(), before + 1) << "the repeat was shown again";
        Paint(sample.get(), [](int, int) { return 0x0000FFu; });
        blit();
        EXPECT_EQ(Host().Frames().size(), before + 2);
        EXPECT_EQ(Host().LastFramePixels()[640 * 480 - 1] & 0xFFFFFF, 0x0000FFu);
        // The primary drawn on in between: the repeat brings the sample's picture back.
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        ASSERT_EQ(primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx),
                  DD_OK);
        blit();
        EXPECT_EQ(Host().Frames().size(), before + 4);
        EXPECT_EQ(Pixel(primary.get(), 639, 479), 0x0000FFu);
    }
}

}  // namespace
}  // namespace kel::test
