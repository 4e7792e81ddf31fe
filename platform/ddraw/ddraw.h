// DirectDraw: display modes, cooperative level, software surfaces in memory (8, 16 in 5-6-5
// or 5-5-5, 24 and 32 bits per pixel), blits with stretching and colour keys, locks, device
// contexts, palettes, clippers, flipping chains and lost surfaces. Whatever reaches the
// primary surface is presented through the host.
//
// Structures keep their published field order. Their sizes are those of this build: a
// DDSURFACEDESC holds a pointer, so it is 108 bytes on 32-bit machines and larger here;
// dwSize may be given either as 108 or as sizeof(DDSURFACEDESC).
#pragma once

#include "com/com.h"
#include "win32/types.h"

// Result codes.
constexpr HRESULT MAKE_DDHRESULT(DWORD code) {
    // The code fills the low 16 bits under a fixed upper half whose top bit marks failure: 5 gives
    // 0x88760005. A code above 0xFFFF would spill into that upper half.
    return static_cast<HRESULT>(0x88760000u | code);
}

// DD_FALSE is a success code too, so a test for failure does not separate it from DD_OK; compare
// with DD_OK where the difference matters.
constexpr HRESULT DD_OK = S_OK;
constexpr HRESULT DD_FALSE = S_FALSE;
constexpr HRESULT DDERR_ALREADYINITIALIZED = MAKE_DDHRESULT(5);
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MAKE_DDHRESULT(10);
constexpr HRESULT DDERR_CANNOTDETACHSURFACE = MAKE_DDHRESULT(20);
constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = MAKE_DDHRESULT(40);
constexpr HRESULT DDERR_EXCEPTION = MAKE_DDHRESULT(55);
// An alias of the general COM code, not a 0x8876 value. A switch that lists both names has a
// duplicate case and does not compile.
constexpr HRESULT DDERR_GENERIC = E_FAIL;
// The arguments are decimal, while results are usually read in hexadecimal: 90 becomes 0x8876005A.
constexpr HRESULT DDERR_HEIGHTALIGN = MAKE_DDHRESULT(90);
constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = MAKE_DDHRESULT(95);
constexpr HRESULT DDERR_INVALIDCAPS = MAKE_DDHRESULT(100);
constexpr HRESULT DDERR_INVALIDCLIPLIST = MAKE_DDHRESULT(110);
constexpr HRESULT DDERR_INVALIDMODE = MAKE_DDHRESULT(120);
constexpr HRESULT DDERR_INVALIDOBJECT = MAKE_DDHRESULT(130);
// Another alias outside the 0x8876 range, so a check of the upper half alone does not recognise
// each DDERR code.
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
constexpr HRESULT DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
constexpr HRESULT DDERR_LOCKEDSURFACES = MAKE_DDHRESULT(160);
constexpr HRESULT DDERR_NO3D = MAKE_DDHRESULT(170);
constexpr HRESULT DDERR_NOALPHAHW = MAKE_DDHRESULT(180);
constexpr HRESULT DDERR_NOCLIPLIST = MAKE_DDHRESULT(205);
constexpr HRESULT DDERR_NOCOLORCONVHW = MAKE_DDHRESULT(210);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MAKE_DDHRESULT(212);
constexpr HRESULT DDERR_NOCOLORKEY = MAKE_DDHRESULT(215);
constexpr HRESULT DDERR_NOCOLORKEYHW = MAKE_DDHRESULT(220);
constexpr HRESULT DDERR_NODIRECTDRAWSUPPORT = MAKE_DDHRESULT(222);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MAKE_DDHRESULT(225);
constexpr HRESULT DDERR_NOFLIPHW = MAKE_DDHRESULT(230);
constexpr HRESULT DDERR_NOGDI = MAKE_DDHRESULT(240);
constexpr HRESULT DDERR_NOMIRRORHW = MAKE_DDHRESULT(250);
constexpr HRESULT DDERR_NOTFOUND = MAKE_DDHRESULT(255);
constexpr HRESULT DDERR_NOOVERLAYHW = MAKE_DDHRESULT(260);
constexpr HRESULT DDERR_NORASTEROPHW = MAKE_DDHRESULT(280);
constexpr HRESULT DDERR_NOROTATIONHW = MAKE_DDHRESULT(290);
constexpr HRESULT DDERR_NOSTRETCHHW = MAKE_DDHRESULT(310);
constexpr HRESULT DDERR_NOT8BITCOLOR = MAKE_DDHRESULT(320);
constexpr HRESULT DDERR_NOTEXTUREHW = MAKE_DDHRESULT(330);
constexpr HRESULT DDERR_NOVSYNCHW = MAKE_DDHRESULT(335);
constexpr HRESULT DDERR_NOZBUFFERHW = MAKE_DDHRESULT(340);
constexpr HRESULT DDERR_NOZOVERLAYHW = MAKE_DDHRESULT(350);
constexpr HRESULT DDERR_OUTOFCAPS = MAKE_DDHRESULT(360);
// Equal to what com::Guarded returns when a body throws, so a failed allocation comes out as a
// DirectDraw code without translation. Running out of video memory has its own value below.
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MAKE_DDHRESULT(380);
constexpr HRESULT DDERR_PALETTEBUSY = MAKE_DDHRESULT(387);
constexpr HRESULT DDERR_COLORKEYNOTSET = MAKE_DDHRESULT(400);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MAKE_DDHRESULT(410);
constexpr HRESULT DDERR_SURFACEALREADYDEPENDENT = MAKE_DDHRESULT(420);
constexpr HRESULT DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
constexpr HRESULT DDERR_CANTLOCKSURFACE = MAKE_DDHRESULT(435);
constexpr HRESULT DDERR_SURFACEISOBSCURED = MAKE_DDHRESULT(440);
// Code 450 is more than a byte holds: the result is 0x887601C2. Code that extracts the number has
// to mask with 0xFFFF, not 0xFF.
constexpr HRESULT DDERR_SURFACELOST = MAKE_DDHRESULT(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = MAKE_DDHRESULT(460);
constexpr HRESULT DDERR_TOOBIGHEIGHT = MAKE_DDHRESULT(470);
constexpr HRESULT DDERR_TOOBIGSIZE = MAKE_DDHRESULT(480);
constexpr HRESULT DDERR_TOOBIGWIDTH = MAKE_DDHRESULT(490);
// The same value as E_NOTIMPL; the format and mask variants that follow are separate codes, so a
// caller can tell them from a method that is not implemented.
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = MAKE_DDHRESULT(510);
constexpr HRESULT DDERR_UNSUPPORTEDMASK = MAKE_DDHRESULT(520);
constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MAKE_DDHRESULT(537);
constexpr HRESULT DDERR_WASSTILLDRAWING = MAKE_DDHRESULT(540);
constexpr HRESULT DDERR_XALIGN = MAKE_DDHRESULT(560);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MAKE_DDHRESULT(561);
constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = MAKE_DDHRESULT(562);
constexpr HRESULT DDERR_NODIRECTDRAWHW = MAKE_DDHRESULT(563);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MAKE_DDHRESULT(564);
constexpr HRESULT DDERR_NOEMULATION = MAKE_DDHRESULT(565);
constexpr HRESULT DDERR_REGIONTOOSMALL = MAKE_DDHRESULT(566);
constexpr HRESULT DDERR_CLIPPERISUSINGHWND = MAKE_DDHRESULT(567);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = MAKE_DDHRESULT(568);
constexpr HRESULT DDERR_NOHWND = MAKE_DDHRESULT(569);
constexpr HRESULT DDERR_HWNDSUBCLASSED = MAKE_DDHRESULT(570);
constexpr HRESULT DDERR_HWNDALREADYSET = MAKE_DDHRESULT(571);
constexpr HRESULT DDERR_NOPALETTEATTACHED = MAKE_DDHRESULT(572);
constexpr HRESULT DDERR_NOPALETTEHW = MAKE_DDHRESULT(573);
constexpr HRESULT DDERR_BLTFASTCANTCLIP = MAKE_DDHRESULT(574);
constexpr HRESULT DDERR_NOBLTHW = MAKE_DDHRESULT(575);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MAKE_DDHRESULT(581);
constexpr HRESULT DDERR_NOTFLIPPABLE = MAKE_DDHRESULT(582);
constexpr HRESULT DDERR_CANTDUPLICATE = MAKE_DDHRESULT(583);
constexpr HRESULT DDERR_NOTLOCKED = MAKE_DDHRESULT(584);
constexpr HRESULT DDERR_CANTCREATEDC = MAKE_DDHRESULT(585);
constexpr HRESULT DDERR_NODC = MAKE_DDHRESULT(586);
constexpr HRESULT DDERR_WRONGMODE = MAKE_DDHRESULT(587);
constexpr HRESULT DDERR_IMPLICITLYCREATED = MAKE_DDHRESULT(588);
constexpr HRESULT DDERR_NOTPALETTIZED = MAKE_DDHRESULT(589);
constexpr HRESULT DDERR_UNSUPPORTEDMODE = MAKE_DDHRESULT(590);
constexpr HRESULT DDERR_NOMIPMAPHW = MAKE_DDHRESULT(591);
constexpr HRESULT DDERR_INVALIDSURFACETYPE = MAKE_DDHRESULT(592);
constexpr HRESULT DDERR_NOFOCUSWINDOW = MAKE_DDHRESULT(602);
constexpr HRESULT DDERR_DCALREADYCREATED = MAKE_DDHRESULT(620);
// CoCreateInstance gives this same value on a thread without CoInitialize, so the code alone does
// not say whether COM or a DirectDraw object was uninitialised.
constexpr HRESULT DDERR_NOTINITIALIZED = CO_E_NOTINITIALIZED;

// Interface and class identifiers.
extern const IID IID_IDirectDraw;
// The numbered interfaces derive from IUnknown, not from their first versions, so a caller moves
// between them through QueryInterface rather than a cast. Identifiers are compared by value with
// operator==.
extern const IID IID_IDirectDraw2;
extern const IID IID_IDirectDrawSurface;
extern const IID IID_IDirectDrawSurface3;
extern const IID IID_IDirectDrawPalette;
extern const IID IID_IDirectDrawClipper;
// CoCreateInstance finds a class by this value only after a factory has been registered under it.
extern const CLSID CLSID_DirectDraw;

// Structures.
struct DDCOLORKEY {
    // Low and high ends of a colour range. SourceKey counts both ends as inside, so a single
    // colour is given by writing the same value twice.
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};
using LPDDCOLORKEY = DDCOLORKEY*;

// The bits are combined with OR: a flippable primary surface is PRIMARYSURFACE, FLIP and COMPLEX,
// 0x200 + 0x10 + 0x8 = 0x218.
struct DDSCAPS {
    DWORD dwCaps;
};
using LPDDSCAPS = DDSCAPS*;

// Describes how a pixel is stored. dwFlags decides which name in each union below is meaningful,
// so it has to be read before the bit counts and masks.
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union {
        DWORD dwRGBBitCount;
        DWORD dwYUVBitCount;
        DWORD dwZBufferBitDepth;
        DWORD dwAlphaBitDepth;
    };
    // For RGB formats the masks mark each channel's place in the pixel value. In 5-6-5 they are
    // 0xF800, 0x07E0 and 0x001F; in 5-5-5 they are 0x7C00, 0x03E0 and 0x001F. The bit count is 16
    // for both, so only the masks tell them apart.
    union {
        DWORD dwRBitMask;
        DWORD dwYBitMask;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwUBitMask;
    };
    union {
        DWORD dwBBitMask;
        DWORD dwVBitMask;
    };
    union {
        DWORD dwRGBAlphaBitMask;
        DWORD dwYUVAlphaBitMask;
        DWORD dwRGBZBitMask;
        DWORD dwYUVZBitMask;
    };
};
using LPDDPIXELFORMAT = DDPIXELFORMAT*;
// Three plain fields and five unions of one DWORD each make 8 * 4 = 32 bytes. The structure holds
// no pointer, so this size does not depend on the machine, and a wider union member would break
// the build here.
static_assert(sizeof(DDPIXELFORMAT) == 32);

