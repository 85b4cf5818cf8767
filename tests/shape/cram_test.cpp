// cram_test.cpp - the cram list: names listed with ".TGA", extents widened, lookups without
// regard to case, the padding and the base-name length it gives, a full list; and the packer,
// which (until it is built) makes no page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "shape/cram.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

TEST(CramList, NamesTakeTgaAndExtentsWiden) {
    cramListReset(1);
    EXPECT_EQ(gCramList.mode, 1);
    // Adding returns the entry's index, which is also what a lookup gives. The numbers are minU,
    // minV, maxU and maxV.
    EXPECT_EQ(cramListAdd("stone.raw", 10, 20, 30, 40), 0);
    EXPECT_EQ(cramListAdd("moss", 0, 0, 1, 1), 1);
    EXPECT_STREQ(gCramList.entries[0].name, "stone.TGA");
    EXPECT_STREQ(gCramList.entries[1].name, "moss.TGA");
    // The same texture again (by any extension and case) widens its extent.
    EXPECT_EQ(cramListAdd("STONE.act", 5, 25, 35, 35), 0);
    // No entry was added, and each side widened on its own: the new extent lowers minU from 10 to
    // 5 and raises maxU from 30 to 35, while the old minV 20 and maxV 40 already reach further.
    EXPECT_EQ(gCramList.count, 2);
    const SCramEntry& e = gCramList.entries[0];
    EXPECT_EQ(e.minU, 5);
    EXPECT_EQ(e.minV, 20);
    EXPECT_EQ(e.maxU, 35);
    EXPECT_EQ(e.maxV, 40);
    EXPECT_EQ(cramListFind("Stone.RAW"), 0);
    EXPECT_EQ(cramListFind("moss.raw"), 1);
    EXPECT_EQ(cramListFind("brick.raw"), -1);
    cramListReset(0);
    EXPECT_EQ(cramListFind("stone.raw"), -1);
}

TEST(CramList, AFullListTakesNoMore) {
    cramListReset(1);
    for (int i = 0; i < CRAM_MAX_TEXTURES; ++i)
        ASSERT_EQ(cramListAdd(("t" + std::to_string(i) + ".raw").c_str(), 0, 0, 1, 1), i);
    // A full list refuses a new name with -1, but a name it already holds is still found and
    // returns its old index, here 7.
    EXPECT_EQ(cramListAdd("one more.raw", 0, 0, 1, 1), -1);
    EXPECT_EQ(cramListAdd("t7.raw", 0, 0, 9, 9), 7); // a listed one still widens
    EXPECT_EQ(gCramList.entries[7].maxU, 9);
}

TEST(CramList, NameLengthAndTheBaseNameLengthItGives) {
    cramListReset(1);
    EXPECT_EQ(gCramList.maxNameLength, CRAM_DEFAULT_MAX_NAME_LENGTH);
    const struct {
        // The rows fit one rule: the maximum less 5, and less the digits of the count when it is
        // above 1. So 16 gives 11 for a count of 1, 16 - 5 - 1 = 10 for 4, and 16 - 5 - 2 = 9 for
        // 10.
        int maxLength, count, length;
    } cases[] = {{16, 1, 11}, {16, 4, 10}, {16, 10, 9},  {13, 3, 7},
                 {64, 1, 59}, {64, 2, 58}, {64, 10, 57}, {80, 3, 74}};
    for (const auto& c : cases) {
        cramSetMaxNameLength(c.maxLength);
        EXPECT_EQ(cramMaxBaseNameLength(c.count), c.length) << c.maxLength << " " << c.count;
    }
    // A length above the limit is cut to the limit, and a reset brings back the default.
    cramSetMaxNameLength(200);
    EXPECT_EQ(gCramList.maxNameLength, CRAM_MAX_NAME_LENGTH);
    cramListReset(1);
    EXPECT_EQ(gCramList.maxNameLength, CRAM_DEFAULT_MAX_NAME_LENGTH);
}

TEST(CramPacker, MakesNoPageUntilItIsBuilt) {
    cramListReset(1);
    cramListAdd("stone.raw", 0, 0, 65536, 65536);
    SCramOptions options;
    cramInitOptions(&options);
    EXPECT_STREQ(options.baseName, "");
    const int32_t defaults[] = {options.pageSize,       options.padding,      options.coverage,
                                options.acceptableSize, options.pageCount,    options.fillGaps,
                                options.showProgress,   options.paintBorders, options.timeLimit};
    EXPECT_THAT(defaults, testing::ElementsAre(0, 2, 95, 1, 1, 1, 1, 1, 0));
    // A result of 0 leaves no pages, so the queries below must cope with that: page 0 gives -1,
    // and the texture coordinates come back unchanged, even 12.5.
    EXPECT_EQ(cramTextureList(&options), 0); // abandoned
    EXPECT_EQ(cramGetPageCount(), 0);
    EXPECT_EQ(cramGetPage(0), -1);
    EXPECT_STREQ(cramGetPageName(0), "");
    float u = 12.5f, v = 3.0f;
    fixupCramUV(0, &u, &v);
    EXPECT_EQ(u, 12.5f);
    EXPECT_EQ(v, 3.0f);
}

} // namespace
