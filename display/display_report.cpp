/*
 * Turns DirectDraw failure codes into their names and shows them in a message box.
 * DisplayReportFailure looks the code up for one subset of names and hands the result to
 * DisplayReportError, which shows it in windowed mode only. A code without a name in that subset
 * is dropped silently.
 */
#include "display/display.h"

namespace {

constexpr int R = DISPLAY_NAMES_RESTORE;
constexpr int B = DISPLAY_NAMES_BACKGROUND;

// nSubsets is a bit mask, so one row can serve both subsets; DDERR_SURFACELOST, marked R alone,
// yields null when asked for with B.
struct FailureName {
    DWORD dwCode;
    LPCSTR pszName;
    int nSubsets;
};

const FailureName kFailureNames[] = {
    {0x80004001, "DDERR_UNSUPPORTED", R},
    {0x80004005, "DDERR_GENERIC", R},
    {0x8007000E, "DDERR_OUTOFMEMORY", B},
    {0x80070057, "DDERR_INVALIDPARAMS", R | B},
    {0x8876005F, "DDERR_INCOMPATIBLEPRIMARY", B},
    {0x88760064, "DDERR_INVALIDCAPS", B},
    {0x88760082, "DDERR_INVALIDOBJECT", R | B},
    {0x88760091, "DDERR_INVALIDPIXELFORMAT", B},
    {0x887600B4, "DDERR_NOALPHAHW", B},
    {0x887600D4, "DDERR_NOCOOPERATIVELEVELSET", B},
    {0x887600E1, "DDERR_NOEXCLUSIVEMODE", B},
    {0x887600E6, "DDERR_NOFLIPHW", B},
    {0x88760104, "DDERR_NOOVERLAYHW", B},
    {0x88760154, "DDERR_NOZBUFFERHW", B},
    {0x8876017C, "DDERR_OUTOFVIDEOMEMORY", B},
    {0x887601C2, "DDERR_SURFACELOST", R},
    {0x8876021C, "DDERR_WASSTILLDRAWING", R},
    {0x88760233, "DDERR_NODIRECTDRAWHW", B},
    {0x88760234, "DDERR_PRIMARYSURFACEALREADYEXISTS", B},
    {0x88760235, "DDERR_NOEMULATION", B},
    {0x8876024E, "DDERR_UNSUPPORTEDMODE", B},
    {0x8876024F, "DDERR_NOMIPMAPHW", B},
    {0x88760250, "DDERR_INVALIDSURFACETYPE", R},
    {0x8876026C, "DDERR_DCALREADYCREATED", R},
};

}  // namespace

void DisplayReportError(CString text) {
    if (g_bFullScreen == 0) {
        AfxMessageBox(text, MB_OK, 0);
    }
}

LPCSTR DisplayFailureName(HRESULT code, int subset) {
    for (const FailureName& entry : kFailureNames) {
        // HRESULT is signed and these codes have the top bit set, so both sides are compared as
        // DWORD.
        if (entry.dwCode == static_cast<DWORD>(code)) {
            // Each code occurs once in the table, so a match outside the subset ends the search.
            return (entry.nSubsets & subset) ? entry.pszName : nullptr;
        }
    }
    return nullptr;
}

void DisplayReportFailure(HRESULT code, int subset) {
    LPCSTR pszName = DisplayFailureName(code, subset);
    if (pszName != nullptr) {
        DisplayReportError(CString(pszName));
    }
}