// The 108 bytes of a 32-bit build are nine 4-byte fields (36), a pointer (4), four colour keys
// (32), the pixel format (32) and the caps (4). With 8-byte pointers, padding before lpSurface and
// at the end brings it to 120.
struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // One signed and one unsigned view of the same storage; DDSD_PITCH or DDSD_LINEARSIZE says
    // which is meant.
    union {
        LONG lPitch;
        DWORD dwLinearSize;
    };
    DWORD dwBackBufferCount;
    // Three meanings share these four bytes, so only one of DDSD_MIPMAPCOUNT, DDSD_ZBUFFERBITDEPTH
    // and DDSD_REFRESHRATE can describe them at a time. Writing a second one replaces the first.
    union {
        DWORD dwMipMapCount;
        DWORD dwZBufferBitDepth;
        DWORD dwRefreshRate;
    };
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // Where the layouts part: this field sits at offset 36 with 4-byte pointers and at 40 with
    // 8-byte ones, and the fields after it shift as well. A description in the 32-bit layout
    // therefore cannot be read through this structure past dwReserved.
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    // A nested structure with a dwSize of its own, separate from the one at the top.
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
using LPDDSURFACEDESC = DDSURFACEDESC*;
// The size that 32-bit programs write into dwSize; accepted as well as sizeof.
constexpr DWORD DDSURFACEDESC_SIZE32 = 108;

