/*
 * Tests named mutexes, critical sections and the clock calls on the simulated host. A mutex name
 * is backed by an instance lock of the host, so the tests look at both sides: the last error after
 * CreateMutexA, and whether TryLockInstance can still get the name. Counts of handles and sections
 * are compared with a value read at the start of the test.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "fault/fault.h"
#include "support/headless_test.h"
#include "win32/windows.h"

namespace {

using platform::win32::OpenKernelHandles;

class KernelObjects : public kel::test::HeadlessTest {};

TEST_F(KernelObjects, SecondOpenOfANameReportsItExistsUntilTheLastHandleCloses) {
    const int before = OpenKernelHandles();
    HANDLE first = CreateMutexA(nullptr, FALSE, "kel_Demo");
    ASSERT_NE(first, nullptr);
    // CreateMutexA sets the last error on success too, and that is the only sign of whether the
    // name was new. It has to be read before another call can overwrite it.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    HANDLE second = CreateMutexA(nullptr, FALSE, "kel_Demo");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(OpenKernelHandles(), before + 2);
    EXPECT_EQ(Host().TryLockInstance("kel_Demo"), nullptr) << "the host lock is held";

    EXPECT_TRUE(CloseHandle(second));
    HANDLE third = CreateMutexA(nullptr, FALSE, "kel_Demo");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "the first handle is still open";
    EXPECT_TRUE(CloseHandle(third));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_EQ(OpenKernelHandles(), before);

    // The result is not kept, because the CreateMutexA that follows must find the name free again.
    EXPECT_NE(Host().TryLockInstance("kel_Demo"), nullptr) << "released with the last handle";
    HANDLE again = CreateMutexA(nullptr, FALSE, "kel_Demo");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);

    EXPECT_FALSE(CloseHandle(again));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(KernelObjects, NameHeldByAnotherProcessStillGivesAHandle) {
    platform::host::MachineConfig config;
    config.instanceLocksHeldElsewhere = {"kel_Demo"};
    // The machine with the held name has to be in place before the mutex is created.
    Machine(config);
    HANDLE h = CreateMutexA(nullptr, FALSE, "kel_Demo");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE other = CreateMutexA(nullptr, FALSE, "other");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(other);
    CloseHandle(h);
}

TEST_F(KernelObjects, PlannedFaultMakesCreateMutexFail) {
    const int before = OpenKernelHandles();
    // The second argument is the error that the failing call leaves behind. Without a count the
    // plan covers a single call, as the retry below succeeds.
    platform::fault::Plan("CreateMutexA", ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "kel_Demo"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OpenKernelHandles(), before);
    HANDLE h = CreateMutexA(nullptr, FALSE, "kel_Demo");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the failed call took nothing";
    CloseHandle(h);
}

TEST_F(KernelObjects, CriticalSectionsAreRecursiveAndCounted) {
    const int before = platform::win32::LiveCriticalSections();
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EXPECT_EQ(platform::win32::LiveCriticalSections(), before + 1);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // Starts as true, so the false expected below can only have come from try_lock.
    bool entered = true;
    // The attempt needs a second thread, since a recursive mutex would let its owner in again.
    std::thread other([&] {
        // Another thread cannot get in while this one holds it.
        entered = static_cast<std::recursive_mutex*>(cs.impl)->try_lock();
    });
    other.join();
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
    // A repeated delete must not be counted: the number goes from before + 1 to before and stays
    // there.
    DeleteCriticalSection(&cs);
    EXPECT_EQ(platform::win32::LiveCriticalSections(), before);
}

TEST_F(KernelObjects, SleepAndTickCountRunOnTheHostClock) {
    const DWORD start = GetTickCount();
    Sleep(1500);
    // Exact equality holds because the time is simulated: 1500 ms move the clock by 1'500'000
    // microseconds, and it starts from 0 on a fresh machine.
    EXPECT_EQ(GetTickCount() - start, 1500u);
    EXPECT_EQ(Host().NowMicros(), 1'500'000u);
}

}  // namespace
