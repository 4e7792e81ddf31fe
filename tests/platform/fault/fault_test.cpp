/*
 * Exercises the fault plan, through which tests make named operations fail or wait. Take asks
 * whether the current call should fail and with which code, while Pass blocks as long as its
 * operation is held. Plans, holds and call counts are shared by the whole process, so each test
 * starts and ends with Reset or uses it to let its threads go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fault/fault.h"

namespace {

TEST(FaultPlan, FailsTheNextCallsThenSucceeds) {
    platform::fault::Reset();
    EXPECT_FALSE(platform::fault::Take("Op"));
    platform::fault::Plan("Op", -5, 2);
    EXPECT_EQ(platform::fault::Take("Op"), -5);
    EXPECT_EQ(platform::fault::Take("Op"), -5);
    EXPECT_FALSE(platform::fault::Take("Op"));
    EXPECT_FALSE(platform::fault::Take("Other"));
    // Successful calls count too: one before the plan, two that failed and one after. The call to
    // Other is kept apart.
    EXPECT_EQ(platform::fault::Calls("Op"), 4);
    platform::fault::Reset();
    EXPECT_EQ(platform::fault::Calls("Op"), 0);
}

TEST(FaultPlan, PlanAfterSkipsSuccessfulCallsFirst) {
    platform::fault::Reset();
    // Skips two calls, then fails one with code 7.
    platform::fault::PlanAfter("Op", 2, 7, 1);
    EXPECT_FALSE(platform::fault::Take("Op"));
    EXPECT_FALSE(platform::fault::Take("Op"));
    EXPECT_EQ(platform::fault::Take("Op"), 7);
    EXPECT_FALSE(platform::fault::Take("Op"));
    platform::fault::Reset();
}

// Waits, without a clock, until `n` calls are held in `operation`.
void WaitUntilHeld(const char* operation, int n) {
    // Compares for equality, so it would spin forever if more than `n` calls were held.
    while (platform::fault::Held(operation) != n) {
        std::this_thread::yield();
    }
}

TEST(FaultPlan, AHeldOperationWaitsUntilLetGoAfterTheCallsItSkips) {
    platform::fault::Reset();
    platform::fault::Hold("Read", 1);
    platform::fault::Pass("Read");  // the skipped call goes through
    std::atomic<bool> through{false};
    std::thread reader([&] {
        platform::fault::Pass("Read");
        through = true;
    });
    WaitUntilHeld("Read", 1);
    platform::fault::Pass("Other");  // other operations are not held
    // The reader is known to be inside Pass by now, so the flag cannot have been set yet.
    EXPECT_FALSE(through);
    // Has to come before the join, which would otherwise wait forever for the held thread.
    platform::fault::Unhold("Read");
    reader.join();
    EXPECT_TRUE(through);
    EXPECT_EQ(platform::fault::Held("Read"), 0);
    EXPECT_EQ(platform::fault::Calls("Read"), 2);
    platform::fault::Pass("Read");  // no longer held
    platform::fault::Reset();
}

TEST(FaultPlan, ResetLetsEveryHeldCallGo) {
    platform::fault::Reset();
    platform::fault::Hold("Read");
    std::thread first([] { platform::fault::Pass("Read"); });
    std::thread second([] { platform::fault::Pass("Read"); });
    WaitUntilHeld("Read", 2);
    // Lets both threads go at once and must precede the joins.
    platform::fault::Reset();
    first.join();
    second.join();
    EXPECT_EQ(platform::fault::Held("Read"), 0);
}

}  // namespace
