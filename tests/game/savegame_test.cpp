// savegame_test.cpp - saved games in-process: a one-set mission with the test hero saved and
// loaded again to the same bytes, the compressed forms, the version table, old and damaged
// files, failed saves, the typed names and the quick save and load keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "foundation/fileio.h"
#include "foundation/lzw.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/heroplaceholder.h"
#include "game/herotable.h"
#include "game/savegame.h"
#include "platform/headless.h"
#include "sets/set.h"
#include "tests/actors/missiontest.h"
#include "tests/sets/setscene.h"
#include "tests/support/dialogs.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {

// The file's text with the first occurrence of `from` replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // When `from` does not occur, the text comes back unchanged and without complaint, so a case
    // built on a marker that no longer matches would load an unedited save.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The text cut before the line that starts with `marker` (the rest of the file dropped).
std::string cutBefore(const std::string& text, const std::string& marker) {
    // The newline in front of the marker ties the match to a line start, so a marker on the very
    // first line is not found. The kept text includes that newline: "a\nFire state\n" cut at "Fire
    // state" gives "a\n".
    const size_t at = text.find("\n" + marker);
    return at == std::string::npos ? text : text.substr(0, at + 1);
}

// The text from the line that starts with `marker` on.
std::string from(const std::string& text, const std::string& marker) {
    // A missing marker gives an empty string here, while cutBefore() gives the whole text. Nesting
    // the two lifts out one block: cutBefore(from(v9, "Light state"), "Game stats") starts at the
    // light line and stops before the statistics.
    const size_t at = text.find("\n" + marker);
    return at == std::string::npos ? std::string() : text.substr(at + 1);
}

// Gives the bare LZW body; the callers put the four header bytes in front. The encoder is built
// from the SAVED_GAME_LZW constants, and the bodies made here must stay readable to loadGame().
std::string packed(const std::string& plain) {
    CLZWCompress encoder(SAVED_GAME_LZW_CAPACITY, SAVED_GAME_LZW_ROOT_BITS);
    encoder.reset();
    // Text that packs badly can grow, so the buffer is generous: 10 bytes of input get 46.
    std::vector<uint8_t> out(plain.size() * 3 + 16);
    int32_t left = int32_t(plain.size()), capacity = int32_t(out.size());
    encoder.processBufferToBuffer(reinterpret_cast<const uint8_t*>(plain.data()), left, out.data(),
                                  capacity, 1);
    // The call leaves in `capacity` the bytes it did not use, so the packed text ends that far
    // before the end of the buffer: 46 bytes with 30 left over give a result of 16.
    return std::string(out.begin(), out.end() - capacity);
}

