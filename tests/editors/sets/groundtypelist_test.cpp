// groundtypelist_test.cpp - the ground-type list: one entry for a texture named twice in two
// cases, type words by code, short code and full name, the fatal stops of the list and of the
// file, and the editing screen (a type changed, Escape at the question keeping the changes, the
// file written, and a file that cannot be written).
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <functional>
#include <string>

#include "editors/sets/groundtypelist.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "sets/groundtypes.h"
#include "tests/support/dialogs.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

namespace {

// Checks how ground types pass between text and the global gGroundTypeList, then drives the
// editing screen that sits on top of it. Text goes in through import or add, comes out through
// write, and several tests feed the written text back to prove that names and types survive the
// trip. The screen tests queue answers for each dialog before calling editGroundTypes, then
// compare the file on disk. Because import appends to the one global list, the fixture clears it
// before each test; otherwise counts and indices would depend on the tests run earlier.
class GroundTypeList : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        gGroundTypeList.clear();
    }
};

TEST_F(GroundTypeList, TypeWords) {
    // Case is ignored, and a number must be the whole word and within range: 13 is accepted, while
    // 14 and "4x" give -1, the answer for a word that names no type.
    const struct {
        const char* word;
        int32_t type;
    } cases[] = {{"4", 4},   {"GRASS", 4}, {"grass", 4}, {"ct", 2},  {"DEFAULT", 0}, {"df", 0},
                 {"13", 13}, {"14", -1},   {"-1", -1},   {"4x", -1}, {"lava", -1}};
    for (const auto& c : cases) EXPECT_EQ(parseGroundTypeWord(c.word), c.type) << c.word;
}

TEST_F(GroundTypeList, OneTextureInTwoCasesIsOneEntry) {
    // Entry 0 comes from the first line. The WALL line matches it without regard to case and "ct"
    // is also type 2, so it merges instead of stopping as a redefinition. The floor and mud lines
    // become entries 1 and 2. The input also mixes a CRLF ending, a blank line and leading blanks,
    // none of which may disturb the parse.
    testhome::writeFile("types.txt",
                        "  Wall.raw, CONCRETE\r\n\n\tWALL, ct\nart\\floor.RAW, 4\nmud, MUD\n");
    gGroundTypeList.import("types.txt");
    ASSERT_EQ(gGroundTypeList.count, 3);
    // The first spelling wins: the later "WALL" does not replace it.
    EXPECT_STREQ(gGroundTypeList.names[0], "Wall");
    EXPECT_EQ(gGroundTypeList.types[0], GROUND_CONCRETE);
    EXPECT_EQ(gGroundTypeList.find("floor"), 1);
    EXPECT_EQ(gGroundTypeList.types[1], GROUND_GRASS);
    // Importing does not empty the list; a missing file adds nothing.
    gGroundTypeList.import("missing.txt");
    EXPECT_EQ(gGroundTypeList.count, 3);
}

TEST_F(GroundTypeList, EveryNameReadsBackAsItself) {
    // The name ends at the first full stop, and folders, drive and leading blanks are dropped. In
    // "a:b.c: d.raw" the second colon comes after that stop, so it separates nothing and "b"
    // remains.
    const struct {
        const char* path;
        const char* name; // null: refused
    } cases[] = {
        {"f..raw", "f"},       {"C:\\art\\Wall.raw", "Wall"},
        {"a:b.c: d.raw", "b"}, {"art\\ \tpad.raw", "pad"},
        {"...", nullptr},      {"a,b.raw", nullptr},
    };
    for (const auto& c : cases) {
        gGroundTypeList.clear();
        std::string failure;
        // A refused path makes addChecked return false and fill in the failure text, so the loop
        // can carry on to the next case.
        ASSERT_EQ(gGroundTypeList.addChecked(c.path, 3, &failure), c.name != nullptr) << c.path;
        if (!c.name) {
            EXPECT_THAT(failure, testing::HasSubstr("has no name to add to CGroundTypeList!"));
            continue;
        }
        EXPECT_STREQ(gGroundTypeList.names[0], c.name) << c.path;
        // Builds the line in the form the list is written in, so a name that changes on reading
        // would show up here.
        const std::string written =
            std::string(gGroundTypeList.names[0]) + ", " + groundTypeName(3) + "\n";
        testhome::writeFile("back.txt", written);
        gGroundTypeList.clear();
        ASSERT_TRUE(gGroundTypeList.importChecked("back.txt", &failure)) << failure;
        ASSERT_EQ(gGroundTypeList.count, 1);
        EXPECT_STREQ(gGroundTypeList.names[0], c.name) << c.path;
    }
}

