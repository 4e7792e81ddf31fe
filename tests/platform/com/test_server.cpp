// An in-process server for the module loader's test: one class, registered as the module
// is loaded, whose objects answer 7.
#include "com/com.h"

namespace {

class ModuleThing final : public IUnknown, public platform::com::RefCounted {
  public:
    ModuleThing() : RefCounted("test module") {}
    HRESULT QueryInterface(REFIID riid, void** out) override {
        return platform::com::QueryInterfaceAs<IUnknown>(this, riid, out, {});
    }
    KEL_COM_REFCOUNT()
};

HRESULT Make(LPUNKNOWN, REFIID riid, void** out) {
    auto* thing = new ModuleThing;
    const HRESULT hr = thing->QueryInterface(riid, out);
    thing->Release();
    return hr;
}

struct Registrar {
    Registrar() {
        platform::com::RegisterClass({0x7E57, 0x5E, 0x4F, {1, 2, 3, 4, 5, 6, 7, 8}}, &Make);
    }
};

const Registrar g_registrar;

}  // namespace
