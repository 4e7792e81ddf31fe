/*
 * Checks MultiByteToWideChar and WideCharToMultiByte by their return counts, the converted units
 * and the last error. The tests share no state of their own, and GetLastError is read directly
 * after the call that failed, before another call can change it.
 */
#include <gtest/gtest.h>

#include <string>

#include "win32/codepage.h"
#include "win32/error.h"

namespace {

TEST(CodePage, AnsiNameConvertsThroughTheTerminator) {
    WCHAR buffer[260];
    const int n = MultiByteToWideChar(CP_ACP, 0, "kel_demo.avi", -1, buffer, 260);
    // A length of -1 takes in the terminator: 12 characters and the null make 13.
    EXPECT_EQ(n, 13);
    EXPECT_EQ(std::u16string(buffer), u"kel_demo.avi");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xE9t\xE9", -1, buffer, 260), 4);
    EXPECT_EQ(buffer[0], u'\u00E9');
}

TEST(CodePage, SizeQueryAndShortBuffer) {
    WCHAR small[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "kel_demo.avi", -1, nullptr, 0), 13);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "kel_demo.avi", -1, small, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(CodePage, Utf8DecodesAndRejectsBrokenSequences) {
    WCHAR buffer[8];
    // With an explicit length no terminator is counted: two bytes give one unit and four bytes a
    // surrogate pair, 3 in all.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9\xF0\x9F\x98\x80", 6, buffer, 8), 3);
    EXPECT_EQ(buffer[0], u'\u00E9');
    EXPECT_EQ(buffer[1], 0xD83D);
    EXPECT_EQ(buffer[2], 0xDE00);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3", 1, buffer, 8), 0) << "cut off";
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xFF", 1, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, WideToAnsiUsesTheDefaultCharacterOutsideLatin1) {
    char out[8];
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u00E9\u4E00", 3, out, 8, nullptr, &used), 3);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0xE9);
    EXPECT_EQ(out[2], '?');
    EXPECT_TRUE(used);
}

}  // namespace