// Declared early because DDBLTFX holds pointers to surfaces before the interface is defined.
struct IDirectDrawSurface;
using LPDIRECTDRAWSURFACE = IDirectDrawSurface*;

// Extra operands for Blt, read according to its flags. The unions mix DWORDs with surface
// pointers, so the size follows the pointer width: 100 bytes with 4-byte pointers, 128 with 8-byte
// ones. Callers should take dwSize from sizeof rather than write a number.
struct DDBLTFX {
    DWORD dwSize;
    DWORD dwDDFX;
    DWORD dwROP;
    DWORD dwDDROP;
    DWORD dwRotationAngle;
    DWORD dwZBufferOpCode;
    DWORD dwZBufferLow;
    DWORD dwZBufferHigh;
    DWORD dwZBufferBaseDest;
    DWORD dwZDestConstBitDepth;
    union {
        DWORD dwZDestConst;
        LPDIRECTDRAWSURFACE lpDDSZBufferDest;
    };
    DWORD dwZSrcConstBitDepth;
    union {
        DWORD dwZSrcConst;
        LPDIRECTDRAWSURFACE lpDDSZBufferSrc;
    };
    DWORD dwAlphaEdgeBlendBitDepth;
    DWORD dwAlphaEdgeBlend;
    DWORD dwReserved;
    DWORD dwAlphaDestConstBitDepth;
    union {
        DWORD dwAlphaDestConst;
        LPDIRECTDRAWSURFACE lpDDSAlphaDest;
    };
    DWORD dwAlphaSrcConstBitDepth;
    union {
        DWORD dwAlphaSrcConst;
        LPDIRECTDRAWSURFACE lpDDSAlphaSrc;
    };
    // With 8-byte pointers, storing dwFillColor sets only half of this union. lpDDSPattern must
    // not be read after a fill value has been written, as the other half keeps whatever was there.
    union {
        DWORD dwFillColor;
        DWORD dwFillDepth;
        DWORD dwFillPixel;
        LPDIRECTDRAWSURFACE lpDDSPattern;
    };
    // Keys for this one blit, used with DDBLT_KEYDESTOVERRIDE and DDBLT_KEYSRCOVERRIDE in place of
    // those set on the surfaces.
    DDCOLORKEY ddckDestColorkey;
    DDCOLORKEY ddckSrcColorkey;
};
using LPDDBLTFX = DDBLTFX*;

