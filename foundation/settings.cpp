// settings.cpp - loadSettings and saveSettings: every setting of the program between the
// settings file and the program's variables.
#include "foundation/settings.h"

#include "actors/mission.h"
#include "foundation/console.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/inifile.h"
#include "game/game.h"
#include "sets/groundtypes.h"
#include "sound/soundsettings.h"

int32_t useDirect3D = 0;
int32_t useAGPFlag = 0;
char rendererDLLPath[RENDERER_DLL_PATH_SIZE] = "bwxd3d.dll";
int32_t firstTimeFlag = 0;
int32_t currentBoard = 0;

namespace {

// One integer setting: its key and the variable it moves.
struct SIntSetting {
    const char* key;
    int32_t CGame::*field;
};

// The Control section's keys after gameControl, in file order.
const SIntSetting CONTROL_KEYS[] = {
    {"keyWalk", &CGame::keyWalk},
    {"keyBackup", &CGame::keyBackup},
    {"keyRun", &CGame::keyRun},
    {"keyStrafe", &CGame::keyStrafe},
    {"keyStrafeLeft", &CGame::keyStrafeLeft},
    {"keyStrafeRight", &CGame::keyStrafeRight},
    {"keyRight", &CGame::keyRight},
    {"keyLeft", &CGame::keyLeft},
    {"keyFire", &CGame::keyFire},
    {"keyUseItem", &CGame::keyUseItem},
    {"keyLight", &CGame::keyLight},
    {"keyInfrared", &CGame::keyInfrared},
    {"keyDraw", &CGame::keyDraw},
    {"keyJump", &CGame::keyJump},
    {"keyPointUp", &CGame::keyPointUp},
    {"keyPointDown", &CGame::keyPointDown},
    {"keyWeapon1", &CGame::keyWeapon1},
    {"keyWeapon2", &CGame::keyWeapon2},
    {"keyWeapon3", &CGame::keyWeapon3},
    {"keyWeapon4", &CGame::keyWeapon4},
    {"keyWeapon5", &CGame::keyWeapon5},
    {"keyNextWeapon", &CGame::keyNextWeapon},
    {"keyPrevWeapon", &CGame::keyPrevWeapon},
    {"keyNextItem", &CGame::keyNextItem},
    {"keyPrevItem", &CGame::keyPrevItem},
    {"keyItemDesc", &CGame::keyItemDesc},
    {"keyNextAmmo", &CGame::keyNextAmmo},
    {"invertMouseYAxis", &CGame::invertMouseYAxis},
    {"alwaysRun", &CGame::alwaysRun},
    {"xMouseSensitivity", &CGame::xMouseSensitivity},
    {"yMouseSensitivity", &CGame::yMouseSensitivity},
    {"xCenter", &CGame::xCenter},
    {"yCenter", &CGame::yCenter},
    {"xStickMin", &CGame::xStickMin},
    {"xStickMax", &CGame::xStickMax},
    {"yStickMin", &CGame::yStickMin},
    {"yStickMax", &CGame::yStickMax},
    {"aimMode", &CGame::aimMode},
    {"autoUseHealth", &CGame::autoUseHealth},
};

} // namespace

void loadSettings() {
    if (!makeFileWritable(SETTINGS_FILE)) GTFO("Please copy Grimholt to your hard drive");
    CGame& game = *gGame;
    CIniFile ini(SETTINGS_FILE, "Graphics");

    iniGetUnsigned(ini, "gamePIXX", game.gamePIXX);
    iniGetUnsigned(ini, "gamePIXY", game.gamePIXY);
    iniGetUnsigned(ini, "gameBPP", game.gameBPP);
    iniGetUnsigned(ini, "useDirect3D", useDirect3D);
    iniGetUnsigned(ini, "useAGPFlag", useAGPFlag);
    ini.getString("rendererDLLPath", rendererDLLPath, sizeof rendererDLLPath);
    iniGetUnsigned(ini, "gamma", game.gamma);
    iniGetUnsigned(ini, "heroNumber", game.heroNumber);
    iniGetUnsigned(ini, "haloMode", game.haloMode);
    iniGetUnsigned(ini, "firstTimeFlag", firstTimeFlag);
    iniGetUnsigned(ini, "subtitleMode", game.subtitleMode);
    iniGetUnsigned(ini, "bloodFlag", game.bloodFlag);
    iniGetUnsigned(ini, "nudityFlag", game.nudityFlag);
    iniGetUnsigned(ini, "foulLanguageFlag", game.foulLanguageFlag);
    iniGetUnsigned(ini, "shadowFlag", game.shadowFlag);
    iniGetUnsigned(ini, "ostrikFlag", game.ostrikFlag);
    if (game.ostrikFlag) {
        game.bloodFlag = 0;
        game.nudityFlag = 0;
        game.foulLanguageFlag = 0;
    }
    currentBoard = 0;
    iniGetUnsigned(ini, "currentBoard", currentBoard);

    ini.setSection("Sound");
    loadSoundSettings(ini);

    ini.setSection("Control");
    iniGetUnsigned(ini, "gameControl", game.gameControl);
    game.setDefaultKeys();
    for (const SIntSetting& setting : CONTROL_KEYS)
        iniGetUnsigned(ini, setting.key, game.*setting.field);

    ini.setSection("Debug");
    iniGetUnsigned(ini, "logConsoleFlag", logConsoleFlag);
    iniGetUnsigned(ini, "headOfHorrorCheat", game.headOfHorrorCheat);

    ini.setSection("Editor");
    gMission.readEditorOptions(ini);
    readGroundTypeDirectory(ini);
}

void saveSettings() {
    CGame& game = *gGame;
    CIniFile ini(SETTINGS_FILE, "Graphics");

    iniSetInt(ini, "gamePIXX", game.gamePIXX);
    iniSetInt(ini, "gamePIXY", game.gamePIXY);
    iniSetInt(ini, "gameBPP", game.gameBPP);
    iniSetInt(ini, "useAGPFlag", useAGPFlag);
    ini.setString("rendererDLLPath", rendererDLLPath);
    iniSetInt(ini, "gamma", game.gamma);
    iniSetInt(ini, "heroNumber", game.heroNumber);
    iniSetInt(ini, "haloMode", game.haloMode);
    iniSetInt(ini, "firstTimeFlag", firstTimeFlag);
    iniSetInt(ini, "subtitleMode", game.subtitleMode);
    iniSetInt(ini, "bloodFlag", game.bloodFlag);
    if (!game.ostrikFlag) {
        iniSetInt(ini, "nudityFlag", game.nudityFlag);
        iniSetInt(ini, "foulLanguageFlag", game.foulLanguageFlag);
        iniSetInt(ini, "shadowFlag", game.shadowFlag);
    }
    iniSetInt(ini, "ostrikFlag", game.ostrikFlag);
    iniSetInt(ini, "currentBoard", currentBoard);

    ini.setSection("Sound");
    saveSoundSettings(ini);

    ini.setSection("Control");
    iniSetInt(ini, "gameControl", game.gameControl);
    for (const SIntSetting& setting : CONTROL_KEYS)
        iniSetInt(ini, setting.key, game.*setting.field);

    ini.setSection("Debug");
    iniSetInt(ini, "logConsoleFlag", logConsoleFlag);
    iniSetInt(ini, "headOfHorrorCheat", game.headOfHorrorCheat);

    ini.setSection("Editor");
    gMission.writeEditorOptions(ini);
    writeGroundTypeDirectory(ini);
}
