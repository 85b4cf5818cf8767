// startgame_test.cpp - starting a game in-process with the sample folder, the toolkit's lists
// answered as they appear: the story's volume list (every volume disabled without its first
// mission, golden images with and without world\chapter1.msn), Escape in a chapter list going
// back to the volume list and Escape there returning, the third volume's fourth chapter loading
// slot 29 with the title card 1933, the mission file chooser with pod.ini present, and the
// chapter entries disabled without their files.
#include "tests/game/titlerig.h"

#include <cstring>

#include "actors/mission.h"
#include "game/game.h"
#include "game/loadscreen.h"
#include "game/startgame.h"
#include "tests/support/dialogs.h"
#include "tests/support/fatalstop.h"
#include "ui/picklist.h"

namespace {

constexpr golden::SRect LIST = {0, 60, 639, 419};

class StoryStart : public titlerig::CTitleTest {
protected:
    void SetUp() override {
        CTitleTest::SetUp();
        std::memcpy(mSaved, gStoryMissions, sizeof mSaved);
        gLastGameFile[0] = 0;
        gTitleNumber = 0;
        gTitleText[0] = 0;
        gTitleTime = 0.0f;
    }
    void TearDown() override {
        std::memcpy(gStoryMissions, mSaved, sizeof mSaved);
        gLastGameFile[0] = 0;
        gTitleNumber = 0;
        gTitleText[0] = 0;
        gTitleTime = 0.0f;
        if (gLevelIndicator.active) closeLoadScreen(gLevelIndicator);
        CTitleTest::TearDown();
    }
    const char* mSaved[STORY_VOLUMES * STORY_SLOTS] = {};
};

TEST_F(StoryStart, WithoutMissionsEveryVolumeIsDisabled) {
    std::vector<uint32_t> list;
    dialogs::CDialogDriver driver;
    driver.on("Choose a story to play", "enter|esc", [&] { list = shown(LIST); });
    gGame->startGame(0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gLastGameFile[0], 0); // Enter on a disabled volume chose nothing
    golden::expectImage("game/storyvolumesdisabled", LIST.right - LIST.left + 1,
                        LIST.bottom - LIST.top + 1, list);
}

TEST_F(StoryStart, TheFirstMissionEnablesItsVolume) {
    testhome::writeFile("world/chapter1.msn", std::string("not read\n"));
    std::vector<uint32_t> list;
    dialogs::CDialogDriver driver;
    driver.on("Choose a story to play", "esc", [&] { list = shown(LIST); });
    gGame->startGame(0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    golden::expectImage("game/storyvolumeone", LIST.right - LIST.left + 1,
                        LIST.bottom - LIST.top + 1, list);
}

TEST_F(StoryStart, EscapeInAChapterListGoesBackToTheVolumes) {
    testhome::writeFile("world/chapter1.msn", std::string("not read\n"));
    dialogs::CDialogDriver driver;
    driver.on("Choose a story to play", "enter")
        .on("The Hollow Moon", "esc")
        .on("Choose a story to play", "esc");
    gGame->startGame(0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gLastGameFile[0], 0);
}

TEST_F(StoryStart, ThirdVolumeFourthChapterLoadsSlot29WithItsTitleCard) {
    gStoryMissions[2 * STORY_SLOTS] = "opening.msn";
    gStoryMissions[29] = "slot29.msn";
    testhome::writeFile("world/opening.msn", std::string("not read\n"));
    testhome::writeFile("world/slot29.msn", std::string("not a mission\n"));
    dialogs::CDialogDriver driver;
    driver.on("Choose a story to play", "down|down|enter")
        .on("The Drowned Chapel", "down|down|down|enter");
    CBitFont* const font = gEdFont;
    // The file is no mission: its load is the mission reader's fatal report.
    EXPECT_FALSE(fatalstop::runUntilStop([] { gGame->startGame(0); }, [font] {
        gEdFont = font;
        closeLoadScreen(gLevelIndicator);
        gSit->release();
    }));
    EXPECT_NE(std::strstr(fatalstop::lastStop().message, "slot29.msn"), nullptr)
        << fatalstop::lastStop().message;
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_STREQ(gLastGameFile, "slot29.msn");
    EXPECT_EQ(gTitleNumber, 1933);
    EXPECT_STREQ(gTitleText, "The Drowned Chapel");
    EXPECT_FLOAT_EQ(gTitleTime, 8.0f);
}

TEST_F(StoryStart, PodIniOpensTheMissionChooser) {
    testhome::writeFile("pod.ini", std::string("0\n"));
    testhome::writeFile("world/chapter1.msn", std::string("not read\n"));
    dialogs::CDialogDriver driver;
    driver.on("Select mission to play", "esc");
    gGame->startGame(0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gLastGameFile[0], 0);
}

TEST_F(StoryStart, ChapterEntriesWithoutTheirFilesAreDisabled) {
    gStoryMissions[STORY_SLOTS + 1] = "second.msn";
    gStoryMissions[STORY_SLOTS + 6] = "chapterx.msn";
    testhome::writeFile("world/chapterx.msn", std::string("x\n"));
    CPickList list;
    for (int i = 0; i < STORY_CHAPTERS[1]; ++i) list.add("Chapter");
    enableChapterEntries(list, 1);
    for (int i = 0; i < STORY_CHAPTERS[1]; ++i)
        EXPECT_EQ(list.isItemEnabled(i), i == 6 ? 1 : 0) << "chapter entry " << i;
}

} // namespace
