/*
 * Widens each byte to one 16-bit unit after checking the arguments and the room.
 */
#include "win32/codepage.h"

#include <string>

#include "win32/error.h"

int MultiByteToWideChar(UINT, DWORD, LPCSTR source, int sourceLength, LPWSTR dest, int destLength) {
    if (source == nullptr || destLength < 0 || (destLength > 0 && dest == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int n = sourceLength;
    if (n < 0) {
        // "abc" with length -1 gives 4; with length 3 it gives 3 and no terminator is written.
        n = static_cast<int>(std::char_traits<char>::length(source)) + 1;
    }
    if (destLength == 0) {
        return n;
    }
    if (destLength < n) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Unsigned bytes keep 0xE9 as 0x00E9 instead of sign-extending it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    for (int i = 0; i < n; ++i) {
        dest[i] = bytes[i];
    }
    return n;
}
