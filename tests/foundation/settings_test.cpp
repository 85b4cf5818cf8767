// settings_test.cpp - loadSettings and saveSettings: defaults, the content filter, the control
// scheme defaults, the editor options, CRLF files and the missing-file stop.
#include "foundation/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "actors/editoroptions.h"
#include "actors/mission.h"
#include "foundation/console.h"
#include "foundation/fileio.h"
#include "game/game.h"
#include "platform/platform.h"
#include "sets/groundtypes.h"
#include "tests/foundation/settings_testfile.h"
#include "tests/support/testhome.h"

// Each test prepares the settings file, the global variables or both, calls loadSettings or
// saveSettings, and then checks the variables, the file text or the file's inode. The file and the
// globals are shared state, so tests that save and load back call resetVariables in between;
// otherwise the old values in memory would hide a key that was not stored. The last two tests
// expect loadSettings to end the process.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using settingsfile::readSettings;
using settingsfile::settingsHost;
using settingsfile::writeSettings;

// Splits at LF only: "a\nb\n" gives two lines with no empty one at the end, and a CR would stay as
// the last character of its line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

// A save that puts a new file in place of the old one can be noticed by the inode number even when
// the bytes are equal. The result is 0 when stat fails, so callers compare the text as well.
ino_t settingsInode() {
    struct stat st;
    return stat(settingsHost().c_str(), &st) == 0 ? st.st_ino : 0;
}

// With every section present but no key, loading has to fall back to defaults and saving has to
// insert each line.
const char* const HEADERS_ONLY = "[Graphics]\n[Sound]\n[Control]\n[Debug]\n[Editor]\n";

using SettingsTest = settingsfile::CSettingsTest;
using settingsfile::resetVariables;

TEST_F(SettingsTest, HeadersOnlyGivesTheDefaultsAndSaveWritesEveryKey) {
    writeSettings(HEADERS_ONLY);
    loadSettings();
    const CGame& g = *gGame;
    EXPECT_EQ(g.gamePIXX, 640);
    EXPECT_EQ(g.gamePIXY, 480);
    EXPECT_EQ(g.gameBPP, 32);
    EXPECT_EQ(g.gamma, 65536);
    EXPECT_EQ(g.subtitleMode, 1);
    // Each switch is 1 by default, hence the sum of 4; the saved lines below check them one by
    // one.
    EXPECT_EQ(g.bloodFlag + g.nudityFlag + g.foulLanguageFlag + g.shadowFlag, 4);
    EXPECT_EQ(g.keyWalk, 328);
    EXPECT_EQ(g.keyNextAmmo, 41);
    EXPECT_EQ(g.xMouseSensitivity, 65536);
    EXPECT_STREQ(rendererDLLPath, "bwxd3d.dll");
    EXPECT_EQ(gMission.fullLight, 1);   // set before reading, the key being absent
    EXPECT_EQ(dynamicRenderMode, 1);
    EXPECT_EQ(confirmNewActorNames, 1);
    EXPECT_STREQ(groundTypeDirectory, ".\\GroundTypes");

    saveSettings();
    const std::string saved = readSettings();
    // The line ends around the key make this a whole-line match, so keyWeapon1=2 would not be
    // found in keyWeapon1=20. The first key has a line end before it too, because a header
    // precedes it.
    for (const char* key :
         {"gamePIXX=640", "gamePIXY=480", "gameBPP=32", "useAGPFlag=0",
          "rendererDLLPath=bwxd3d.dll",
          "gamma=65536", "heroNumber=0", "haloMode=0", "firstTimeFlag=0", "subtitleMode=1",
          "bloodFlag=1", "nudityFlag=1", "foulLanguageFlag=1", "shadowFlag=1", "ostrikFlag=0",
          "currentBoard=0", "gameControl=0", "keyWalk=328", "keyBackup=336", "keyRun=42",
          "keyStrafe=56", "keyStrafeLeft=44", "keyStrafeRight=45", "keyRight=333", "keyLeft=331",
          "keyFire=57", "keyUseItem=28", "keyLight=33", "keyInfrared=23", "keyDraw=32",
          "keyJump=34", "keyPointUp=16", "keyPointDown=30", "keyWeapon1=2", "keyWeapon2=3",
          "keyWeapon3=4", "keyWeapon4=5", "keyWeapon5=6", "keyNextWeapon=13",
          "keyPrevWeapon=12", "keyNextItem=26", "keyPrevItem=27", "keyItemDesc=53",
          "keyNextAmmo=41", "invertMouseYAxis=0", "alwaysRun=0", "xMouseSensitivity=65536",
          "yMouseSensitivity=65536", "xCenter=0", "yCenter=0", "xStickMin=0", "xStickMax=0",
          "yStickMin=0", "yStickMax=0", "aimMode=0", "autoUseHealth=0", "logConsoleFlag=0",
          "headOfHorrorCheat=0", "renderSkyInEditor=0", "renderWaterInEditor=0",
          "fullLightInEditor=1", "disableMouseHitOnBarriers=0", "dynamicRenderMode=1",
          "confirmNewActorNames=1", "groundTypeDirectory=.\\GroundTypes"})
        EXPECT_NE(saved.find(std::string("\n") + key + "\n"), std::string::npos) << key;
    EXPECT_EQ(saved.find("useDirect3D"), std::string::npos);   // read only, never written
    // Each section's keys sit under their own header.
    EXPECT_LT(saved.find("[Graphics]"), saved.find("gamePIXX="));
    EXPECT_LT(saved.find("gamePIXX="), saved.find("[Sound]"));
    EXPECT_LT(saved.find("[Control]"), saved.find("keyWalk="));
    EXPECT_LT(saved.find("keyWalk="), saved.find("[Debug]"));
    EXPECT_LT(saved.find("[Editor]"), saved.find("groundTypeDirectory="));

    // A second save with nothing changed rewrites nothing.
    ino_t inode = settingsInode();
    saveSettings();
    EXPECT_EQ(settingsInode(), inode);
    EXPECT_EQ(readSettings(), saved);
}

