/*
 * Checks that MultiByteToWideChar with CP_ACP counts and writes the terminator, maps byte 0xE9 to
 * U+00E9, and answers a size query without a buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "win32/codepage.h"
#include "win32/error.h"

namespace {

TEST(CodePage, AnsiNameConvertsThroughTheTerminator) {
    WCHAR buffer[260];
    const int n = MultiByteToWideChar(CP_ACP, 0, "kel_demo.avi", -1, buffer, 260);
    EXPECT_EQ(n, 13);
    EXPECT_EQ(std::u16string(buffer), u"kel_demo.avi");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xE9t\xE9", -1, buffer, 260), 4);
    EXPECT_EQ(buffer[0], u'\u00E9');
}

TEST(CodePage, SizeQueryAndShortBuffer) {
    WCHAR small[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "kel_demo.avi", -1, nullptr, 0), 13);
    // The text needs 13 units with its terminator, so 4 cannot hold it.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "kel_demo.avi", -1, small, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
