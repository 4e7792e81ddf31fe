/*
 * Exercises the Win32 global and local heap calls and compares their results with the platform's
 * own counters: the lock count of a handle and the number of live global blocks. No fixture resets
 * anything between these tests, so the live count is measured against a value read at the start,
 * and the test that plans faults clears them itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fault/fault.h"
#include "win32/error.h"
#include "win32/memory.h"

namespace {

using platform::win32::GlobalLockCount;

TEST(GlobalMemory, MovableBlockCountsLocksAndZeroFills) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1064);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 1064u);
    EXPECT_EQ(GlobalLockCount(h), 0);

    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h) << "a movable handle is not the block's address";
    for (int i = 0; i < 1064; ++i) {
        ASSERT_EQ(p[i], 0) << i;
    }
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalLockCount(h), 2);
    EXPECT_EQ(GlobalUnlock(h), TRUE);  // still locked once
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    // FALSE from GlobalUnlock can mean either a failure or a count that has just reached zero;
    // ERROR_SUCCESS tells that this was the step from 1 to 0.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(GlobalLockCount(h), 0);
    EXPECT_EQ(GlobalUnlock(h), FALSE) << "an unlocked block cannot be unlocked again";
    EXPECT_EQ(GlobalLockCount(h), 0);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLockCount(h), -1);
}

TEST(GlobalMemory, FreeingUnknownHandleFailsAndLiveCountBalances) {
    const int before = platform::win32::LiveGlobalBlocks();
    HGLOBAL a = GlobalAlloc(GHND, 16);
    HGLOBAL b = GlobalAlloc(GMEM_FIXED, 16);
    EXPECT_EQ(platform::win32::LiveGlobalBlocks(), before + 2);
    EXPECT_EQ(GlobalLock(b), b) << "a fixed block's handle is its address";
    GlobalFree(a);
    GlobalFree(b);
    EXPECT_EQ(platform::win32::LiveGlobalBlocks(), before);
    int dummy = 0;
    // GlobalFree returns null on success and the handle itself on failure, so getting the address
    // back means the call was refused.
    EXPECT_EQ(GlobalFree(&dummy), &dummy);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GlobalMemory, PlannedFaultsFailAllocAndLock) {
    platform::fault::Plan("GlobalAlloc", 0, 1);
    EXPECT_EQ(GlobalAlloc(GHND, 8), nullptr);
    // The planned fault is used up by one call, so the same allocation now succeeds.
    HGLOBAL h = GlobalAlloc(GHND, 8);
    ASSERT_NE(h, nullptr);
    platform::fault::Plan("GlobalLock", 0, 1);
    EXPECT_EQ(GlobalLock(h), nullptr);
    // A failed lock must not be counted, since the caller owes no unlock for it.
    EXPECT_EQ(GlobalLockCount(h), 0);
    GlobalFree(h);
    platform::fault::Reset();
}

TEST(LocalMemory, ZeroInitAndFree) {
    auto* p = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, 40));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(p[i], 0);
    }
    EXPECT_EQ(LocalFree(p), nullptr);
}

}  // namespace
