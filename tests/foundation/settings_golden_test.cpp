// settings_golden_test.cpp - saveSettings writes exactly these bytes: defaults and changed values,
// into a file with every key in file order, with only the section headers and with nothing, and
// under the content filter; and every row of the settings tables round-trips in its section.
#include "foundation/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "actors/editoroptions.h"
#include "actors/mission.h"
#include "foundation/console.h"
#include "game/game.h"
#include "sets/groundtypes.h"
#include "tests/foundation/settings_testfile.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using settingsfile::readSettings;
using settingsfile::writeSettings;

using settingsfile::resetVariables;

void keepDefaults() {}

// Every saved variable away from its default, each integer with a value of its own.
void changeEveryValue() {
    CGame& g = *gGame;
    int32_t value = 1000;
    for (int32_t* field :
         {&g.gamePIXX, &g.gamePIXY, &g.gameBPP, &useAGPFlag, &g.gamma, &g.heroNumber,
          &g.haloMode, &firstTimeFlag, &g.subtitleMode, &g.bloodFlag, &g.nudityFlag,
          &g.foulLanguageFlag, &g.shadowFlag, &currentBoard, &g.gameControl, &g.keyWalk,
          &g.keyBackup, &g.keyRun, &g.keyStrafe, &g.keyStrafeLeft, &g.keyStrafeRight, &g.keyRight,
          &g.keyLeft, &g.keyFire, &g.keyUseItem, &g.keyLight, &g.keyInfrared, &g.keyDraw,
          &g.keyJump, &g.keyPointUp, &g.keyPointDown, &g.keyWeapon1, &g.keyWeapon2, &g.keyWeapon3,
          &g.keyWeapon4, &g.keyWeapon5, &g.keyNextWeapon, &g.keyPrevWeapon, &g.keyNextItem,
          &g.keyPrevItem, &g.keyItemDesc, &g.keyNextAmmo, &g.invertMouseYAxis, &g.alwaysRun,
          &g.xMouseSensitivity, &g.yMouseSensitivity, &g.xCenter, &g.yCenter, &g.xStickMin,
          &g.xStickMax, &g.yStickMin, &g.yStickMax, &g.aimMode, &g.autoUseHealth,
          &logConsoleFlag, &g.headOfHorrorCheat, &gMission.renderSky, &gMission.renderWater,
          &gMission.fullLight, &disableMouseHitOnBarriers, &dynamicRenderMode,
          &confirmNewActorNames})
        *field = value++;
    g.xStickMin = -32768;
    g.yStickMin = -1;
    useDirect3D = 1;   // read only: never written
    std::snprintf(rendererDLLPath, sizeof rendererDLLPath, "%s", "drivers\\hw2.dll");
    std::snprintf(groundTypeDirectory, sizeof groundTypeDirectory, "%s", "d:\\ground types");
}

// The content filter on, and every switch it guards changed.
void filterOn() {
    CGame& g = *gGame;
    g.vintleFlag = 1;
    g.bloodFlag = g.nudityFlag = g.foulLanguageFlag = g.shadowFlag = 0;
}

// Only the section headers, with a device name in the Sound section that names no device.
const std::string HEADERS_ONLY =
    "[Graphics]\n[Sound]\nDeviceName=Primary\n[Control]\n[Debug]\n[Editor]\n";

// The sound system's keys at their defaults: the automatic choice of the headless (null) audio
// backend and the three effect channels of the sound object, in file order, and as saved under
// the header (the stale device name replaced in place, the others inserted above it).
const std::string SOUND_KEYS =
    "DeviceName=DirectSound: Null audio output\nBits=16\nChannels=2\nHz=22050\n"
    "HwMixingEnabled=1\nMaxSwLatency=0.5\nMute=0\nSfxChannel0Enabled=1\nSfxChannel0Vol=1\n"
    "SfxChannel1Enabled=1\nSfxChannel1Vol=1\nSfxChannel2Enabled=1\nSfxChannel2Vol=1\n";
const std::string SOUND_KEYS_REVERSED =
    "SfxChannel2Vol=1\nSfxChannel2Enabled=1\nSfxChannel1Vol=1\nSfxChannel1Enabled=1\n"
    "SfxChannel0Vol=1\nSfxChannel0Enabled=1\nMute=0\nMaxSwLatency=0.5\nHwMixingEnabled=1\n"
    "Hz=22050\nChannels=2\nBits=16\nDeviceName=DirectSound: Null audio output\n";

// The text with the keys put under its Sound header.
std::string withSound(const char* text, const std::string& keys) {
    std::string out = text;
    const size_t at = out.find("[Sound]\n");
    if (at != std::string::npos) out.insert(at + 8, keys);
    return out;
}

