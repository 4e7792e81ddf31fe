#include "support/headless_test.h"

#include "fault/fault.h"

namespace kel::test {

void HeadlessTest::SetUp() {
    Machine({});
}

void HeadlessTest::TearDown() {
    platform::fault::Reset();
    platform::host::Install(nullptr);
    host_ = nullptr;
}

platform::host::HeadlessHost& HeadlessTest::Machine(platform::host::MachineConfig config) {
    platform::fault::Reset();
    auto host = std::make_unique<platform::host::HeadlessHost>(std::move(config));
    host_ = host.get();
    platform::host::Install(std::move(host));
    return *host_;
}

}  // namespace kel::test
