/*
 * Checks that planned faults hit the right calls of a named operation, in order, and then stop;
 * the plans are global, so Reset frames each test.
 */
#include <gtest/gtest.h>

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
    // All four calls to Op count, failed or not, while Other has its own count.
    EXPECT_EQ(platform::fault::Calls("Op"), 4);
    platform::fault::Reset();
    EXPECT_EQ(platform::fault::Calls("Op"), 0);
}

TEST(FaultPlan, PlanAfterSkipsSuccessfulCallsFirst) {
    platform::fault::Reset();
    platform::fault::PlanAfter("Op", 2, 7, 1);
    EXPECT_FALSE(platform::fault::Take("Op"));
    EXPECT_FALSE(platform::fault::Take("Op"));
    // Two calls are skipped, so the third fails.
    EXPECT_EQ(platform::fault::Take("Op"), 7);
    EXPECT_FALSE(platform::fault::Take("Op"));
    platform::fault::Reset();
}

}  // namespace