// A file with every key in file order (the read-only useDirect3D included) at its default.
const char* const FILE_ORDER_DEFAULTS_TEXT = R"([Graphics]
gamePIXX=640
gamePIXY=480
gameBPP=32
useDirect3D=0
useAGPFlag=0
rendererDLLPath=bwxd3d.dll
gamma=65536
heroNumber=0
haloMode=0
firstTimeFlag=0
subtitleMode=1
bloodFlag=1
nudityFlag=1
foulLanguageFlag=1
shadowFlag=1
ostrikFlag=0
currentBoard=0
[Sound]
[Control]
gameControl=0
keyWalk=328
keyBackup=336
keyRun=42
keyStrafe=56
keyStrafeLeft=44
keyStrafeRight=45
keyRight=333
keyLeft=331
keyFire=57
keyUseItem=28
keyLight=33
keyInfrared=23
keyDraw=32
keyJump=34
keyPointUp=16
keyPointDown=30
keyWeapon1=2
keyWeapon2=3
keyWeapon3=4
keyWeapon4=5
keyWeapon5=6
keyNextWeapon=13
keyPrevWeapon=12
keyNextItem=26
keyPrevItem=27
keyItemDesc=53
keyNextAmmo=41
invertMouseYAxis=0
alwaysRun=0
xMouseSensitivity=65536
yMouseSensitivity=65536
xCenter=0
yCenter=0
xStickMin=0
xStickMax=0
yStickMin=0
yStickMax=0
aimMode=0
autoUseHealth=0
[Debug]
logConsoleFlag=0
headOfHorrorCheat=0
[Editor]
renderSkyInEditor=0
renderWaterInEditor=0
fullLightInEditor=0
disableMouseHitOnBarriers=0
dynamicRenderMode=1
confirmNewActorNames=1
groundTypeDirectory=.\GroundTypes
)";

// FILE_ORDER_DEFAULTS after changeEveryValue: every line replaced in place.
const char* const FILE_ORDER_CHANGED_TEXT = R"([Graphics]
gamePIXX=1000
gamePIXY=1001
gameBPP=1002
useDirect3D=0
useAGPFlag=1003
rendererDLLPath=drivers\hw2.dll
gamma=1004
heroNumber=1005
haloMode=1006
firstTimeFlag=1007
subtitleMode=1008
bloodFlag=1009
nudityFlag=1010
foulLanguageFlag=1011
shadowFlag=1012
ostrikFlag=0
currentBoard=1013
[Sound]
[Control]
gameControl=1014
keyWalk=1015
keyBackup=1016
keyRun=1017
keyStrafe=1018
keyStrafeLeft=1019
keyStrafeRight=1020
keyRight=1021
keyLeft=1022
keyFire=1023
keyUseItem=1024
keyLight=1025
keyInfrared=1026
keyDraw=1027
keyJump=1028
keyPointUp=1029
keyPointDown=1030
keyWeapon1=1031
keyWeapon2=1032
keyWeapon3=1033
keyWeapon4=1034
keyWeapon5=1035
keyNextWeapon=1036
keyPrevWeapon=1037
keyNextItem=1038
keyPrevItem=1039
keyItemDesc=1040
keyNextAmmo=1041
invertMouseYAxis=1042
alwaysRun=1043
xMouseSensitivity=1044
yMouseSensitivity=1045
xCenter=1046
yCenter=1047
xStickMin=-32768
xStickMax=1049
yStickMin=-1
yStickMax=1051
aimMode=1052
autoUseHealth=1053
[Debug]
logConsoleFlag=1054
headOfHorrorCheat=1055
[Editor]
renderSkyInEditor=1056
renderWaterInEditor=1057
fullLightInEditor=1058
disableMouseHitOnBarriers=1059
dynamicRenderMode=1060
confirmNewActorNames=1061
groundTypeDirectory=d:\ground types
)";

