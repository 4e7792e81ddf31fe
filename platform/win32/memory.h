// Global and local memory blocks. Movable global blocks keep a real lock count, which
// tests read through platform::win32::GlobalLockCount.
#pragma once

#include "win32/types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL block);

namespace platform::win32 {

// Lock count of a movable global block; -1 when the handle is not a live block.
int GlobalLockCount(HGLOBAL block);
// Number of global blocks allocated and not yet freed.
int LiveGlobalBlocks();
// Sum of the lock counts of every live global block.
int TotalGlobalLocks();

}  // namespace platform::win32
