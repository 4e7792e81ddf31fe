// Inside DirectDraw, not part of the platform's outward face.
// DirectDraw clippers: bound to a window. Blits are always clipped to the destination
// surface's bounds; the window binding is kept for GetHWnd.
#pragma once

#include "com/com.h"
#include "ddraw/ddraw.h"

namespace platform::ddraw {

class Clipper final : public IDirectDrawClipper, public com::RefCounted {
  public:
    Clipper() : RefCounted("ddraw") {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    KEL_COM_REFCOUNT()

    HRESULT GetHWnd(HWND* hwnd) override;
    HRESULT SetHWnd(DWORD flags, HWND hwnd) override;

  private:
    HWND hwnd_ = nullptr;
};

}  // namespace platform::ddraw