using LPDDENUMMODESCALLBACK = HRESULT (*)(LPDDSURFACEDESC description, LPVOID context);
// These are not ordinary result codes: CANCEL equals S_OK and OK equals S_FALSE. A callback that
// returns DD_OK therefore ends the enumeration, and a success test cannot tell the two apart.
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;

// DDSURFACEDESC.dwFlags: which fields are valid.
constexpr DWORD DDSD_CAPS = 0x00000001;
// A flag marks its field as filled in; others are to be ignored. A request with caps, height,
// width and pixel format carries 0x1 + 0x2 + 0x4 + 0x1000 = 0x1007.
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
// Names a field inside the union shared with the mipmap count and refresh rate, so it should not
// be combined with either of their flags.
constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x00000040;
constexpr DWORD DDSD_ALPHABITDEPTH = 0x00000080;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_CKDESTOVERLAY = 0x00002000;
constexpr DWORD DDSD_CKDESTBLT = 0x00004000;
constexpr DWORD DDSD_CKSRCOVERLAY = 0x00008000;
constexpr DWORD DDSD_CKSRCBLT = 0x00010000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x00020000;
constexpr DWORD DDSD_REFRESHRATE = 0x00040000;
constexpr DWORD DDSD_LINEARSIZE = 0x00080000;
// Bit 0 is clear in this mask, so DDSD_CAPS has to be tested or added on its own.
constexpr DWORD DDSD_ALL = 0x00FFF9EE;

