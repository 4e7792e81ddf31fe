/*
 * Checks string formatting, growing and shrinking arrays, and the lifetime of a critical section.
 */
#include <gtest/gtest.h>

#include <string>

#include "afx/afxwin.h"

namespace {

TEST(CStringFormat, UsesPrintfSemanticsAtAnyLength) {
    CString s;
    // The value 2.25 is exact in binary, so one decimal is a tie and rounds to the even digit:
    // 2.2, not 2.3.
    s.Format("%dx%d %s %04X %.1f", 640, 480, "mode", 0x1F, 2.25);
    EXPECT_EQ(s, "640x480 mode 001F 2.2");
    const std::string longText(5000, 'a');
    s.Format("[%s]", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(FrameworkArrays, SetAtGrowFillsTheGapAndSetSizeTruncates) {
    CStringArray strings;
    strings.SetSize(0, 10);
    // Index 2 in an empty array makes the size 3, with empty strings at 0 and 1.
    strings.SetAtGrow(2, "c");
    ASSERT_EQ(strings.GetSize(), 3);
    EXPECT_TRUE(strings[0].IsEmpty());
    EXPECT_EQ(strings[2], "c");
    EXPECT_EQ(strings.Add("d"), 3);
    strings.SetSize(1);
    EXPECT_EQ(strings.GetUpperBound(), 0);
    strings.SetAtGrow(-1, "x");
    EXPECT_EQ(strings.GetSize(), 1) << "a negative index changes nothing";

    int a = 1;
    CPtrArray pointers;
    pointers.SetAtGrow(1, &a);
    ASSERT_EQ(pointers.GetCount(), 2);
    EXPECT_EQ(pointers[0], nullptr);
    EXPECT_EQ(pointers[1], &a);
    pointers.RemoveAll();
    EXPECT_EQ(pointers.GetSize(), 0);
}

TEST(CCriticalSectionObject, InitialisesAndDeletesItsSection) {
    // Compared as a difference, since other sections may already exist.
    const int before = platform::win32::LiveCriticalSections();
    {
        CCriticalSection cs;
        EXPECT_EQ(platform::win32::LiveCriticalSections(), before + 1);
        EXPECT_TRUE(cs.Lock());
        // The same thread may enter again, but each Lock needs its own Unlock.
        EXPECT_TRUE(cs.Lock());
        EXPECT_TRUE(cs.Unlock());
        EXPECT_TRUE(cs.Unlock());
    }
    EXPECT_EQ(platform::win32::LiveCriticalSections(), before);
}

}  // namespace
