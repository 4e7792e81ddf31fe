// Message boxes: the host shows them and the call returns once the user has closed one.
#include <string>

#include "host/host.h"
#include "win32/window.h"

int MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT /*type*/) {
    // Without a caption of the caller's, the platform's own is "Error".
    platform::host::Current().ShowMessageBox(caption ? caption : "Error", text ? text : "");
    return IDOK;
}

// There is no input-method editor, so switching it off always succeeds.
BOOL WINNLSEnableIME(HWND /*hwnd*/, BOOL /*enable*/) {
    return TRUE;
}