// DDSCAPS.dwCaps.
constexpr DWORD DDSCAPS_ALPHA = 0x00000002;
// Back and front buffers are told apart by these role bits, which is how GetAttachedSurface can be
// asked for the back buffer of a flipping chain.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_OVERLAY = 0x00000080;
constexpr DWORD DDSCAPS_PALETTE = 0x00000100;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
// Where the pixels live is given by separate bits, not by one bit being on or off; a request may
// carry neither and leave the choice open.
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr DWORD DDSCAPS_TEXTURE = 0x00001000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x00002000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr DWORD DDSCAPS_VISIBLE = 0x00008000;
constexpr DWORD DDSCAPS_WRITEONLY = 0x00010000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x00020000;
constexpr DWORD DDSCAPS_OWNDC = 0x00040000;
constexpr DWORD DDSCAPS_MIPMAP = 0x00400000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;

// DDPIXELFORMAT.dwFlags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x00000001;
// A format of alpha alone, with its depth in dwAlphaBitDepth. DDPF_ALPHAPIXELS instead marks
// colour pixels that carry alpha as well, located by dwRGBAlphaBitMask.
constexpr DWORD DDPF_ALPHA = 0x00000002;
constexpr DWORD DDPF_FOURCC = 0x00000004;
constexpr DWORD DDPF_PALETTEINDEXED4 = 0x00000008;
// Pixel values are indexes and get their colours from a palette. The bit can appear together with
// DDPF_RGB, giving 0x60, so test for it before treating a format as direct colour.
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDPF_RGB = 0x00000040;

// SetCooperativeLevel.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x00000002;
constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x00000004;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
// Exclusive mode goes together with DDSCL_FULLSCREEN, 0x10 + 0x1 = 0x11, while DDSCL_NORMAL is the
// level of an ordinary windowed program.
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDSCL_ALLOWMODEX = 0x00000040;

// EnumDisplayModes.
constexpr DWORD DDEDM_REFRESHRATES = 0x00000001;
constexpr DWORD DDEDM_STANDARDVGAMODES = 0x00000002;

// Blt.
constexpr DWORD DDBLT_ASYNC = 0x00000200;
// Takes the value from DDBLTFX.dwFillColor, so this flag needs a non-null fx; no source surface is
// involved.
constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_DDFX = 0x00000800;
constexpr DWORD DDBLT_KEYDEST = 0x00002000;
constexpr DWORD DDBLT_KEYDESTOVERRIDE = 0x00004000;
// Uses the key stored on the source surface by SetColorKey, while the override flag below takes
// ddckSrcColorkey from DDBLTFX. The destination pair works the same way.
constexpr DWORD DDBLT_KEYSRC = 0x00008000;
constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x00010000;
constexpr DWORD DDBLT_ROP = 0x00020000;
constexpr DWORD DDBLT_WAIT = 0x01000000;

// BltFast.
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
// BltFast has its own small set of bits, unrelated to the DDBLT ones. Its NOCOLORKEY is 0, so it
// cannot be detected with a bitwise AND; it is the absence of the two key bits.
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_DESTCOLORKEY = 0x00000002;
// The wait flags differ by method: 0x10 here, 0x01000000 for Blt, 0x1 for Flip and Lock. Passing
// this one to Lock would mean DDLOCK_READONLY.
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;

