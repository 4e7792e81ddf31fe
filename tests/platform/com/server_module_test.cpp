// Classes that come from in-process server modules: there once their module's load is
// over, and a module that cannot be loaded costs a program that keeps asking a pause.
#include "com/server_module.h"

#include "com/com.h"
#include "support/headless_test.h"

namespace kel::test {
namespace {

const CLSID CLSID_ModuleThing = {0x7E57, 0x5E, 0x4F, {1, 2, 3, 4, 5, 6, 7, 8}};

class ServerModule : public HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        CoInitialize(nullptr);
    }
    void TearDown() override {
        CoUninitialize();
        HeadlessTest::TearDown();
    }
    HRESULT Create(IUnknown** out) {
        return CoCreateInstance(CLSID_ModuleThing, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(out));
    }
};

TEST_F(ServerModule, AClassIsThereOnceItsModulesLoadIsOver) {
    IUnknown* thing = nullptr;
    ASSERT_EQ(Create(&thing), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(platform::com::WaitForServerModules()) << "no load was under way";
    const std::uint64_t before = Host().NowMicros();
    platform::com::LoadServerModule(KEL_TEST_SERVER);
    // Asked for at once, while the module may still be loading.
    ASSERT_EQ(Create(&thing), S_OK);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(platform::com::LiveObjects("test module"), 1);
    thing->Release();
    EXPECT_EQ(platform::com::LiveObjects("test module"), 0);
    EXPECT_FALSE(platform::com::AServerModuleFailed());
    EXPECT_EQ(Host().NowMicros(), before) << "a class that came costs no pause";
}

TEST_F(ServerModule, AModuleThatCannotBeLoadedLeavesItsClassesOutAndEachAskingPauses) {
    platform::com::LoadServerModule(std::string(KEL_TEST_SERVER) + ".missing");
    IUnknown* thing = nullptr;
    for (int ask = 0; ask < 3; ++ask) {
        const std::uint64_t before = Host().NowMicros();
        EXPECT_EQ(Create(&thing), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(thing, nullptr);
        EXPECT_GE(Host().NowMicros() - before, 100'000u) << "ask " << ask;
    }
    EXPECT_TRUE(platform::com::AServerModuleFailed());
}

}  // namespace
}  // namespace kel::test