TEST_F(SettingsTest, ValuesRoundTrip) {
    writeSettings(HEADERS_ONLY);
    CGame& g = *gGame;
    g.gamePIXX = 1024;
    g.gamma = 40000;
    g.gameControl = 1;
    g.keyFire = 513;
    // A negative value checks that the sign survives both writing and reading.
    g.yStickMax = -300;
    g.headOfHorrorCheat = 666;
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", "bwxdx7.dll");
    firstTimeFlag = 1;
    currentBoard = 2;
    logConsoleFlag = 1;
    gMission.renderSky = 1;
    // loadSettings sets fullLight to 1 when the key is absent, so getting 0 back shows that the
    // stored line was read.
    gMission.fullLight = 0;
    dynamicRenderMode = 3;
    confirmNewActorNames = 0;
    std::snprintf(groundTypeDirectory, sizeof groundTypeDirectory, "%s", "d:\\gt");
    saveSettings();

    // g was bound before this call and is read after it, so resetVariables must keep the object
    // gGame points to.
    resetVariables();
    loadSettings();
    EXPECT_EQ(g.gamePIXX, 1024);
    EXPECT_EQ(g.gamma, 40000);
    EXPECT_EQ(g.gameControl, 1);
    EXPECT_EQ(g.keyFire, 513);
    EXPECT_EQ(g.yStickMax, -300);
    EXPECT_EQ(g.headOfHorrorCheat, 666);
    EXPECT_STREQ(rendererDLLPath, "bwxdx7.dll");
    EXPECT_EQ(firstTimeFlag, 1);
    EXPECT_EQ(currentBoard, 2);
    EXPECT_EQ(logConsoleFlag, 1);
    EXPECT_EQ(gMission.renderSky, 1);
    EXPECT_EQ(gMission.fullLight, 0);
    EXPECT_EQ(dynamicRenderMode, 3);
    EXPECT_EQ(confirmNewActorNames, 0);
    EXPECT_STREQ(groundTypeDirectory, "d:\\gt");
}

TEST_F(SettingsTest, ReadOnlyKeysAndCurrentBoard) {
    writeSettings("[Graphics]\nuseDirect3D=1\ncurrentBoard=3\n[Control]\n");
    // 9 is neither the stored 3 nor the fallback 0, so a value left over in memory would show.
    currentBoard = 9;
    loadSettings();
    EXPECT_EQ(useDirect3D, 1);
    EXPECT_EQ(currentBoard, 3);
    writeSettings("[Graphics]\n[Control]\n");
    currentBoard = 9;   // set to 0 before it is read: an absent key gives 0
    loadSettings();
    EXPECT_EQ(currentBoard, 0);
}

TEST_F(SettingsTest, MissingControlSectionTakesSchemeZeroAndIsAppendedOnSave) {
    writeSettings("[Graphics]\n[Sound]\n[Debug]\n[Editor]\n");
    CGame& g = *gGame;
    g.keyWalk = 1;   // whatever was held, the scheme's defaults are set before the keys
    loadSettings();
    EXPECT_EQ(g.keyWalk, 328);
    EXPECT_EQ(g.keyJump, 34);
    EXPECT_EQ(g.aimMode, 0);

    saveSettings();
    std::vector<std::string> lines = linesOf(readSettings());
    // The Control section is the last one; the header and the first key written
    // (gameControl) were appended, every later key inserted directly under the header.
    auto header = std::find(lines.begin(), lines.end(), "[Control]");
    // This must stop the test on failure, since header + 1 would be past the end of the vector.
    ASSERT_NE(header, lines.end());
    std::vector<std::string> control(header + 1, lines.end());
    // Counts every line after the header, so it also shows that no other section follows. The
    // order is reversed: of the keys numbered from 0 as written, key n lands at index 39 - n,
    // which puts keyWalk (1) at 38 and aimMode (38) at 1.
    ASSERT_EQ(control.size(), 40u);
    EXPECT_EQ(control.front(), "autoUseHealth=0");
    EXPECT_EQ(control[1], "aimMode=0");
    EXPECT_EQ(control[38], "keyWalk=328");
    EXPECT_EQ(control.back(), "gameControl=0");
    EXPECT_GT(header - lines.begin(), std::find(lines.begin(), lines.end(), "[Editor]") -
                                          lines.begin());
}

