#include "ddraw/clipper.h"

namespace platform::ddraw {

HRESULT Clipper::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IDirectDrawClipper) {
        *object = static_cast<IDirectDrawClipper*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT Clipper::GetHWnd(HWND* hwnd) {
    if (hwnd == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *hwnd = hwnd_;
    return DD_OK;
}

HRESULT Clipper::SetHWnd(DWORD, HWND hwnd) {
    hwnd_ = hwnd;
    return DD_OK;
}

}  // namespace platform::ddraw
