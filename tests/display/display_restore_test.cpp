/*
 * Checks what DisplayRestoreSurfaces does after the display was lost: it restores the screen
 * surfaces, then the background, then walks the registry slot by slot. A restored surface has lost
 * its picture and is filled again from the image kept beside it, while one that cannot be restored
 * is built anew under the same slot number. The tests lose and regain the display through Host(),
 * plan failures by counting Restore calls in that order, and then read single pixels. Each surface
 * has its own colour, so a refill from the wrong image would show.
 */
#include "display_fixture.h"
#include "fault/fault.h"

namespace kel::test {
namespace {

class RestoreTest : public DisplayTest {
  protected:
    // Full screen with a background image and two registered surfaces (slots 1 and 2).
    void StartWithSurfaces() {
        Open();
        ASSERT_EQ(DisplaySetMode(1, 640, 480, 1, 32), DD_OK);
        CDib* pBack = MakeImage(16, 16, 32, 0, [](int, int) { return 0x0000AAu; });
        ASSERT_EQ(DisplaySetBackground(pBack), 0);
        FreeImage(pBack);
        for (std::uint32_t colour : {0x111111u, 0x222222u}) {
            CDib* pDib = MakeImage(8, 8, 32, 0, [=](int, int) { return colour; });
            ASSERT_GE(DisplayCreateSurface(pDib, RGB(255, 255, 255)), 1);
            FreeImage(pDib);
        }
    }
    // Regaining the display does not bring the surfaces back. They stay lost until Restore is
    // called on them, which is the state the tests want.
    void LoseAndRegain() {
        Host().LoseDisplay();
        Host().RegainDisplay();
    }
};

TEST_F(RestoreTest, LostSurfacesAreRestoredAndRefilledFromTheirImages) {
    StartWithSurfaces();
    LoseAndRegain();
    DisplayRestoreSurfaces();
    EXPECT_EQ(g_pPrimary3->IsLost(), DD_OK);
    EXPECT_EQ(g_pBack3->IsLost(), DD_OK);  // with the primary it belongs to
    EXPECT_EQ(g_pBackground3->IsLost(), DD_OK);
    // Each pixel read here lies on the last row of its surface, so a refill that stopped early
    // would be noticed.
    EXPECT_EQ(Pixel(g_pBackground3, 15, 15) & 0xFFFFFF, 0x0000AAu);
    EXPECT_EQ(Pixel(Slot(1)->pSurface, 7, 7) & 0xFFFFFF, 0x111111u);
    EXPECT_EQ(Pixel(Slot(2)->pSurface, 0, 7) & 0xFFFFFF, 0x222222u);
}

TEST_F(RestoreTest, SurfaceThatWasNotLostIsNotRefilled) {
    StartWithSurfaces();
    // The green fill differs from the slot's image colour 0x111111. If it is still there after the
    // call, the surface was not drawn again.
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x00FF00;
    ASSERT_EQ(Slot(1)->pSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
    DisplayRestoreSurfaces();
    EXPECT_EQ(Pixel(Slot(1)->pSurface, 3, 3), 0x00FF00u);
}

TEST_F(RestoreTest, FailedRestoreRebuildsTheEntryUnderItsOwnNumber) {
    StartWithSurfaces();
    SurfaceSlot* pOld = Slot(1);
    IDirectDrawSurface3* pOldSurface = pOld->pSurface;
    CDib* pOldDib = pOld->pDib;
    // Both counts are taken with the old entry in place, so equal counts at the end mean that one
    // image and one surface were made and one of each released.
    const int images = g_nDibCount;
    const int objects = platform::com::LiveObjects("ddraw");
    LoseAndRegain();
    // Primary and background restore; slot 1's surface refuses.
    platform::fault::PlanAfter("Restore", 2, DDERR_WRONGMODE);
    DisplayRestoreSurfaces();

    SurfaceSlot* pNew = Slot(1);
    ASSERT_NE(pNew, nullptr);
    // The old surface and image are gone by now, so their pointers may only be compared, not used.
    // The addresses must differ because the replacement is made while the old ones still exist.
    EXPECT_NE(pNew->pSurface, pOldSurface);
    EXPECT_NE(pNew->pDib, pOldDib);
    EXPECT_EQ(pNew->crColorKey, RGB(255, 255, 255));
    EXPECT_EQ(pNew->pSurface->IsLost(), DD_OK);
    EXPECT_EQ(Pixel(pNew->pSurface, 4, 4) & 0xFFFFFF, 0x111111u);
    EXPECT_EQ(Pixel(Slot(2)->pSurface, 4, 4) & 0xFFFFFF, 0x222222u);
    // The new entry was appended, then moved: one free element more, the old ones gone.
    EXPECT_EQ(g_pSurfaceSlots->GetSize(), 4);
    EXPECT_EQ(Slot(3), nullptr);
    EXPECT_EQ(g_nDibCount, images);
    EXPECT_EQ(platform::com::LiveObjects("ddraw"), objects);
}

TEST_F(RestoreTest, FailedRebuildLeavesTheEntryAsItWas) {
    StartWithSurfaces();
    SurfaceSlot* pOld = Slot(1);
    IDirectDrawSurface3* pOldSurface = pOld->pSurface;
    LoseAndRegain();
    platform::fault::PlanAfter("Restore", 2, DDERR_WRONGMODE);
    // The rebuild tries video memory and then system memory, so both attempts have to fail for it
    // to give up.
    platform::fault::Plan("CreateSurface", DDERR_OUTOFMEMORY, 2);
    DisplayRestoreSurfaces();
    EXPECT_EQ(Slot(1), pOld);
    EXPECT_EQ(pOld->pSurface, pOldSurface);
    // The old surface may still be used here because the entry is freed only once a replacement
    // exists. It simply stays lost.
    EXPECT_EQ(pOldSurface->IsLost(), DDERR_SURFACELOST);
    // The creation failed before a slot was taken, so the array did not grow.
    EXPECT_EQ(g_pSurfaceSlots->GetSize(), 3);
    EXPECT_EQ(Pixel(Slot(2)->pSurface, 4, 4) & 0xFFFFFF, 0x222222u);  // the next slot goes on
}

TEST_F(RestoreTest, EntriesWithoutASurfaceOrAnImageAreNoCrash) {
    StartWithSurfaces();
    // Slot 3 registered without a surface: rebuilt from its image under its number.
    CDib* pImage = MakeImage(8, 8, 32, 0, [](int, int) { return 0x333333u; });
    // The entry takes over pImage, so the test does not free it.
    ASSERT_EQ(DisplayAllocSlot(new SurfaceSlot{nullptr, pImage, RGB(255, 255, 255)}), 3);
    // Slot 2 without an image: restored, not refilled.
    FreeImage(Slot(2)->pDib);
    // Without this the entry would still point to the freed image, and the refill would read it.
    Slot(2)->pDib = nullptr;
    // Slot 4 with neither.
    ASSERT_EQ(DisplayAllocSlot(new SurfaceSlot{nullptr, nullptr, 0}), 4);
    LoseAndRegain();
    DisplayRestoreSurfaces();
    // The entry is looked up again because a rebuild puts a new SurfaceSlot in place of the one
    // allocated above.
    ASSERT_NE(Slot(3)->pSurface, nullptr);
    EXPECT_EQ(Pixel(Slot(3)->pSurface, 5, 5) & 0xFFFFFF, 0x333333u);
    EXPECT_EQ(Slot(2)->pSurface->IsLost(), DD_OK);
    // With no surface to restore and no image to rebuild from, the entry is passed over and keeps
    // its number.
    EXPECT_EQ(Slot(4)->pSurface, nullptr);
    EXPECT_EQ(Pixel(Slot(1)->pSurface, 5, 5) & 0xFFFFFF, 0x111111u);
}

TEST_F(RestoreTest, OnlyMarkerRestoresScreenAndBackground) {
    Open();
    // In window mode the work surface is not part of a flipping chain with the primary, so it
    // needs a Restore of its own.
    ASSERT_EQ(DisplaySetMode(0, 640, 480, 1, 32), DD_OK);
    CDib* pBack = MakeImage(16, 16, 32, 0, [](int, int) { return 0x0000AAu; });
    ASSERT_EQ(DisplaySetBackground(pBack), 0);
    FreeImage(pBack);
    LoseAndRegain();
    DisplayRestoreSurfaces();
    EXPECT_EQ(g_pPrimary3->IsLost(), DD_OK);
    EXPECT_EQ(g_pBack3->IsLost(), DD_OK);  // window mode: the work surface too
    EXPECT_EQ(Pixel(g_pBackground3, 0, 0) & 0xFFFFFF, 0x0000AAu);

    // Without the work surface nothing at all is done.
    LoseAndRegain();
    g_pBack3->Release();
    // Clearing the global keeps the display code from using or releasing the surface a second
    // time.
    g_pBack3 = nullptr;
    DisplayRestoreSurfaces();
    EXPECT_EQ(g_pPrimary3->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(g_pBackground3->IsLost(), DDERR_SURFACELOST);
}

TEST_F(RestoreTest, RestoreWhileTheDisplayIsAwayCatchesUpWhenItIsBack) {
    StartWithSurfaces();
    Host().LoseDisplay();
    // Every Restore fails: the screen surfaces stay lost, the registered ones are rebuilt.
    DisplayRestoreSurfaces();
    EXPECT_EQ(g_pBackground3->IsLost(), DDERR_SURFACELOST);
    Host().RegainDisplay();
    // The first call has already replaced the entries of slots 1 and 2, so this one has to find
    // working entries under the same numbers.
    DisplayRestoreSurfaces();
    EXPECT_EQ(Pixel(Slot(1)->pSurface, 1, 1) & 0xFFFFFF, 0x111111u);
    EXPECT_EQ(Pixel(Slot(2)->pSurface, 1, 1) & 0xFFFFFF, 0x222222u);
    EXPECT_TRUE(Boxes().empty());  // full screen
}

}  // namespace
}  // namespace kel::test