TEST_F(SettingsTest, ContentFilterForcesSwitchesOffAndLeavesTheirLines) {
    const std::string graphics =
        "[Graphics]\nbloodFlag=1\nnudityFlag=1\nfoulLanguageFlag=1\nshadowFlag=1\nostrikFlag=1\n";
    writeSettings(graphics + "[Sound]\n[Control]\n[Debug]\n[Editor]\n");
    loadSettings();
    CGame& g = *gGame;
    EXPECT_EQ(g.bloodFlag, 0);
    EXPECT_EQ(g.nudityFlag, 0);
    EXPECT_EQ(g.foulLanguageFlag, 0);
    // Unlike the three switches above, shadowFlag keeps its stored value when the filter is on;
    // only its writing is held back.
    EXPECT_EQ(g.shadowFlag, 1);
    g.shadowFlag = 0;   // not written while the filter is on
    saveSettings();
    const std::string saved = readSettings();
    // Blood is saved as the forced 0, but the nudity and foul-language lines keep their 1 although
    // the variables hold 0, so the stored choice is not lost.
    EXPECT_NE(saved.find("\nbloodFlag=0\n"), std::string::npos);
    EXPECT_NE(saved.find("\nnudityFlag=1\n"), std::string::npos);
    EXPECT_NE(saved.find("\nfoulLanguageFlag=1\n"), std::string::npos);
    EXPECT_NE(saved.find("\nshadowFlag=1\n"), std::string::npos);
    // Shows that the old line was replaced and not left beside the new one.
    EXPECT_EQ(saved.find("bloodFlag=1"), std::string::npos);
}

TEST_F(SettingsTest, LastLineWithoutLineEnd) {
    // Graphics comes last here so that the unended line is one of its keys; 800 differs from the
    // default 640.
    writeSettings("[Sound]\n[Control]\n[Graphics]\ngamePIXX=800");
    loadSettings();
    EXPECT_EQ(gGame->gamePIXX, 800);
}

TEST_F(SettingsTest, CrlfFileRoundTrips) {
    // A complete file, every key present, in CRLF form with values of its own.
    writeSettings(HEADERS_ONLY);
    gGame->gamePIXX = 800;
    gGame->keyFire = 29;
    std::snprintf(groundTypeDirectory, sizeof groundTypeDirectory, "%s", "gt");
    saveSettings();
    std::string crlf;
    // The saved file has LF ends, which linesOf removes, so each line gets exactly one CR.
    // Starting from a saved file matters: a missing key would be inserted by the next save and
    // cause a rewrite.
    for (const std::string& line : linesOf(readSettings())) crlf += line + "\r\n";
    writeSettings(crlf);

    resetVariables();
    loadSettings();
    EXPECT_EQ(gGame->gamePIXX, 800);
    EXPECT_EQ(gGame->keyFire, 29);
    EXPECT_STREQ(groundTypeDirectory, "gt");
    // Nothing changed: the file stays as it was, CRs included.
    ino_t inode = settingsInode();
    saveSettings();
    EXPECT_EQ(settingsInode(), inode);
    EXPECT_EQ(readSettings(), crlf);

    // A changed value rewrites the file with LF lines; it reads back the same.
    gGame->gamePIXY = 600;
    saveSettings();
    EXPECT_EQ(readSettings().find('\r'), std::string::npos);
    resetVariables();
    loadSettings();
    EXPECT_EQ(gGame->gamePIXX, 800);
    EXPECT_EQ(gGame->gamePIXY, 600);
    EXPECT_EQ(gGame->keyFire, 29);
}

TEST_F(SettingsTest, ReadOnlyFileIsMadeWritable) {
    writeSettings(HEADERS_ONLY);
    chmod(settingsHost().c_str(), 0444);
    loadSettings();
    struct stat st;
    ASSERT_EQ(stat(settingsHost().c_str(), &st), 0);
    // Looks at the owner's write bit instead of trying to write, because a privileged user could
    // write to a 0444 file anyway.
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

using SettingsDeathTest = SettingsTest;

// No file is written first, so this relies on the fixture starting without one. EXPECT_EXIT runs
// the call in a child process, so the exit does not end the test program.
TEST_F(SettingsDeathTest, MissingFileStops) {
    EXPECT_EXIT(loadSettings(), testing::ExitedWithCode(1),
                "Please copy Grimholt to your hard drive");
}

TEST_F(SettingsDeathTest, FileThatCannotBeMadeWritableStops) {
    writeSettings(HEADERS_ONLY);
    setMakeFileWritableFailure(true);
    EXPECT_EXIT(loadSettings(), testing::ExitedWithCode(1),
                "Please copy Grimholt to your hard drive");
    // The child's exit does not undo the setting in this process, so it is cleared here for later
    // tests. EXPECT_EXIT does not return on failure, so this line is reached either way.
    setMakeFileWritableFailure(false);
}

} // namespace