// Each test starts from the same small mission in memory and an emptied set of save names. The
// usual path is saveGame(), an edit of the text read back with saved(), put() under another name,
// forget(), then loadGame(), so that what is checked afterwards comes from the load.
class SavedGame : public edtest::CToolkitTest {
protected:
    // The sample folder (the loading screen's moon) in a fresh program folder.
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
        edtest::CToolkitTest::SetUp();
        // Several tests check that a file is absent, and the quick load test needs to begin
        // without its save, so the names used here must not survive from an earlier test.
        for (const char* name : {"a.zyr", "b.zyr", "c.zyr", "quicksavedgame.zyr", "MYGAME.zyr",
                                 "X.zyr"})
            removeInDir("save", name);
        makeFolder("save");
        // The read-only case of the failed saves takes write permission from this folder; setting
        // the mode here and in TearDown() keeps that from reaching another test.
        chmod(testhome::hostFile("save").c_str(), 0755);
        gLastGameFile[0] = 0;
        // A save is refused while this is 2, as NoSaveDuringACinematic shows, so the other tests
        // need it at 0.
        gGame->letterboxMode = 0;
        gGame->loadRequestFlag = 0;
        gRestoreLightStates = 0;
        // The set of the mission: the sets' test room, whose geometry stays loaded when a load
        // reads the set again.
        setscene::buildTestSet("setcam");
        // The mission names room.set as its set 0, so the file has to be written before a load can
        // read the set again.
        gSet.save("room.set");
        buildMission();
    }
    // Puts the globals back by hand, since the mission, set, gore, fire and event state all
    // outlive the fixture object. The base class is torn down last, after everything built on top
    // of it.
    void TearDown() override {
        chmod(testhome::hostFile("save").c_str(), 0755);
        gSit->release();
        gSit->currentSet = -1;
        setscene::resetSet();
        gGore->reset();
        gSit->resetWorld(); // the models the characters' setup loaded
        gFire.reset();
        gEventList.clearGameFlags();
        gRestoreLightStates = 0;
        gLastGameFile[0] = 0;
        gGame->levelTime = gGame->missionTime = 0.0f;
        gGame->levelBodyCount = gGame->totalBodyCount = 0;
        gGame->loadRequestFlag = 0;
        gGame->loadRequestName[0] = 0;
        edtest::CToolkitTest::TearDown();
    }

    // A one-set mission ("castle", set 0 entered already) with the test hero made from its
    // placeholder, a crate and a blood pool; play statistics.
    static void buildMission() {
        missiontest::install();
        missiontest::gHeroArchive = false;
        gSit->init();
        copyString(gSit->rootName, sizeof gSit->rootName, "castle");
        gGame->heroNumber = 2;
        gHeroCount = 0;
        gSit->setCount = 1;
        copyString(gSit->setNames[0], sizeof gSit->setNames[0], "room.set");
        gSit->currentSet = 0;
        gSit->actorsPrepared = 1;
        auto* place = static_cast<CHeroPlaceholder*>(missiontest::place("CHeroPlaceholder", "P0"));
        place->index = 0;
        // A failed ASSERT leaves only this function, but a fatal failure during SetUp() also makes
        // gtest skip the test body, so no test runs without its hero.
        ASSERT_EQ(gSit->createHeros(), 1);
        auto* crate =
            static_cast<missiontest::CTestCrate*>(missiontest::place("CCrate", "Crate1", 2.0f));
        crate->count = 7;
        missiontest::fillBlood();
        gEventList.setGameFlag("doorOpen", 1);
        // Both times are exact in binary (12.5 and 80.25), so printing them with six decimals and
        // reading them back loses nothing. The four statistics differ from each other and from
        // zero, which exposes a swapped or skipped field.
        gGame->levelTime = 12.5f;
        gGame->missionTime = 80.25f;
        gGame->levelBodyCount = 3;
        gGame->totalBodyCount = 9;
    }
    static std::string saved(const char* name) { return testhome::readFile(std::string("save/") + name); }
    static void put(const char* name, const std::string& bytes) {
        testhome::writeFile(std::string("save/") + name, bytes);
    }
    // A clean slate before a load: no mission, empty pools, other statistics.
    static void forget() {
        // gRestoreLightStates is not reset here; a test that loads several times has to allow for
        // the value left by the load before.
        gSit->release();
        gHeroCount = 0;
        gLocalHero = nullptr;
        gGore->reset();
        gFire.reset();
        gGame->levelTime = gGame->missionTime = 0.0f;
        gGame->levelBodyCount = gGame->totalBodyCount = 0;
    }
};

} // namespace

TEST_F(SavedGame, ASaveLoadedAndSavedAgainIsTheSameFile) {
    gGame->saveGame("a.zyr");
    const std::string first = saved("a.zyr");
    ASSERT_FALSE(first.empty());
    // rfind() with position 0 can match only at the start, so this is a prefix test: the version
    // header must be the first thing in the file.
    EXPECT_EQ(first.rfind("// .ZYR file version\n9\n", 0), 0u);
    EXPECT_NE(first.find("// Hero count, local hero index, hero list\n1, 0\n"), std::string::npos);
    EXPECT_NE(first.find("Game stats\n12.500000,80.250000,3,9\n"), std::string::npos);
    EXPECT_STREQ(gLastGameFile, "a.zyr");

    forget();
    gGame->loadGame("a.zyr", 0);
    ASSERT_EQ(gHeroCount, 1);
    ASSERT_NE(gLocalHero, nullptr);
    // Compares pointers: the local hero has to be the very actor the mission holds under that
    // name, not a second object with equal contents.
    EXPECT_EQ(gLocalHero, gSit->findActor(gLocalHero->name));
    EXPECT_EQ(gGame->levelBodyCount, 3);
    EXPECT_FLOAT_EQ(gGame->missionTime, 80.25f);
    EXPECT_EQ(gGore->poolCount, 1);
    EXPECT_EQ(gGame->loadingSavedGameFlag, 0);
    EXPECT_EQ(gRestoreLightStates, 1);
    gGame->saveGame("b.zyr");
    // Comparing whole files also covers the state not checked one by one above: anything written
    // by the first save and lost or altered by the load shows up as a difference.
    EXPECT_EQ(saved("b.zyr"), first);
}

