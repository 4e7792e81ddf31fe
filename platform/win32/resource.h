// The program's resources: cursors, icons and the version block, kept as data under
// (type, id, language) and found with FindResourceA / LoadResource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32/types.h"

struct HRSRC__;
using HRSRC = HRSRC__*;

inline const LPCSTR RT_CURSOR = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(1));
inline const LPCSTR RT_ICON = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(3));
inline const LPCSTR RT_GROUP_CURSOR = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(12));
inline const LPCSTR RT_GROUP_ICON = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(14));
inline const LPCSTR RT_VERSION = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(16));

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);

namespace platform::win32 {
// Adds a resource of the program (numeric type and id). The bytes are copied.
void AddResource(WORD type, WORD id, WORD language, const std::uint8_t* data, std::size_t size);
}  // namespace platform::win32
