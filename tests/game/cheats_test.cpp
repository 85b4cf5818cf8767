// cheats_test.cpp - the cheat codes through a test table of plain words (typed over frames, with
// a wrong key between, twice, developer-only, through the F10 prompt), the damage cheat around
// the hero, and the function keys (gamma, the camera key under the virtual director, the motion
// debug key, quick save held down, quick load answered no). The program's own table restores to
// its words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/strutil.h"
#include "game/cheats.h"
#include "game/game.h"
#include "game/heroplaceholder.h"
#include "game/herotable.h"
#include "game/savegame.h"
#include "sets/set.h"
#include "skeletal/motioncontroller.h"
#include "tests/actors/missiontest.h"
#include "tests/sets/setscene.h"
#include "tests/support/dialogs.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"
#include "weapons/gore.h"

namespace {

// Codes of the gKeyboard table, used with pressKey and isDown. Typed letters take another road:
// they go as characters through pushKey and the key queue.
constexpr int KEY_ALT = 56, KEY_C = 46, KEY_M = 50, KEY_F6 = 64, KEY_F9 = 67,
              KEY_F10 = 68, KEY_F11 = 87, KEY_F12 = 88;

// The test table: plain words in decryptMessage's plain form ("gh~c" and the word).
std::vector<SCheatCode> testTable() {
    // Every entry gets a word of its own, so a typed word can match one code at most. Entries
    // without a role in the tests are filled by position: i = 1 gives "UNUSED02".
    std::vector<SCheatCode> table(CHEAT_COUNT);
    for (int i = 0; i < CHEAT_COUNT; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "UNUSED%02d", i + 1);
        const char* text = i == 0    ? "DEV"
                           : i == 3  ? "EVENTS"
                           : i == 10 ? "SKELETON"
                           : i == 12 ? "FREEZE"
                           : i == 24 ? "QUAKE"
                                     : word;
        const std::string stored = std::string("gh~c") + text;
        // The size counts the marker and the closing zero: "DEV" is stored as 4 + 3 + 1 = 8 bytes.
        // The copy below has no length check, so a longer test word must still fit the entry's
        // bytes; the longest now, such as "gh~cSKELETON", takes 13.
        table[size_t(i)].size = int32_t(stored.size() + 1);
        std::memcpy(table[size_t(i)].bytes, stored.c_str(), stored.size() + 1);
    }
    return table;
}

// Queues the whole text first and then runs a single cheat pass, so one call is one game step.
// Splitting a word over two calls tests that the keys are remembered between steps.
void typeKeys(const char* text) {
    for (const char* c = text; *c; ++c) pushKey(*c);
    gGame->processCheats();
}

// An enemy that records the damage it takes.
class CRecordingEnemy : public missiontest::CTestEnemy {
public:
    // Does not call the base class, so a hit is only noted, in order of arrival, and has no other
    // effect on the enemy.
    void takeDamage(SDamageInfo& damage) override { amounts.push_back(damage.amount); }
    std::vector<float> amounts;
};

// Name and location are set before the actor joins the mission. A test that places enemies calls
// gSit->buildSetActorList() afterwards, before it types the code.
CRecordingEnemy* placeEnemy(const char* name, float x) {
    auto* enemy = new (__FILE__, __LINE__) CRecordingEnemy();
    copyString(enemy->name, sizeof enemy->name, name);
    enemy->location = SLocation4D{x, 0.0f, 0.0f, 0};
    gSit->addActor(enemy);
    return enemy;
}

