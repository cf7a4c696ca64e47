/*
 * Checks that a dropped-file list stays readable through its nonzero 16-bit handle until it is
 * finished, after which that handle counts zero files.
 */
#include <gtest/gtest.h>

#include "controls/DropFiles.h"

TEST(DropFiles, ListLivesFromRegisterToFinish) {
    const uint16_t a = DragRegister({"/tmp/a.bmp", "/tmp/b c.bmp"});
    const uint16_t b = DragRegister({});
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(DragQueryFileCount(a), 2);
    EXPECT_EQ(DragQueryFile(a, 0), "/tmp/a.bmp");
    EXPECT_EQ(DragQueryFile(a, 1), "/tmp/b c.bmp");
    // With two files the valid indexes are 0 and 1; an index outside them gives an empty string.
    EXPECT_EQ(DragQueryFile(a, 2), "");
    EXPECT_EQ(DragQueryFile(a, -1), "");
    EXPECT_EQ(DragQueryFileCount(b), 0);
    DragFinish(a);
    EXPECT_EQ(DragQueryFileCount(a), 0);
    EXPECT_EQ(DragQueryFile(a, 0), "");
    DragFinish(a); // a second finish does nothing
    DragFinish(b);
    EXPECT_EQ(DragQueryFileCount(0), 0);
}