// The defaults saved into HEADERS_ONLY: every key is inserted directly under its header, so each
// section holds its keys in reverse file order.
const char* const REVERSED_DEFAULTS_TEXT = R"([Graphics]
currentBoard=0
ostrikFlag=0
shadowFlag=1
foulLanguageFlag=1
nudityFlag=1
bloodFlag=1
subtitleMode=1
firstTimeFlag=0
haloMode=0
heroNumber=0
gamma=65536
rendererDLLPath=bwxd3d.dll
useAGPFlag=0
gameBPP=32
gamePIXY=480
gamePIXX=640
[Sound]
[Control]
autoUseHealth=0
aimMode=0
yStickMax=0
yStickMin=0
xStickMax=0
xStickMin=0
yCenter=0
xCenter=0
yMouseSensitivity=65536
xMouseSensitivity=65536
alwaysRun=0
invertMouseYAxis=0
keyNextAmmo=41
keyItemDesc=53
keyPrevItem=27
keyNextItem=26
keyPrevWeapon=12
keyNextWeapon=13
keyWeapon5=6
keyWeapon4=5
keyWeapon3=4
keyWeapon2=3
keyWeapon1=2
keyPointDown=30
keyPointUp=16
keyJump=34
keyDraw=32
keyInfrared=23
keyLight=33
keyUseItem=28
keyFire=57
keyLeft=331
keyRight=333
keyStrafeRight=45
keyStrafeLeft=44
keyStrafe=56
keyRun=42
keyBackup=336
keyWalk=328
gameControl=0
[Debug]
headOfHorrorCheat=0
logConsoleFlag=0
[Editor]
groundTypeDirectory=.\GroundTypes
confirmNewActorNames=1
dynamicRenderMode=1
disableMouseHitOnBarriers=0
fullLightInEditor=0
renderWaterInEditor=0
renderSkyInEditor=0
)";

// changeEveryValue saved into HEADERS_ONLY, or into REVERSED_DEFAULTS in place.
const char* const REVERSED_CHANGED_TEXT = R"([Graphics]
currentBoard=1013
ostrikFlag=0
shadowFlag=1012
foulLanguageFlag=1011
nudityFlag=1010
bloodFlag=1009
subtitleMode=1008
firstTimeFlag=1007
haloMode=1006
heroNumber=1005
gamma=1004
rendererDLLPath=drivers\hw2.dll
useAGPFlag=1003
gameBPP=1002
gamePIXY=1001
gamePIXX=1000
[Sound]
[Control]
autoUseHealth=1053
aimMode=1052
yStickMax=1051
yStickMin=-1
xStickMax=1049
xStickMin=-32768
yCenter=1047
xCenter=1046
yMouseSensitivity=1045
xMouseSensitivity=1044
alwaysRun=1043
invertMouseYAxis=1042
keyNextAmmo=1041
keyItemDesc=1040
keyPrevItem=1039
keyNextItem=1038
keyPrevWeapon=1037
keyNextWeapon=1036
keyWeapon5=1035
keyWeapon4=1034
keyWeapon3=1033
keyWeapon2=1032
keyWeapon1=1031
keyPointDown=1030
keyPointUp=1029
keyJump=1028
keyDraw=1027
keyInfrared=1026
keyLight=1025
keyUseItem=1024
keyFire=1023
keyLeft=1022
keyRight=1021
keyStrafeRight=1020
keyStrafeLeft=1019
keyStrafe=1018
keyRun=1017
keyBackup=1016
keyWalk=1015
gameControl=1014
[Debug]
headOfHorrorCheat=1055
logConsoleFlag=1054
[Editor]
groundTypeDirectory=d:\ground types
confirmNewActorNames=1061
dynamicRenderMode=1060
disableMouseHitOnBarriers=1059
fullLightInEditor=1058
renderWaterInEditor=1057
renderSkyInEditor=1056
)";

const std::string FILE_ORDER_DEFAULTS = withSound(FILE_ORDER_DEFAULTS_TEXT, SOUND_KEYS);
const std::string FILE_ORDER_CHANGED = withSound(FILE_ORDER_CHANGED_TEXT, SOUND_KEYS);
const std::string REVERSED_DEFAULTS = withSound(REVERSED_DEFAULTS_TEXT, SOUND_KEYS_REVERSED);
const std::string REVERSED_CHANGED = withSound(REVERSED_CHANGED_TEXT, SOUND_KEYS_REVERSED);

using TEdits = std::vector<std::pair<std::string, std::string>>;

// The text with each edit applied; every text an edit replaces occurs exactly once.
std::string edited(std::string text, const TEdits& edits) {
    for (const auto& [from, to] : edits) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    return text;
}

struct SGoldenCase {
    const char* name;
    std::string start;      // the file before saving
    void (*change)();       // sets what the variables hold when saving
    std::string expected;   // the file after saving
};

void PrintTo(const SGoldenCase& c, std::ostream* out) { *out << c.name; }