class Cheats : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
        edtest::CToolkitTest::SetUp();
        // The table is a member of the fixture, so its memory lasts through the whole test;
        // TearDown takes it out of use before the fixture goes.
        mTable = testTable();
        setCheatCodeTable(mTable.data());
        // Typed keys, queued keys and held keys are globals. Left over from an earlier test, they
        // could complete a word or fire a function key here.
        std::memset(gCheatKeys, 0, sizeof gCheatKeys);
        flushKeyQueue();
        for (int code = 0; code < 600; ++code) gKeyboard->releaseKey(code);
        gGame->developerMode = gGame->freezeEnemiesFlag = gGame->eventDebugFlag = 0;
        gGame->scriptDebugFlag = gGame->letterboxMode = 0;
        gGame->messageText[0] = 0;
    }
    void TearDown() override {
        setCheatCodeTable(nullptr);
        std::memset(gCheatKeys, 0, sizeof gCheatKeys);
        flushKeyQueue();
        for (int code = 0; code < 600; ++code) gKeyboard->releaseKey(code);
        gGame->developerMode = gGame->freezeEnemiesFlag = gGame->eventDebugFlag = 0;
        // Gamma is fixed point with 0x10000 as 1.0, so this is the neutral value.
        gGame->gamma = 0x10000;
        gGame->virtualDirectorFlag = 0;
        gGame->cameraIndex = 0;
        gGame->messageText[0] = 0;
        gGame->letterboxMode = 0;
        gGame->loadRequestFlag = 0;
        gMotionDebugFlag = 0;
        // Only tests that called buildMission have a mission and a set to take down. This comes
        // before the toolkit's own TearDown, the reverse of the order of building.
        if (mMission) {
            gSit->release();
            gSit->currentSet = -1;
            setscene::resetSet();
            gGore->reset();
        gSit->resetWorld(); // the models the characters' setup loaded
        }
        edtest::CToolkitTest::TearDown();
    }
    // A mission of the test room with the test hero at the origin and an enemy 10 away.
    CHero* buildMission() {
        // Set before anything is built, so TearDown cleans up even when the hero cannot be created
        // and the test stops on the null result.
        mMission = true;
        setscene::buildTestSet("setcam");
        missiontest::install();
        gSit->init();
        gGame->heroNumber = 2;
        gHeroCount = 0;
        gSit->setCount = 1;
        copyString(gSit->setNames[0], sizeof gSit->setNames[0], "room.set");
        gSit->currentSet = 0;
        gSit->actorsPrepared = 1;
        // The placeholder has to stand in the mission before createHeros runs, which sets
        // gLocalHero. The cast below relies on the local hero being a CHero.
        auto* place = static_cast<CHeroPlaceholder*>(missiontest::place("CHeroPlaceholder", "P0"));
        place->index = 0;
        if (!gSit->createHeros()) return nullptr;
        return static_cast<CHero*>(gLocalHero);
    }
    std::vector<SCheatCode> mTable;
    bool mMission = false;
};

} // namespace

// Upper and lower case count the same. The same word switches the flag on and then off. After
// "FREXEZE" the newest six keys are R, E, X, E, Z, E, so the stray X spoils the match although all
// the letters of the word were typed.
TEST_F(Cheats, ACodeTypedOverSeveralStepsMatchesAndAWrongKeyBreaksIt) {
    typeKeys("fr");
    typeKeys("EE");
    EXPECT_EQ(gGame->freezeEnemiesFlag, 0);
    typeKeys("ze");
    EXPECT_EQ(gGame->freezeEnemiesFlag, 1);
    EXPECT_STREQ(gGame->messageText, "Enemies frozen");
    // Twice: thawed again.
    typeKeys("FREEZE");
    EXPECT_EQ(gGame->freezeEnemiesFlag, 0);
    EXPECT_STREQ(gGame->messageText, "Enemies thawed");
    typeKeys("FREXEZE");
    EXPECT_EQ(gGame->freezeEnemiesFlag, 0);
}

// Index 0 holds the newest key, and keys are kept in upper case. After "xfreeze" slot 0 is E and
// slot 1 is Z; the match zeroes slot 0 alone, which is enough to keep the same typing from
// matching twice.
TEST_F(Cheats, MatchingClearsOnlyTheNewestKey) {
    for (const char c : std::string("xfreeze")) pushCheatKey(c);
    EXPECT_TRUE(matchCheatCode("freeze"));
    EXPECT_EQ(gCheatKeys[0], 0);
    EXPECT_EQ(gCheatKeys[1], 'Z');
    EXPECT_FALSE(matchCheatCode("freeze"));
    EXPECT_FALSE(matchCheatCode(""));
    EXPECT_FALSE(matchCheatCode("ABCDEFGHIJKLMNOPQRSTU")); // longer than the keys kept
}

