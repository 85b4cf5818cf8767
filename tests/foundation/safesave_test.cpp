// safesave_test.cpp - the safe save of a content file: the folder made when missing, the
// temporary file renamed over the old file only on commit, names that would leave the folder
// refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/safesave.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

TEST(SafeSaveInFolder, MakesTheFolderAndReplacesTheFileOnCommit) {
    {
        CSafeSave save("newdata", "list.txt");
        std::FILE* file = save.open("w");
        ASSERT_NE(file, nullptr);
        std::fputs("first\n", file);
        EXPECT_TRUE(testhome::exists("newdata/list.txt.tmp"));
        EXPECT_TRUE(save.commit());
    }
    EXPECT_EQ(testhome::readFile("newdata/list.txt"), "first\n");
    EXPECT_FALSE(testhome::exists("newdata/list.txt.tmp"));
    {
        CSafeSave save("newdata", "list.txt");
        std::FILE* file = save.open("w");
        ASSERT_NE(file, nullptr);
        std::fputs("second, never committed\n", file);
    }
    EXPECT_EQ(testhome::readFile("newdata/list.txt"), "first\n");
    EXPECT_FALSE(testhome::exists("newdata/list.txt.tmp"));
}

TEST(SafeSaveInFolder, RefusesNamesThatLeaveTheFolderAndFoldersThatAreFiles) {
    for (const char* name : {"..\\escape.txt", "sub/x.txt", "", "c:x.txt"}) {
        CSafeSave save("data", name);
        EXPECT_EQ(save.open("w"), nullptr) << name;
        EXPECT_FALSE(save.commit()) << name;
    }
    testhome::writeFile("plain", std::string("a file, not a folder"));
    CSafeSave save("plain", "x.txt");
    EXPECT_EQ(save.open("wb"), nullptr);
    EXPECT_EQ(testhome::readFile("plain"), "a file, not a folder");
}

} // namespace
