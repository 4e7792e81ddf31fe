/*
 * Implements the clipper as a holder of one window handle: SetHWnd stores it, ignoring the flags,
 * and GetHWnd returns it, null until set.
 */
#include "ddraw/clipper.h"

namespace platform::ddraw {

HRESULT Clipper::QueryInterface(REFIID riid, void** object) {
    return com::QueryInterfaceAs<IDirectDrawClipper>(this, riid, object, {IID_IDirectDrawClipper});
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