// The first "EVENTS" is not remembered as pending: after "DEV" the word must be typed again to
// work.
TEST_F(Cheats, DeveloperCodesWaitForTheDeveloperCode) {
    typeKeys("EVENTS");
    EXPECT_EQ(gGame->eventDebugFlag, 0);
    typeKeys("DEV");
    EXPECT_EQ(gGame->developerMode, 1);
    typeKeys("EVENTS");
    EXPECT_EQ(gGame->eventDebugFlag, 1);
    EXPECT_STREQ(gGame->messageText, "Event debug on");
}

TEST_F(Cheats, TheF10PromptTypesLikeTheKeyboard) {
    gKeyboard->pressKey(KEY_F10);
    // The answer is registered before the pass because the prompt opens inside processCheats.
    // finished() then proves that the prompt really appeared, and the flag that its text went
    // through the same matching as typed keys.
    dialogs::CDialogDriver driver;
    driver.on("Enter cheat code", "type:freeze|enter");
    gGame->processCheats();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gGame->freezeEnemiesFlag, 1);
}

TEST_F(Cheats, TheProgramsTableRestoresToWords) {
    setCheatCodeTable(nullptr);
    std::vector<std::string> words;
    for (const SCheatCode& code : CHEAT_CODES) {
        // One byte longer than the largest code and zeroed, so the text is terminated whatever the
        // code's size.
        char copy[CHEAT_CODE_BYTES + 1] = {};
        std::memcpy(copy, code.bytes, size_t(code.size));
        EXPECT_NE(copy[DECRYPT_MARKER_POSITION], DECRYPT_MARKER); // stored scrambled
        const std::string word = decryptMessage(copy);
        EXPECT_GE(word.size(), 3u);
        // A word longer than the key history could never match, and two equal words would make one
        // typing stand for two codes.
        EXPECT_LE(word.size(), size_t(CHEAT_KEY_COUNT - 1));
        for (const std::string& other : words) EXPECT_NE(word, other);
        words.push_back(word);
    }
    // The first code switches developer mode.
    typeKeys(words[0].c_str());
    EXPECT_EQ(gGame->developerMode, 1);
}

// The enemies stand 10 and 80 from the hero at the origin, so the reach of the damage must lie
// between the two. Near must be hit exactly once, for 100. Developer mode is off here, so this
// code works without it.
TEST_F(Cheats, TheDamageCheatSparesTheHero) {
    CHero* hero = buildMission();
    ASSERT_NE(hero, nullptr);
    auto* near = placeEnemy("Near", 10.0f);
    auto* far = placeEnemy("Far", 80.0f);
    gSit->buildSetActorList();
    hero->hitPoints = 77.0f;
    typeKeys("QUAKE");
    EXPECT_FLOAT_EQ(hero->hitPoints, 77.0f);
    EXPECT_EQ(near->amounts, std::vector<float>{100.0f});
    EXPECT_TRUE(far->amounts.empty());
}

TEST_F(Cheats, TheSkeletonKeyCheatKeepsRunningWhileTheKeyClassIsNotBuilt) {
    // The test is only meaningful while this class is absent; the check stops it if that changes.
    ASSERT_EQ(isActorClassBuilt("CKeyActor"), 0);
    CHero* hero = buildMission();
    ASSERT_NE(hero, nullptr);
    const int32_t items = hero->inventory.itemCount;
    // Cleared after the mission is built, so the empty text checked below speaks for the cheat
    // alone.
    gGame->messageText[0] = 0;
    typeKeys("SKELETON");
    EXPECT_STREQ(gGame->messageText, "");
    EXPECT_EQ(hero->inventory.itemCount, items);
    EXPECT_EQ(hero->inventory.findByName("Skeleton_key"), nullptr);
}

