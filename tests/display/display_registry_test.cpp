/*
 * Exercises the surface registry held in g_pSurfaceSlots: how slots are handed out, moved and
 * freed, and what a created surface owns. The slot tests need only DisplayReset and put hand-made
 * empty entries into the array, so they run without DirectDraw. The other tests set a display mode
 * first and go through DisplayCreateSurface, comparing image and COM object counts from before and
 * after to find leaks. Planned faults are set just before the call they are meant to hit.
 */
#include "display_fixture.h"
#include "fault/fault.h"

namespace kel::test {
namespace {

using platform::host::MachineConfig;

class RegistryTest : public DisplayTest {
  protected:
    // An entry that holds nothing, for the slot rules.
    static SurfaceSlot* Empty() { return new SurfaceSlot{nullptr, nullptr, 0}; }
    // Lays out a registry that holds only the marker: element i gets an entry where used[i].
    static void Layout(const std::vector<bool>& used) {
        // Element 0 belongs to the marker, so used[0] is ignored. A nullptr element is a free
        // slot, and SetAtGrow makes the array as long as used even when the last slots are free.
        for (int i = 1; i < static_cast<int>(used.size()); ++i) {
            g_pSurfaceSlots->SetAtGrow(i, used[static_cast<std::size_t>(i)] ? Empty() : nullptr);
        }
    }
    // Reads the source colour key back from the surface itself, not from the entry. A key is a
    // range, and equal low and high values mean that it matches exactly one pixel value.
    static DWORD KeyOf(int slot) {
        DDCOLORKEY key{};
        EXPECT_EQ(Slot(slot)->pSurface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        EXPECT_EQ(key.dwColorSpaceLowValue, key.dwColorSpaceHighValue);
        return key.dwColorSpaceLowValue;
    }
};

TEST_F(RegistryTest, AllocSlotTakesTheLastFreeSlotOrAppends) {
    DisplayReset();
    EXPECT_EQ(DisplayAllocSlot(Empty()), 1);  // right after the reset
    ASSERT_EQ(DisplayFreeSurface(1), 1);
    // Slots 1, 3, 4 and 6 are filled, 2 and 5 are free, and the size is 7. The three allocations
    // below therefore give 5, then 2, then a new element 7, which brings the size to 8.
    Layout({false, true, false, true, true, false, true});
    SurfaceSlot* pEntry = Empty();
    EXPECT_EQ(DisplayAllocSlot(pEntry), 5);
    EXPECT_EQ(Slot(5), pEntry);
    EXPECT_EQ(DisplayAllocSlot(Empty()), 2);
    EXPECT_EQ(DisplayAllocSlot(Empty()), 7);
    EXPECT_EQ(g_pSurfaceSlots->GetSize(), 8);
    EXPECT_EQ(g_pSurfaceSlots->GetAt(0), DISPLAY_SLOT_MARKER);
}

TEST_F(RegistryTest, FreeAndMoveRefuseWhatTheyCannotDo) {
    DisplayReset();
    Layout({false, true, false, true});
    SurfaceSlot* p1 = Slot(1);
    SurfaceSlot* p3 = Slot(3);
    // In turn: the marker, a negative number, the first number past the end, and a slot that is in
    // range but free.
    for (int slot : {0, -1, 4, 2}) {
        EXPECT_EQ(DisplayFreeSurface(slot), 0) << slot;
    }
    struct Move {
        int dest, source;
    };
    // The refused moves are a slot onto itself, onto a filled slot, onto the marker, from the
    // marker, to and from an element past the end, to a negative slot, and from a free slot.
    for (Move m : {Move{3, 3}, Move{3, 1}, Move{0, 1}, Move{2, 0}, Move{4, 1}, Move{2, 4},
                   Move{-1, 1}, Move{1, 2}}) {
        EXPECT_EQ(DisplayMoveSurface(m.dest, m.source), 0) << m.dest << "<-" << m.source;
    }
    EXPECT_EQ(Slot(1), p1);
    EXPECT_EQ(Slot(2), nullptr);
    EXPECT_EQ(Slot(3), p3);
    EXPECT_EQ(g_pSurfaceSlots->GetAt(0), DISPLAY_SLOT_MARKER);

    // A move needs a filled source and a free destination. It carries the same entry pointer over
    // and leaves the source free.
    EXPECT_EQ(DisplayMoveSurface(2, 3), 1);
    EXPECT_EQ(Slot(2), p3);
    EXPECT_EQ(Slot(3), nullptr);
    EXPECT_EQ(DisplayFreeSurface(2), 1);
    EXPECT_EQ(Slot(2), nullptr);
    EXPECT_EQ(g_pSurfaceSlots->GetSize(), 4);  // never shrinks
}

TEST_F(RegistryTest, SurfaceHoldsItsOwnCopyAndFreeingReleasesBoth) {
    Start();
    const int images = g_nDibCount;
    const int objects = platform::com::LiveObjects("ddraw");
    // Each pixel has its own value, so a wrong row or column shows: pixel (3, 4) is 0x3000 + 4 + 1
    // = 0x3005.
    CDib* pDib = MakeImage(6, 5, 32, 0, [](int x, int y) { return 0x1000u * x + y + 1; });
    const int slot = DisplayCreateSurface(pDib, RGB(255, 0, 255));
    ASSERT_EQ(slot, 1);
    // The caller's image goes before the checks, so whatever is read below must come from the
    // registry's own copy.
    FreeImage(pDib);
    SurfaceSlot* pSlot = Slot(slot);
    EXPECT_EQ(pSlot->crColorKey, RGB(255, 0, 255));
    EXPECT_EQ(pSlot->pDib->GetWidth(), 6);
    EXPECT_EQ(Pixel(pSlot->pSurface, 3, 4) & 0xFFFFFF, 0x3005u);
    const DDSURFACEDESC d = Describe(pSlot->pSurface);
    EXPECT_EQ(d.dwWidth, 6u);
    EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(g_nDibCount, images + 1);
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), objects + 1);