TEST_F(GroundTypeList, EveryTypeReadsBackAsItself) {
    for (int32_t type = 0; type <= GROUND_TYPE_LAST; ++type)
        gGroundTypeList.add(("t" + std::to_string(type)).c_str(), type);
    std::FILE* file = std::fopen(testhome::hostFile("back.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(gGroundTypeList.write(file));
    // Closing flushes the stream; the file must be complete before it is read back.
    std::fclose(file);
    EXPECT_NE(testhome::readFile("back.txt").find("t11, bd\n"), std::string::npos);
    gGroundTypeList.clear();
    gGroundTypeList.import("back.txt");
    ASSERT_EQ(gGroundTypeList.count, GROUND_TYPE_LAST + 1);
    for (int32_t type = 0; type <= GROUND_TYPE_LAST; ++type)
        EXPECT_EQ(gGroundTypeList.types[type], type);
}

TEST_F(GroundTypeList, FatalStops) {
    testhome::writeFile("redefined.txt", "wall, CONCRETE\nWALL, GRASS\n");
    testhome::writeFile("nocomma.txt", "wall, CONCRETE\n\nfloor GRASS\n");
    testhome::writeFile("unknown.txt", "wall, lava\n");
    const struct {
        std::function<void()> run;
        const char* text;
    } cases[] = {
        {[] { gGroundTypeList.import("redefined.txt"); },
         "Tried to define texture WALL as ground type 4, but it was already defined as 2"},
        {[] { gGroundTypeList.import("nocomma.txt"); },
         "Error parsing nocomma.txt line 3:\n\"floor GRASS\""},
        {[] { gGroundTypeList.import("unknown.txt"); }, "Error parsing unknown.txt line 1:"},
        {[] {
             // The bound is inclusive on purpose: the names t0 to t500 are 501 distinct entries,
             // one more than the list's 500.
             for (int i = 0; i <= GROUND_LIST_SIZE; ++i)
                 gGroundTypeList.add(("t" + std::to_string(i)).c_str(), 2);
         },
         "Ground type list is full!  (Max is 500)"},
        {[] { gGroundTypeList.add((std::string(40, 'a') + ".raw").c_str(), 2); },
         "is too long to add to CGroundTypeList!"},
        // Names the file's line could not give back.
        {[] { gGroundTypeList.add("a,b.raw", 2); },
         "Texture filename a,b.raw has no name to add to CGroundTypeList!"},
        {[] { gGroundTypeList.add(".raw", 2); },
         "Texture filename .raw has no name to add to CGroundTypeList!"},
    };
    // None of these cases leaves entries in this test's own list, as the count of 1 at the end
    // confirms.
    for (const auto& c : cases)
        EXPECT_THAT(testhome::fatalTextOf(c.run), testing::HasSubstr(c.text)) << c.text;
    // 39 characters still fit.
    gGroundTypeList.add((std::string(39, 'b') + ".raw").c_str(), 2);
    EXPECT_EQ(gGroundTypeList.count, 1);
}

TEST_F(GroundTypeList, EditingKeepsChangesOverEscapeAndSavesThem) {
    testhome::writeFile("GroundTypes/room.txt", "wall, DEFAULT\nfloor, DEFAULT\n");
    // The type list opens on the current type in code order, so four steps down from DEFAULT (0)
    // reach GRASS (4). Escape at the question returns to the list with the change still held, and
    // the second question saves it.
    dialogs::CDialogDriver driver;
    // The sorted list starts on "floor"; it becomes GRASS.
    driver.on("Editing ground types", "enter")
        .on("Select ground type for floor", "down|down|down|down|enter")
        .on("Editing ground types", "esc")
        .on("Save changes?", "esc")
        .on("Editing ground types", "esc")
        .on("Save changes?", "type:y");
    editGroundTypes("GroundTypes\\room.txt");
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // Sorting affects only the screen: the file keeps its own order, with wall first.
    EXPECT_EQ(testhome::readFile("GroundTypes/room.txt"), "wall, DEFAULT\nfloor, GRASS\n");
}

TEST_F(GroundTypeList, WhatIsWrittenReadsBack) {
    // A name with full stops (kept as the name its reading gives back), and type 11, whose full
    // name is the "DEFAULT" of type 0.
    gGroundTypeList.add("art\\wall.old.raw", 3);
    gGroundTypeList.add("floor", 11);
    gGroundTypeList.add("mud", 0);
    // The copy is taken before the list is cleared and refilled, so there is something to compare
    // with.
    const CGroundTypeList first = gGroundTypeList;
    testhome::writeFile("back.txt", "");
    std::FILE* file = DEBUG_FOPEN("back.txt", "wt");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(gGroundTypeList.write(file));
    DEBUG_FCLOSE(file);
    EXPECT_EQ(testhome::readFile("back.txt"), "wall, DIRT\nfloor, bd\nmud, DEFAULT\n");
    gGroundTypeList.clear();
    gGroundTypeList.import("back.txt");
    ASSERT_EQ(gGroundTypeList.count, 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(gGroundTypeList.names[i], first.names[i]);
        EXPECT_EQ(gGroundTypeList.types[i], first.types[i]);
    }
}

TEST_F(GroundTypeList, ANameWithAFullStopOpensItsTypeList) {
    testhome::writeFile("GroundTypes/room.txt", "wall.old.raw, DIRT\nfloor, DEFAULT\n");
    // One step up from DIRT (3) is CONCRETE (2).
    dialogs::CDialogDriver driver;
    // The sorted list: "floor", then "wall" (the name the line gives back).
    driver.on("Editing ground types", "down|enter")
        .on("Select ground type for wall", "up|enter")
        .on("Editing ground types", "esc")
        .on("Save changes?", "type:y");
    editGroundTypes("GroundTypes\\room.txt");
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // Saving writes the names held in the list, so the untouched part of "wall.old.raw" is gone
    // from the file too.
    EXPECT_EQ(testhome::readFile("GroundTypes/room.txt"),
              "wall, CONCRETE\nfloor, DEFAULT\n");
}

TEST_F(GroundTypeList, NoAbandonsAndAFailedSaveKeepsTheOldFile) {
    const std::string old = "wall, DEFAULT\n";
    testhome::writeFile("GroundTypes/room.txt", old);
    {
        // Each driver has its own block, so one script is over before the next is set up.
        dialogs::CDialogDriver driver;
        driver.on("Editing ground types", "enter")
            .on("Select ground type for wall", "type:METAL|enter")
            .on("Editing ground types", "esc")
            .on("Save changes?", "type:n");
        editGroundTypes("GroundTypes\\room.txt");
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    EXPECT_EQ(testhome::readFile("GroundTypes/room.txt"), old);
    {
        // With the rename to room.txt made to fail, answering yes brings the error box and then
        // the list again, so the script needs a final "n" to get out.
        setRenameFailure("room.txt");
        dialogs::CDialogDriver driver;
        driver.on("Editing ground types", "enter")
            .on("Select ground type for wall", "type:METAL|enter")
            .on("Editing ground types", "esc")
            .on("Save changes?", "type:y")
            .on("Can't create GroundTypes\\room.txt", "enter")
            .on("Editing ground types", "esc")
            .on("Save changes?", "type:n");
        editGroundTypes("GroundTypes\\room.txt");
        // The failure setting outlives the driver, so it is switched off before anything else is
        // saved.
        setRenameFailure(nullptr);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    EXPECT_EQ(testhome::readFile("GroundTypes/room.txt"), old);
    // An empty file ends the screen with its box.
    testhome::writeFile("GroundTypes/empty.txt", "\n");
    // A blank line makes no entry, so the list is empty and the box is the only dialog expected.
    dialogs::CDialogDriver driver;
    driver.on("No ground type entries in GroundTypes\\empty.txt", "enter");
    editGroundTypes("GroundTypes\\empty.txt");
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

} // namespace