// F11 at the lower limit 0x8000 (32768 / 65536 = 0.5) leaves gamma there, and F12 from 512 below
// 0x10000 ends exactly on 1.0. The message appears even when the value did not move.
TEST_F(Cheats, GammaKeysStayInTheirRangeAndShowTheValue) {
    gGame->gamma = 0x8000;
    gKeyboard->pressKey(KEY_F11);
    gGame->functionKeys();
    EXPECT_EQ(gGame->gamma, 0x8000);
    EXPECT_STREQ(gGame->messageText, "Gamma : 0.500000");
    gGame->gamma = 0x10000 - 512;
    gKeyboard->pressKey(KEY_F12);
    gGame->functionKeys();
    EXPECT_EQ(gGame->gamma, 0x10000);
    EXPECT_STREQ(gGame->messageText, "Gamma : 1.000000");
}

TEST_F(Cheats, TheCameraKeyWaitsForTheVirtualDirectorToBeOff) {
    ASSERT_NE(buildMission(), nullptr);
    ASSERT_GT(gSet.cameraCount, 0);
    gGame->virtualDirectorFlag = 1;
    gKeyboard->pressKey(KEY_C);
    gGame->functionKeys();
    // The key is not even read while the director chooses.
    EXPECT_EQ(gKeyboard->isDown(KEY_C), 1);
    // The key is still down from the ignored pass, so no new press is needed. Reading it also
    // clears it, and the camera index steps from 0 to 1, or stays 0 in a set with one camera.
    gGame->virtualDirectorFlag = 0;
    gGame->functionKeys();
    EXPECT_EQ(gKeyboard->isDown(KEY_C), 0);
    EXPECT_EQ(gGame->cameraIndex, gSet.cameraCount > 1 ? 1 : 0);
    EXPECT_EQ(gSet.currentCamera, gGame->cameraIndex);
}

TEST_F(Cheats, AltMSwitchesTheMotionDebugView) {
    gKeyboard->pressKey(KEY_ALT);
    gKeyboard->pressKey(KEY_M);
    gGame->functionKeys();
    EXPECT_EQ(gMotionDebugFlag, 1);
    // Only M is pressed again; Alt is never released by the test, so each press of M under a held
    // Alt is one switch.
    gKeyboard->pressKey(KEY_M);
    gGame->functionKeys();
    EXPECT_EQ(gMotionDebugFlag, 0);
}

TEST_F(Cheats, QuickSaveHeldSavesEachPassAndQuickLoadAnsweredNoChangesNothing) {
    ASSERT_NE(buildMission(), nullptr);
    gSet.save("room.set");
    // An older save is removed first, so that finding the file proves this pass wrote it. The same
    // is done before the second pass.
    removeInDir("save", QUICK_SAVE_NAME);
    gKeyboard->pressKey(KEY_F6);
    gGame->functionKeys();
    EXPECT_TRUE(testhome::exists("save/quicksavedgame.zyr"));
    EXPECT_STREQ(gGame->messageText, "Quick Save");
    removeInDir("save", QUICK_SAVE_NAME);
    gGame->functionKeys(); // still held
    EXPECT_TRUE(testhome::exists("save/quicksavedgame.zyr"));
    // Let go before the loading part: a held F6 saves on each pass and would rewrite the file that
    // is compared below.
    gKeyboard->releaseKey(KEY_F6);

    const std::string saved = testhome::readFile("save/quicksavedgame.zyr");
    gKeyboard->pressKey(KEY_F9);
    dialogs::CDialogDriver driver;
    driver.on("Restore quick saved game?", "esc");
    gGame->functionKeys();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gGame->loadRequestFlag, 0);
    EXPECT_EQ(testhome::readFile("save/quicksavedgame.zyr"), saved);
    gKeyboard->releaseKey(KEY_F9);
}