    EXPECT_EQ(DisplayFreeSurface(slot), 1);
    EXPECT_EQ(g_nDibCount, images);
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), objects);
}

TEST_F(RegistryTest, SpentVideoMemoryFallsBackToSystemMemory) {
    MachineConfig config;
    // Two 640x480 buffers at 4 bytes a pixel take 2,457,600 bytes, so even the 4,096 bytes of the
    // 32x32 surface no longer fit.
    config.display.videoMemoryBytes = 2 * 640 * 480 * 4;  // the flipping chain and nothing more
    Machine(config);
    Start();
    CDib* pDib = MakeImage(32, 32, 32, 0, [](int, int) { return 0x123456u; });
    const int slot = DisplayCreateSurface(pDib, RGB(0, 0, 0));
    ASSERT_EQ(slot, 1);
    EXPECT_TRUE(Describe(Slot(slot)->pSurface).ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(Pixel(Slot(slot)->pSurface, 31, 31) & 0xFFFFFF, 0x123456u);

    // Neither memory: no entry, image or slot is made, and nothing is shown.
    const int images = g_nDibCount;
    // Two failures are planned because creation tries twice, first in video memory and then in
    // system memory. A single one would only cause the fallback.
    platform::fault::Plan("CreateSurface", DDERR_OUTOFMEMORY, 2);
    EXPECT_EQ(DisplayCreateSurface(pDib, RGB(0, 0, 0)), -1);
    // The marker and the surface made above: a failed creation does not even leave a free element.
    EXPECT_EQ(g_pSurfaceSlots->GetSize(), 2);
    EXPECT_EQ(g_nDibCount, images);
    FreeImage(pDib);
}

TEST_F(RegistryTest, FailedLockReadsNothingAndLeavesNothing) {
    Start();
    const int images = g_nDibCount;
    const int objects = platform::com::LiveObjects("ddraw");
    CDib* pDib = MakeImage(4, 4, 32, 0, [](int, int) { return 0u; });
    platform::fault::Plan("Lock", DDERR_SURFACEBUSY);
    EXPECT_EQ(DisplayCreateSurface(pDib, RGB(255, 255, 255)), -1);
    // The lock fails after the entry has taken slot 1. Undoing that empties the slot but keeps the
    // element, so the size is 2, unlike a failure of CreateSurface.
    EXPECT_EQ(g_pSurfaceSlots->GetSize(), 2);
    EXPECT_EQ(Slot(1), nullptr);
    EXPECT_EQ(g_nDibCount, images + 1);  // the caller's image only
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), objects);
    FreeImage(pDib);
}

TEST_F(RegistryTest, ColourKeyIsTheSurfacesOwnValueAndTheCornerIsGivenBack) {
    struct Case {
        int bits;
        COLORREF key;
        DWORD expectedKey;
        std::uint32_t corner;     // image's top-left pixel
        std::uint32_t neighbour;  // its right neighbour, outside the key's bits
        std::uint32_t cornerRaw;  // the corner as the surface holds it
    };
    // At 16 bits the layout is 5-6-5: full red and blue give 0xF800 + 0x1F = 0xF81F. The corner
    // 0x102030 becomes red 2, green 8 and blue 6, which is 0x1000 + 0x100 + 6 = 0x1106.
    const Case cases[] = {
        {32, RGB(255, 0, 255), 0x00FF00FF, 0x123456, 0xABCDEF, 0x123456},
        {16, RGB(255, 0, 255), 0xF81F, 0x102030, 0xFFFFFF, 0x1106},
        {8, RGB(255, 255, 255), 0xFF, 3, 250, 3},  // image indexes; white is entry 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        MachineConfig config;
        config.display.modes = {{640, 480, c.bits}, {800, 600, c.bits}};
        Machine(config);
        Open();
        ASSERT_EQ(DisplaySetMode(1, 640, 480, c.bits != 8, c.bits), DD_OK);
        ASSERT_EQ(DisplayGetBitDepth(), c.bits);
        // The 16-bit case is also fed a 32-bit image, so its pixels are converted on the way to
        // the surface. Every pixel but the corner holds the neighbour value, and bits of it left
        // in the key would fail the exact comparison.
        CDib* pDib = MakeImage(4, 2, c.bits == 8 ? 8 : 32, 0, [&](int x, int y) {
            return x == 0 && y == 0 ? c.corner : c.neighbour;
        });
        const int slot = DisplayCreateSurface(pDib, c.key);
        ASSERT_GE(slot, 1);
        EXPECT_EQ(KeyOf(slot), c.expectedKey);
        // Narrow pixels share a 32-bit word with their neighbours, so only the low 16 or 8 bits
        // count. 32 bits needs its own branch, because shifting a 32-bit value by 32 is undefined
        // and the top byte holds no colour.
        const std::uint32_t mask = c.bits == 32 ? 0xFFFFFF : (1u << c.bits) - 1;
        EXPECT_EQ(Pixel(Slot(slot)->pSurface, 0, 0) & mask, c.cornerRaw);
        FreeImage(pDib);
        // Each round puts in another machine configuration, so the display of the last one has to
        // be gone first.
        DisplayDestroy();
    }
}

}  // namespace
}  // namespace kel::test
