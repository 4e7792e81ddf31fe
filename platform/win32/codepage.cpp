#include "win32/codepage.h"

#include <string>

#include "win32/error.h"

namespace {

bool DecodeUtf8(const unsigned char* s, int n, std::u16string& out) {
    for (int i = 0; i < n;) {
        const unsigned c = s[i];
        char32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= n) {
            return false;  // a sequence cut off by the end of the input
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned cc = s[i + k];
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += extra + 1;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return true;
}

int Deliver(const std::u16string& text, LPWSTR dest, int destLength) {
    const int needed = static_cast<int>(text.size());
    if (destLength == 0) {
        return needed;
    }
    if (destLength < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < needed; ++i) {
        dest[i] = text[static_cast<std::size_t>(i)];
    }
    return needed;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR source, int sourceLength, LPWSTR dest,
                        int destLength) {
    if (source == nullptr || destLength < 0 || (destLength > 0 && dest == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    int n = sourceLength;
    if (n < 0) {
        n = static_cast<int>(std::char_traits<char>::length(source)) + 1;
    }
    std::u16string text;
    if (codePage == CP_UTF8) {
        if (!DecodeUtf8(bytes, n, text)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    } else {
        text.assign(bytes, bytes + n);
    }
    return Deliver(text, dest, destLength);
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR source, int sourceLength, LPSTR dest, int destLength,
                        LPCSTR defaultChar, BOOL* usedDefault) {
    if (source == nullptr || destLength < 0 || (destLength > 0 && dest == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int n = sourceLength;
    if (n < 0) {
        n = static_cast<int>(std::char_traits<char16_t>::length(source)) + 1;
    }
    if (usedDefault) {
        *usedDefault = FALSE;
    }
    if (destLength == 0) {
        return n;
    }
    if (destLength < n) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const char fallback = defaultChar ? *defaultChar : '?';
    for (int i = 0; i < n; ++i) {
        if (source[i] > 0xFF) {
            dest[i] = fallback;
            if (usedDefault) {
                *usedDefault = TRUE;
            }
        } else {
            dest[i] = static_cast<char>(source[i]);
        }
    }
    return n;
}