// Flip.
constexpr DWORD DDFLIP_WAIT = 0x00000001;

// Lock.
constexpr DWORD DDLOCK_SURFACEMEMORYPTR = 0x00000000;
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_EVENT = 0x00000002;
constexpr DWORD DDLOCK_READONLY = 0x00000010;
constexpr DWORD DDLOCK_WRITEONLY = 0x00000020;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x00000800;
// The caller overwrites all it locks: what the surface held may be given up.
constexpr DWORD DDLOCK_DISCARDCONTENTS = 0x00002000;

// Colour keys.
constexpr DWORD DDCKEY_COLORSPACE = 0x00000001;
// Selects which of a surface's keys a call means; the four choices match the four key fields of
// DDSURFACEDESC. DDCKEY_COLORSPACE is a modifier saying that the key is a range rather than one
// colour.
constexpr DWORD DDCKEY_DESTBLT = 0x00000002;
constexpr DWORD DDCKEY_DESTOVERLAY = 0x00000004;
constexpr DWORD DDCKEY_SRCBLT = 0x00000008;
constexpr DWORD DDCKEY_SRCOVERLAY = 0x00000010;

// Palettes.
constexpr DWORD DDPCAPS_4BIT = 0x00000001;
constexpr DWORD DDPCAPS_8BITENTRIES = 0x00000002;
// States the index size, giving up to 256 entries. With DDPCAPS_ALLOW256, which lets a program
// define the entries at both ends too, the flags are 0x4 + 0x40 = 0x44.
constexpr DWORD DDPCAPS_8BIT = 0x00000004;
constexpr DWORD DDPCAPS_INITIALIZE = 0x00000008;
constexpr DWORD DDPCAPS_PRIMARYSURFACE = 0x00000010;
constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;

// WaitForVerticalBlank.
constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x00000001;
constexpr DWORD DDWAITVB_BLOCKEND = 0x00000004;

// Interfaces.
struct IDirectDraw;
// The pointer aliases and the interfaces below refer to one another, so the names have to exist
// before the first definition.
struct IDirectDraw2;
struct IDirectDrawSurface3;
struct IDirectDrawPalette;
struct IDirectDrawClipper;
using LPDIRECTDRAW = IDirectDraw*;
using LPDIRECTDRAW2 = IDirectDraw2*;
using LPDIRECTDRAWSURFACE3 = IDirectDrawSurface3*;
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;
using LPDIRECTDRAWCLIPPER = IDirectDrawClipper*;

// As in the other interfaces here, the order of the virtual methods fixes their places in the call
// table. Inserting or reordering one breaks callers that were compiled against the old order.
struct IDirectDrawPalette : IUnknown {
    virtual HRESULT GetCaps(LPDWORD caps) = 0;
    // The range is base up to base + count - 1, and entries must have room for count items: base
    // 250 with count 6 reads indexes 250 to 255.
    virtual HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) = 0;
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) = 0;

  protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile; an
    // object's life ends through Release.
    ~IDirectDrawPalette() = default;
};

struct IDirectDrawClipper : IUnknown {
    virtual HRESULT GetHWnd(HWND* hwnd) = 0;
    virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;

  protected:
    ~IDirectDrawClipper() = default;
};

struct IDirectDrawSurface : IUnknown {
    // Stretches when the two rectangles differ in size. A null rectangle stands for the whole
    // surface.
    virtual HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                        LPDDBLTFX fx) = 0;
    // Takes only a target position; the size comes from the source rectangle, so this call cannot
    // stretch.
    virtual HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect,
                            DWORD trans) = 0;
    virtual HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) = 0;
    // The surface returned carries a reference that the caller has to release.
    virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* attached) = 0;
    virtual HRESULT GetCaps(LPDDSCAPS caps) = 0;
    virtual HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) = 0;
    virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    // A successful call must be paired with ReleaseDC on the same surface, passing back the
    // context received here.
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) = 0;
    virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC description) = 0;
    virtual HRESULT IsLost() = 0;
    // Gives direct access to the pixels until Unlock. Rows must be stepped by the returned lPitch,
    // not by width times pixel size: with 16-bit pixels and a pitch of 1280, the pixel at x 10, y
    // 2 lies at 2 * 1280 + 10 * 2 = 2580 bytes.
    virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC description, DWORD flags, HANDLE event) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    // Brings back the memory of a lost surface but not its picture, which the program has to draw
    // again.
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) = 0;
    virtual HRESULT Unlock(LPVOID surfaceData) = 0;

  protected:
    ~IDirectDrawSurface() = default;
};