std::vector<SGoldenCase> goldenCases() {
    // Into an empty file every section is appended, its keys in reverse order as under a header.
    const std::string emptyDefaults = REVERSED_DEFAULTS;
    return {
        {"DefaultsUnderHeaders", HEADERS_ONLY, keepDefaults, REVERSED_DEFAULTS},
        {"DefaultsIntoEmptyFile", "", keepDefaults, emptyDefaults},
        {"DefaultsInFileOrder", FILE_ORDER_DEFAULTS, keepDefaults, FILE_ORDER_DEFAULTS},
        {"ChangedUnderHeaders", HEADERS_ONLY, changeEveryValue, REVERSED_CHANGED},
        {"ChangedInPlace", REVERSED_DEFAULTS, changeEveryValue, REVERSED_CHANGED},
        {"ChangedInFileOrder", FILE_ORDER_DEFAULTS, changeEveryValue, FILE_ORDER_CHANGED},
        // The filter keeps the stored nudity, foul-language and shadow lines; blood is written.
        {"FilterOnInFileOrder", FILE_ORDER_DEFAULTS, filterOn,
         edited(FILE_ORDER_DEFAULTS, {{"\nbloodFlag=1\n", "\nbloodFlag=0\n"},
                                      {"\nostrikFlag=0\n", "\nostrikFlag=1\n"}})},
        {"FilterOnIntoEmptyFile", "", filterOn,
         edited(emptyDefaults, {{"\nostrikFlag=0\nshadowFlag=1\nfoulLanguageFlag=1\n"
                                 "nudityFlag=1\nbloodFlag=1\n",
                                 "\nostrikFlag=1\nbloodFlag=0\n"}})},
    };
}

using SettingsTableTest = settingsfile::CSettingsTest;

class SettingsGoldenTest : public SettingsTableTest,
                           public testing::WithParamInterface<SGoldenCase> {};

TEST_P(SettingsGoldenTest, SavedFileIsByteIdentical) {
    const SGoldenCase& c = GetParam();
    writeSettings(c.start);
    c.change();
    saveSettings();
    EXPECT_EQ(readSettings(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Saves, SettingsGoldenTest, testing::ValuesIn(goldenCases()),
                         [](const testing::TestParamInfo<SGoldenCase>& info) {
                             return std::string(info.param.name);
                         });

// Every row of the settings table and of the mission editor's table that names a key.
std::vector<SSettingKey> keyedRows() {
    std::vector<SSettingKey> rows;
    for (const SSettingKey& row : settingKeys())
        if (row.key) rows.push_back(row);
    for (const SSettingKey& row : editorOptionKeys(gMission)) rows.push_back(row);
    return rows;
}

std::string valueOf(const SSettingKey& row) {
    return row.text ? std::string(row.text) : std::to_string(*row.value);
}

// The value stored for the key between its section's header and the next header, or "absent".
std::string storedValue(const std::string& file, const char* section, const char* key) {
    const std::string header = std::string("[") + section + "]\n";
    size_t at = file.find(header);
    if (at == std::string::npos) return "absent";
    const std::string prefix = std::string(key) + "=";
    for (at += header.size(); at < file.size() && file[at] != '[';) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        if (file.compare(at, prefix.size(), prefix) == 0)
            return file.substr(at + prefix.size(), end - at - prefix.size());
        at = end + 1;
    }
    return "absent";
}

TEST_F(SettingsTableTest, EveryRowRoundTripsInItsSection) {
    writeSettings(HEADERS_ONLY);
    const std::vector<SSettingKey> rows = keyedRows();
    // A value of its own in every row; the content filter stays off so that all are written.
    int32_t next = 5000;
    for (const SSettingKey& row : rows) {
        if (row.text)
            std::snprintf(row.text, row.textSize, "text %d", next++);
        else if (!(row.flags & eSettingContentFilter))
            *row.value = next++;
    }
    std::vector<std::string> values;
    for (const SSettingKey& row : rows) values.push_back(valueOf(row));
    saveSettings();

    std::string file = readSettings();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].key);
        const bool readOnly = rows[i].flags & eSettingReadOnly;
        EXPECT_EQ(storedValue(file, rows[i].section, rows[i].key), readOnly ? "absent" : values[i]);
        if (readOnly) {   // stored by hand, as the program never writes it
            const std::string header = std::string("[") + rows[i].section + "]\n";
            file.insert(file.find(header) + header.size(), rows[i].key + ("=" + values[i] + "\n"));
        }
    }
    writeSettings(file);

    resetVariables();
    loadSettings();
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(valueOf(rows[i]), values[i]) << rows[i].key;
}

TEST_F(SettingsTableTest, ResetRowsTakeTheirResetValueWhenTheKeyIsAbsent) {
    writeSettings(HEADERS_ONLY);
    std::vector<SSettingKey> resetRows;
    for (const SSettingKey& row : keyedRows())
        if (row.flags & eSettingResetBeforeRead) resetRows.push_back(row);
    ASSERT_EQ(resetRows.size(), 5u);   // currentBoard and four mission editor options
    for (const SSettingKey& row : resetRows) *row.value = row.resetValue + 77;
    loadSettings();
    for (const SSettingKey& row : resetRows) EXPECT_EQ(*row.value, row.resetValue) << row.key;
}

} // namespace