TEST_F(SavedGame, CompressedFormsLoadLikeThePlainText) {
    gGame->saveGame("a.zyr");
    const std::string plain = saved("a.zyr");
    const std::string body = packed(plain);
    // The explicit length 4 keeps the zero byte, which a plain C string constructor would drop.
    // The x after LZW shows that the fourth byte need not be zero for that form.
    for (const std::string& head : {std::string("EFD\0", 4), std::string("LZWx")}) {
        SCOPED_TRACE(head.substr(0, 3));
        put("c.zyr", head + body);
        forget();
        gGame->loadGame("c.zyr", 0);
        ASSERT_EQ(gHeroCount, 1);
        EXPECT_EQ(gGame->totalBodyCount, 9);
        gGame->saveGame("b.zyr");
        // The comparison is with the plain text, so a game loaded from a packed file is still
        // saved unpacked.
        EXPECT_EQ(saved("b.zyr"), plain);
        // The unpacked text leaves no file behind.
        EXPECT_FALSE(testhome::exists("save/c.zyr.load.tmp"));
    }
}

// Each damaged file must lead to a box that the driver can answer, and the load must then return.
// Since forget() set the hero count to 0, finding 0 afterwards shows that the refused load created
// no hero.
TEST_F(SavedGame, DamagedCompressedFilesEndInAnErrorBox) {
    gGame->saveGame("a.zyr");
    const std::string body = packed(saved("a.zyr"));
    struct SCase {
        const char* what;
        std::string bytes;
    };
    // Cut inside the header; codes that are all ones (every code the highest there is).
    const std::vector<SCase> cases = {
        {"cut", std::string("EFD\0", 4) + body.substr(0, 6)},
        {"bad codes", std::string("LZW\0", 4) + std::string(64, '\xff')},
        {"nothing", std::string("EFD\0", 4)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        put("c.zyr", c.bytes);
        forget();
        dialogs::CDialogDriver driver;
        driver.on("Error", "enter");
        gGame->loadGame("c.zyr", 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(gHeroCount, 0);
    }
}

TEST_F(SavedGame, TheVersionTableDecidesWhatIsRead) {
    gGame->saveGame("a.zyr");
    const std::string v9 = saved("a.zyr");
    const std::string head = "// .ZYR file version\n9\n";
    // Up to the script block, and the blocks after it.
    const std::string upToFire = cutBefore(v9, "Fire state");
    const std::string lights = cutBefore(from(v9, "Light state"), "Game stats");
    const std::string stats = cutBefore(from(v9, "Game stats"), "Set state");
    // from() returns nothing for a missing marker, which would silently turn the version 6 case
    // into one without lights.
    ASSERT_FALSE(lights.empty());
    ASSERT_FALSE(stats.empty());
    // Builds an older file out of the current one: the 9 in the header becomes `v`, everything
    // from the fire state on is dropped, and `rest` takes its place. version(6, lights) is thus
    // the mission and script text followed by the light block alone.
    const auto version = [&](int v, const std::string& rest) {
        return replaced(upToFire, head, "// .ZYR file version\n" + std::to_string(v) + "\n") +
               rest;
    };
    struct SCase {
        int version;
        std::string text;
        int goreAfter; // pools after the load (the mission body loads 1)
        int restore;   // gRestoreLightStates
        float missionTime;
    };
    // The time stays at the 0 set by forget() until version 8, whose text still has the statistics
    // with 80.25. The cases expecting 0 for gRestoreLightStates come before those expecting 1, so
    // no 1 from an earlier case can be carried into them.
    const std::vector<SCase> cases = {
        {3, version(3, ""), 0, 0, 0.0f},
        {4, version(4, missiontest::NO_GORE), 0, 0, 0.0f},
        {5, version(5, ""), 1, 0, 0.0f},
        {6, version(6, lights), 1, 1, 0.0f},
        {8, replaced(cutBefore(v9, "Set state"), head, "// .ZYR file version\n8\n"), 1, 1,
         80.25f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version);
        put("c.zyr", c.text);
        forget();
        // Starting from one pool makes the zeros expected for versions 3 and 4 meaningful: the
        // load itself has to empty the pools.
        gGore->poolCount = 1; // what the load finds
        gGame->loadGame("c.zyr", 0);
        ASSERT_EQ(gHeroCount, 1);
        EXPECT_EQ(gGore->poolCount, c.goreAfter);
        EXPECT_EQ(gRestoreLightStates, c.restore);
        EXPECT_FLOAT_EQ(gGame->missionTime, c.missionTime);
    }
}

TEST_F(SavedGame, LightStatesAreReadWithTheirCount) {
    gGame->saveGame("a.zyr");
    const std::string v9 = saved("a.zyr");
    const std::string lights = cutBefore(from(v9, "Light state"), "Game stats");
    put("c.zyr", replaced(v9, lights, "Light state\n3\n0\n1\n2\n"));
    forget();
    gGame->loadGame("c.zyr", 0);
    ASSERT_EQ(gHeroCount, 1);
    EXPECT_EQ(gRestoreLightStates, 1);
    // Element 0 holds the count and the states follow it, so a block of 3 lights fills four
    // elements. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<int32_t>(gLightStates, gLightStates + 4)),
              (std::vector<int32_t>{3, 0, 1, 2}));

    // A negative count, or more than the rest of the file holds, is refused in a box.
    for (const char* count : {"-1", "2000000000"}) {
        SCOPED_TRACE(count);
        put("c.zyr", replaced(v9, lights, std::string("Light state\n") + count + "\n"));
        forget();
        dialogs::CDialogDriver driver;
        driver.on("c.zyr", "enter");
        gGame->loadGame("c.zyr", 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
}

TEST_F(SavedGame, AnOldFileIsToldAndTheChooserAsksAgain) {
    put("c.zyr", "CInventory 3\n0\n");
    // Chosen: the message, then the chooser again (Escape ends the load).
    {
        // c.zyr is the only save in the folder, so Enter picks it. The message shows the name in
        // capitals when it comes from the chooser and as given when the caller passes it.
        dialogs::CDialogDriver driver;
        driver.on("Select file to load", "enter")
            .on("Can't load old save game file C.ZYR.  Sorry.", "enter")
            .on("Select file to load", "esc");
        gGame->loadGame(nullptr, 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    // Given by name: the message ends the load; version 2 is old too.
    for (const char* text : {"CInventory 3\n", "// .ZYR file version\n2\n"}) {
        put("c.zyr", text);
        dialogs::CDialogDriver driver;
        driver.on("Can't load old save game file c.zyr.  Sorry.", "enter");
        gGame->loadGame("c.zyr", 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        // The flag has to be cleared when a load is given up as well, not just after a successful
        // one.
        EXPECT_EQ(gGame->loadingSavedGameFlag, 0);
    }
}

TEST_F(SavedGame, DamagedHeroListsAreRefusedNamingTheFile) {
    gGame->saveGame("a.zyr");
    const std::string v9 = saved("a.zyr");
    const std::string heroLine = "// Hero count, local hero index, hero list\n1, 0\n";
    struct SCase {
        const char* to;
        const char* shown;
    };
    // The file describes one hero, so a count of 5 asks for more than it has, and with a count of
    // 1 the only valid local index is 0.
    const std::vector<SCase> cases = {
        {"// Hero count, local hero index, hero list\n5, 0\n", "save\\c.zyr"},
        {"// Hero count, local hero index, hero list\n1, 1\n", "save\\c.zyr"},
        {"// Hero count, local hero index, hero list\n1, 0\nNobody\n", "Can't find hero Nobody."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = replaced(v9, heroLine, c.to);
        if (std::string(c.to).find("Nobody") != std::string::npos) {
            // The hero's own name line goes; Nobody stands in its place.
            const size_t at = text.find("Nobody\n") + 7;
            // `at` lies just past the 7 characters of "Nobody\n"; the erase takes the old name
            // with its newline, so the list still has one name for its count of 1.
            text.erase(at, text.find('\n', at) - at + 1);
        }
        put("c.zyr", text);
        forget();
        dialogs::CDialogDriver driver;
        driver.on(c.shown, "enter");
        gGame->loadGame("c.zyr", 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    // A name longer than 199 characters.
    put("c.zyr", replaced(v9, heroLine, heroLine + std::string(250, 'h') + "\n"));
    forget();
    dialogs::CDialogDriver driver;
    driver.on("longer than 199", "enter");
    gGame->loadGame("c.zyr", 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

TEST_F(SavedGame, AFailedSaveWarnsAndKeepsTheEarlierFile) {
    gGame->saveGame("a.zyr");
    const std::string before = saved("a.zyr");
    // Makes the state in memory differ from the file; otherwise a save that wrongly went through
    // would leave the same bytes and pass unnoticed.
    gGame->levelBodyCount = 42;
    const std::string folder = testhome::hostFile("save");
    const std::string file = testhome::hostFile("save/a.zyr");
    struct SCase {
        const char* what;
        std::function<bool()> arm; // false: this failure cannot be made here
        std::function<void()> disarm;
    };
    // The write and rename failures are aimed at a.zyr.tmp, the name the text is written under
    // before it replaces a.zyr. That order is what lets the earlier save survive a failure
    // halfway.
    const std::vector<SCase> cases = {
        {"read-only folder",
         [&] {
             chmod(folder.c_str(), 0555);
             return access(folder.c_str(), W_OK) != 0; // root writes anyway
         },
         [&] { chmod(folder.c_str(), 0755); }},
        {"full disk",
         [] {
             setWriteFailure("a.zyr.tmp", 100);
             return true;
         },
         [] { setWriteFailure(nullptr, 0); }},
        {"failed rename",
         [] {
             setRenameFailure("a.zyr.tmp");
             return true;
         },
         [] { setRenameFailure(nullptr); }},
        {"read-only file",
         [&] {
             // On POSIX a rename replaces a file whatever the file's own mode, as the folder's
             // permission decides, so the save has to notice this case itself.
             chmod(file.c_str(), 0444);
             return true;
         },
         [&] { chmod(file.c_str(), 0644); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool armed = c.arm();
        if (armed) {
            gLastGameFile[0] = 0;
            dialogs::CDialogDriver driver;
            driver.on("Warning!  Your game didn't save.", "enter");
            gGame->saveGame("a.zyr");
            EXPECT_TRUE(driver.finished()) << driver.pending();
            EXPECT_STREQ(gLastGameFile, "");
        }
        // Runs even when the case was not armed, because arm() has already changed the folder's
        // mode by the time it finds that root can write. The next case also needs the failure
        // gone.
        c.disarm();
        EXPECT_EQ(saved("a.zyr"), before);
        EXPECT_FALSE(testhome::exists("save/a.zyr.tmp"));
    }
}

TEST_F(SavedGame, TypedNamesStayInTheSaveFolder) {
    for (const auto& [typed, file] : std::vector<std::pair<std::string, std::string>>{
             {"mygame.txt", "save/mygame.zyr"}, {"../x", "save/x.zyr"}}) {
        SCOPED_TRACE(typed);
        char name[MAX_PATH_SIZE];
        savedGameFileName(typed.c_str(), true, name, sizeof name);
        dialogs::CDialogDriver driver;
        driver.on("Save game", "type:" + typed + "|enter");
        gGame->saveGame(nullptr);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        SFileInfo info{};
        copyString(info.name, sizeof info.name, file.c_str());
        EXPECT_EQ(getDiskFileInfo(&info), 1);
        // The +5 skips "save/". Case is ignored, so the recorded name may differ from the typed
        // one in capitals.
        EXPECT_TRUE(equalFolded(gLastGameFile, file.c_str() + 5));
    }
    char name[MAX_PATH_SIZE];
    // Backslashes count as folder separators too, so only the last part remains; a name of nothing
    // but dots ends up empty.
    savedGameFileName("..\\..\\evil.zyr", false, name, sizeof name);
    EXPECT_STREQ(name, "evil.zyr");
    savedGameFileName("...", true, name, sizeof name);
    EXPECT_STREQ(name, "");
    // The prompts start from the last saved game, not from a mission.
    for (const auto& [last, shown] : std::vector<std::pair<const char*, const char*>>{
             {"castle.msn", ""}, {"old.ZYR", "old.ZYR"}, {"zyr", ""}}) {
        copyString(gLastGameFile, sizeof gLastGameFile, last);
        savedGameDefaultName(name, sizeof name);
        EXPECT_STREQ(name, shown) << last;
    }
}

TEST_F(SavedGame, NoSaveDuringACinematic) {
    gGame->letterboxMode = 2;
    dialogs::CDialogDriver driver;
    driver.on("Unable to save during cinematic", "enter");
    gGame->saveGame("a.zyr");
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // SetUp() removed a.zyr, so its absence shows that the refusal came before anything was
    // written under that name.
    EXPECT_FALSE(testhome::exists("save/a.zyr"));
}

TEST_F(SavedGame, QuickLoadAsksAndRequests) {
    // Without the file: the message only.
    quickLoadRequest();
    EXPECT_STREQ(gGame->messageText, "No quicked saved game to load");
    gGame->saveGame(QUICK_SAVE_NAME);
    {
        dialogs::CDialogDriver driver;
        driver.on("Restore quick saved game?", "esc");
        quickLoadRequest();
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(gGame->loadRequestFlag, 0);
    }
    dialogs::CDialogDriver driver;
    driver.on("Restore quick saved game?", "enter");
    // The key only leaves a request: the flag and the name are set for a later load, and Escape in
    // the block above left the flag at 0.
    quickLoadRequest();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gGame->loadRequestFlag, 1);
    EXPECT_STREQ(gGame->loadRequestName, "quicksavedgame.zyr");
}