// Repeats the methods of IDirectDrawSurface with surface pointers of its own version. A class that
// inherits both can answer methods of identical signature, such as Lock, with one override, but
// needs two for Blt, whose source types differ.
struct IDirectDrawSurface3 : IUnknown {
    virtual HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE3 source, LPRECT sourceRect,
                        DWORD flags, LPDDBLTFX fx) = 0;
    virtual HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE3 source, LPRECT sourceRect,
                            DWORD trans) = 0;
    virtual HRESULT Flip(LPDIRECTDRAWSURFACE3 target, DWORD flags) = 0;
    virtual HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE3* attached) = 0;
    virtual HRESULT GetCaps(LPDDSCAPS caps) = 0;
    virtual HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) = 0;
    virtual HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) = 0;
    virtual HRESULT GetPixelFormat(LPDDPIXELFORMAT format) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC description) = 0;
    virtual HRESULT IsLost() = 0;
    // Has the same signature as in the first version, so the description keeps the DDSURFACEDESC
    // layout and its size rule.
    virtual HRESULT Lock(LPRECT rect, LPDDSURFACEDESC description, DWORD flags, HANDLE event) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) = 0;
    virtual HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) = 0;
    virtual HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) = 0;
    virtual HRESULT Unlock(LPVOID surfaceData) = 0;
    // The DirectDraw object that made the surface, as IDirectDraw (one reference added).
    virtual HRESULT GetDDInterface(LPVOID* directDraw) = 0;

  protected:
    ~IDirectDrawSurface3() = default;
};

// A class that derives from this and IDirectDraw2 contains two IUnknown bases, so a plain
// conversion to IUnknown is ambiguous. QueryInterfaceAs stores its self pointer as void*, so it
// must be given the pointer of the interface asked for.
struct IDirectDraw : IUnknown {
    virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                  IUnknown* outer) = 0;
    // The dwFlags of the description decide which fields count as the request; the new surface
    // comes back with a reference owned by the caller.
    virtual HRESULT CreateSurface(LPDDSURFACEDESC description, LPDIRECTDRAWSURFACE* surface,
                                  IUnknown* outer) = 0;
    // The callback's answer controls the loop: DDENUMRET_OK continues and DDENUMRET_CANCEL stops.
    // A null description places no limit on the modes reported.
    virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC description, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetDisplayMode(LPDDSURFACEDESC description) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    // Comes before SetDisplayMode in a full-screen program, since changing the mode needs the
    // exclusive level.
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;

  protected:
    ~IDirectDraw() = default;
};

struct IDirectDraw2 : IUnknown {
    virtual HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                                  IUnknown* outer) = 0;
    // Still hands out a first-version surface; a caller that wants IDirectDrawSurface3 asks the
    // new surface through QueryInterface and then releases the pointer it no longer needs.
    virtual HRESULT CreateSurface(LPDDSURFACEDESC description, LPDIRECTDRAWSURFACE* surface,
                                  IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC description, LPVOID context,
                                     LPDDENUMMODESCALLBACK callback) = 0;
    virtual HRESULT FlipToGDISurface() = 0;
    virtual HRESULT GetDisplayMode(LPDDSURFACEDESC description) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    // Two more parameters than in IDirectDraw make this a different signature, so a class with
    // both interfaces overrides each separately. A refreshRate of 0 leaves the rate to the driver.
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) = 0;
    virtual HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
    // Video memory in bytes: the machine's total and what is still free.
    virtual HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) = 0;

  protected:
    ~IDirectDraw2() = default;
};

// Creates the DirectDraw object of the display driver named by `guid` (null: the default
// display). `outer` must be null. Fails with DDERR_NODIRECTDRAWHW when DirectDraw is
// missing (the fault plan's "DirectDrawCreate").
HRESULT DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer);
