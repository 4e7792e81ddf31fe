/*
 * Tests a small COM runtime: reference counts, interface queries, creation by class id, and the
 * guard that turns exceptions into results. TestThing is a minimal object with one interface, and
 * MakeTestThing is the factory that a test registers so that CoCreateInstance can reach it.
 * Objects are counted under the name "test", which lets a test compare the live count before and
 * after.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <system_error>

#include "com/com.h"
#include "com/guard.h"

namespace {

const IID IID_ITestThing = {0x1234, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID CLSID_TestThing = {0x5678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};

struct ITestThing : IUnknown {
    virtual int Value() = 0;
};

class TestThing final : public ITestThing, public platform::com::RefCounted {
  public:
    TestThing() : RefCounted("test") {}
    HRESULT QueryInterface(REFIID riid, void** out) override {
        return platform::com::QueryInterfaceAs<ITestThing>(this, riid, out, {IID_ITestThing});
    }
    KEL_COM_REFCOUNT()
    int Value() override { return 42; }
};

HRESULT MakeTestThing(LPUNKNOWN outer, REFIID riid, void** out) {
    if (outer) {
        return CLASS_E_NOAGGREGATION;
    }
    // The new object starts with one reference and a successful query adds the caller's. Releasing
    // the first leaves the caller as sole owner, or destroys the object when the query was
    // refused.
    auto* t = new TestThing;
    const HRESULT hr = t->QueryInterface(riid, out);
    t->Release();
    return hr;
}

TEST(Com, ReferenceCountsDecideLifetime) {
    const int before = platform::com::LiveObjects("test");
    auto* t = new TestThing;
    EXPECT_EQ(platform::com::LiveObjects("test"), before + 1);
    EXPECT_EQ(t->AddRef(), 2u);
    EXPECT_EQ(t->Release(), 1u);
    void* other = nullptr;
    // An id the object does not know must give null as well as the error.
    EXPECT_EQ(t->QueryInterface(GUID_NULL, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(platform::com::LiveObjects("test"), before);
}

TEST(Com, QueryInterfaceAnswersIUnknownAndItsOwnInterfaceOnly) {
    auto* t = new TestThing;
    void* out = nullptr;
    EXPECT_EQ(t->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<ITestThing*>(t));
    EXPECT_EQ(t->QueryInterface(IID_ITestThing, &out), S_OK);
    EXPECT_EQ(out, static_cast<ITestThing*>(t));
    EXPECT_EQ(t->Release(), 2u) << "each answer added a reference";

    // Set to a non-null value again so that the null below proves the refusal wrote it.
    out = t;
    EXPECT_EQ(t->QueryInterface(CLSID_TestThing, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(t->QueryInterface(IID_ITestThing, nullptr), E_POINTER);
    EXPECT_EQ(t->Release(), 1u) << "no reference for a refused answer";
    EXPECT_EQ(t->Release(), 0u);
}

TEST(Com, CreateInstanceNeedsInitialisationAndARegisteredClass) {
    platform::com::RegisterClass(CLSID_TestThing, &MakeTestThing);
    // Non-null for the same reason: creation before initialisation has to clear it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_ITestThing, &out),
        CO_E_NOTINITIALIZED);
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE means already initialised, yet the call still counts, so two CoUninitialize calls
    // are needed to bring the depth back to 0.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoCreateInstance(GUID_NULL, nullptr, CLSCTX_INPROC_SERVER, IID_ITestThing, &out),
              REGDB_E_CLASSNOTREG);
    ASSERT_EQ(
        CoCreateInstance(CLSID_TestThing, nullptr, CLSCTX_INPROC_SERVER, IID_ITestThing, &out),
        S_OK);
    auto* thing = static_cast<ITestThing*>(out);
    EXPECT_EQ(thing->Value(), 42);
    // Zero shows that the factory kept no reference of its own.
    EXPECT_EQ(thing->Release(), 0u);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(platform::com::InitializeDepth(), 0);
}

}  // namespace

namespace {

TEST(ComGuard, AnExceptionBecomesOutOfMemoryAndAResultPassesThrough) {
    using platform::com::Guarded;
    // S_FALSE is used because a guard that flattened success codes to S_OK would go unnoticed with
    // S_OK.
    EXPECT_EQ(Guarded([] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(Guarded([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    // Exceptions other than bad_alloc are mapped too: an oversized container request here, and
    // below the error a thread that cannot be started throws.
    EXPECT_EQ(Guarded([]() -> HRESULT { throw std::length_error("vector"); }), E_OUTOFMEMORY);
    EXPECT_EQ(Guarded([]() -> HRESULT {
                  throw std::system_error(
                      std::make_error_code(std::errc::resource_unavailable_try_again));
              }),
              E_OUTOFMEMORY);
}

}  // namespace
