#include "support/headless_test.h"

#include "fault/fault.h"
#include "win32/message.h"
#include "win32/window.h"

namespace kel::test {
namespace {
// Windows left by a test (and the quit or input their end leaves queued) go before the
// machine does.
void ClearWindowSystem() {
    platform::win32::ResetWindows();
    platform::win32::ResetMessageQueue();
}
}  // namespace

void HeadlessTest::SetUp() {
    Machine({});
    ClearWindowSystem();
}

void HeadlessTest::TearDown() {
    ClearWindowSystem();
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
