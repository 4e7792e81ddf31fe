// Conversion from the ANSI code page to wide (UTF-16) characters.
#pragma once

#include "win32/types.h"

constexpr UINT CP_ACP = 0;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// The ANSI code page here is ISO 8859-1: every byte is the code point of the same value, so
// any code page asked for converts the same way. A source length of -1 converts through the
// terminator, which is counted. A zero-sized destination asks for the length needed.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR dest,
                        int destLength);
