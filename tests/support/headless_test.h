// A test fixture on a fresh headless machine: a new host, no fault planned, an empty
// message queue, and no window left from an earlier test.
#pragma once

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"

namespace kel::test {

class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Replaces the machine with one of the given configuration.
    platform::host::HeadlessHost& Machine(platform::host::MachineConfig config);
    platform::host::HeadlessHost& Host() { return *host_; }

  private:
    platform::host::HeadlessHost* host_ = nullptr;
};

}  // namespace kel::test
