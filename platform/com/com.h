// The component object model: GUIDs, IUnknown with real reference counts, a class
// registry for CoCreateInstance, and live-object counts that tests can read.
#pragma once

#include <atomic>
#include <initializer_list>
#include <string_view>

#include "win32/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

bool operator==(const GUID& a, const GUID& b);

extern const IID IID_IUnknown;
extern const GUID GUID_NULL;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);

HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* out);

namespace platform::com {

// Makes a new object of a registered class and queries it for `riid`.
using Factory = HRESULT (*)(LPUNKNOWN outer, REFIID riid, void** out);
void RegisterClass(REFCLSID clsid, Factory factory);

// How many times CoInitialize has been balanced by CoUninitialize on this thread so far;
// positive while COM is initialised.
int InitializeDepth();

// Objects alive now: all, or those of one family ("ddraw", "dsound", "amstream", ...).
int LiveObjects();
int LiveObjects(std::string_view family);

// The answer of QueryInterface for one of an object's interfaces: IUnknown and each of
// `iids` give `self`, with a reference added; anything else gives E_NOINTERFACE and null.
template <class Interface>
HRESULT QueryInterfaceAs(Interface* self, REFIID riid, void** out,
                         std::initializer_list<IID> iids) {
    if (out == nullptr) {
        return E_POINTER;
    }
    bool known = riid == IID_IUnknown;
    for (const IID& iid : iids) {
        known = known || riid == iid;
    }
    if (!known) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = self;
    self->AddRef();
    return S_OK;
}

// Base of every platform object: holds the reference count and the live-object entry.
// A class implements QueryInterface (QueryInterfaceAs answers it for most) and adds
// KEL_COM_REFCOUNT() for AddRef and Release.
class RefCounted {
  public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

  protected:
    explicit RefCounted(const char* family);
    virtual ~RefCounted();
    ULONG AddRefImpl();
    ULONG ReleaseImpl();  // deletes the object when the count reaches zero

  private:
    std::atomic<ULONG> refs_{1};
    const char* family_;
};

}  // namespace platform::com

#define KEL_COM_REFCOUNT()     \
    ULONG AddRef() override {  \
        return AddRefImpl();   \
    }                          \
    ULONG Release() override { \
        return ReleaseImpl();  \
    }
