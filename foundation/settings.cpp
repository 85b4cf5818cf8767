// settings.cpp - loadSettings and saveSettings: every setting of the program between the
// settings file and the program's variables.
#include "foundation/settings.h"

#include "actors/mission.h"
#include "foundation/console.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/inifile.h"
#include "game/game.h"
#include "raster/hwdriver.h"
#include "sets/groundtypes.h"
#include "sound/soundsettings.h"

// Moves the program's settings between the settings file and the variables that hold them, driven
// by one table. Each row names a section and either a variable to move or a step that hands the
// accessor to another module. Loading and saving walk the same rows in the same order, and row
// flags make the exceptions. That order matters: the control scheme must be read before its
// default keys are set, and those before the single keys; the content filter must follow the flags
// it clears.
int32_t firstTimeFlag = 0;

namespace {

// The control scheme just read sets its default keys, so that a key absent from the file takes
// the scheme's default.
void setSchemeDefaultKeys(CIniFile&) { gGame->setDefaultKeys(); }

// Table rows hold plain function pointers, which cannot point at a member function of gMission, so
// this wrapper makes the call.
void readMissionEditorOptions(CIniFile& ini) { gMission.readEditorOptions(ini); }
void writeMissionEditorOptions(CIniFile& ini) { gMission.writeEditorOptions(ini); }

// 8 | 16 = 24: loading clears the variable and saving leaves its stored line alone, so the
// player's choice returns once the filter is off. bloodFlag has only the first bit, shadowFlag
// only the second.
constexpr unsigned FILTERED_AND_KEPT = eSettingFilteredOff | eSettingKeptUnderFilter;

// Every setting in file order. The sound system's keys, the default keys of the control scheme
// read and the editors' keys are steps of their own modules at their places. The rows point into
// the game object, whose address is fixed before any dynamic initialisation.
const SSettingKey SETTING_KEYS[] = {
    {"Graphics", "gamePIXX", &gGame->gamePIXX},
    {"Graphics", "gamePIXY", &gGame->gamePIXY},
    {"Graphics", "gameBPP", &gGame->gameBPP},
    {"Graphics", "useDirect3D", &useDirect3D, eSettingReadOnly},
    {"Graphics", "useAGPFlag", &useAGPFlag},
    {.section = "Graphics", .key = "rendererDLLPath", .text = rendererDLLPath,
     .textSize = sizeof rendererDLLPath},
    {"Graphics", "gamma", &gGame->gamma},
    {"Graphics", "heroNumber", &gGame->heroNumber},
    {"Graphics", "haloMode", &gGame->haloMode},
    {"Graphics", "firstTimeFlag", &firstTimeFlag},
    {"Graphics", "subtitleMode", &gGame->subtitleMode},
    {"Graphics", "bloodFlag", &gGame->bloodFlag, eSettingFilteredOff},
    {"Graphics", "nudityFlag", &gGame->nudityFlag, FILTERED_AND_KEPT},
    {"Graphics", "foulLanguageFlag", &gGame->foulLanguageFlag, FILTERED_AND_KEPT},
    {"Graphics", "shadowFlag", &gGame->shadowFlag, eSettingKeptUnderFilter},
    {"Graphics", "ostrikFlag", &gGame->vintleFlag, eSettingContentFilter},
    {"Graphics", "currentBoard", &currentBoard, eSettingResetBeforeRead, 0},

    {.section = "Sound", .read = loadSoundSettings, .write = saveSoundSettings},

    {"Control", "gameControl", &gGame->gameControl},
    {.section = "Control", .read = setSchemeDefaultKeys},
    {"Control", "keyWalk", &gGame->keyWalk},
    {"Control", "keyBackup", &gGame->keyBackup},
    {"Control", "keyRun", &gGame->keyRun},
    {"Control", "keyStrafe", &gGame->keyStrafe},
    {"Control", "keyStrafeLeft", &gGame->keyStrafeLeft},
    {"Control", "keyStrafeRight", &gGame->keyStrafeRight},
    {"Control", "keyRight", &gGame->keyRight},
    {"Control", "keyLeft", &gGame->keyLeft},
    {"Control", "keyFire", &gGame->keyFire},
    {"Control", "keyUseItem", &gGame->keyUseItem},
    {"Control", "keyLight", &gGame->keyLight},
    {"Control", "keyInfrared", &gGame->keyInfrared},
    {"Control", "keyDraw", &gGame->keyDraw},
    {"Control", "keyJump", &gGame->keyJump},
    {"Control", "keyPointUp", &gGame->keyPointUp},
    {"Control", "keyPointDown", &gGame->keyPointDown},
    {"Control", "keyWeapon1", &gGame->keyWeapon1},
    {"Control", "keyWeapon2", &gGame->keyWeapon2},
    {"Control", "keyWeapon3", &gGame->keyWeapon3},
    {"Control", "keyWeapon4", &gGame->keyWeapon4},
    {"Control", "keyWeapon5", &gGame->keyWeapon5},
    {"Control", "keyNextWeapon", &gGame->keyNextWeapon},
    {"Control", "keyPrevWeapon", &gGame->keyPrevWeapon},
    {"Control", "keyNextItem", &gGame->keyNextItem},
    {"Control", "keyPrevItem", &gGame->keyPrevItem},
    {"Control", "keyItemDesc", &gGame->keyItemDesc},
    {"Control", "keyNextAmmo", &gGame->keyNextAmmo},
    {"Control", "invertMouseYAxis", &gGame->invertMouseYAxis},
    {"Control", "alwaysRun", &gGame->alwaysRun},
    {"Control", "xMouseSensitivity", &gGame->xMouseSensitivity},
    {"Control", "yMouseSensitivity", &gGame->yMouseSensitivity},
    {"Control", "xCenter", &gGame->xCenter},
    {"Control", "yCenter", &gGame->yCenter},
    {"Control", "xStickMin", &gGame->xStickMin},
    {"Control", "xStickMax", &gGame->xStickMax},
    {"Control", "yStickMin", &gGame->yStickMin},
    {"Control", "yStickMax", &gGame->yStickMax},
    {"Control", "aimMode", &gGame->aimMode},
    {"Control", "autoUseHealth", &gGame->autoUseHealth},

    {"Debug", "logConsoleFlag", &logConsoleFlag},
    {"Debug", "headOfHorrorCheat", &gGame->headOfHorrorCheat},

    {.section = "Editor", .read = readMissionEditorOptions, .write = writeMissionEditorOptions},
    {.section = "Editor", .read = readGroundTypeDirectory, .write = writeGroundTypeDirectory},
};

// True when the table's content filter holds non-zero.
bool contentFilterOn(std::span<const SSettingKey> keys) {
    // The flag is tested before value is read because text and step rows have a null value; the
    // filter flag therefore belongs on integer rows only.
    for (const SSettingKey& row : keys)
        if ((row.flags & eSettingContentFilter) && *row.value) return true;
    return false;
}

} // namespace

void readSettingKeys(CIniFile& ini, std::span<const SSettingKey> keys) {
    for (const SSettingKey& row : keys) {
        // Bound again for every row, so a step that selects another section cannot misdirect the
        // rows after it.
        ini.setSection(row.section);
        if (!row.key) {
            if (row.read) row.read(ini);
        } else if (row.text) {
            ini.getString(row.key, row.text, row.textSize);
        } else {
            // Without the reset a missing key would keep the old value: a currentBoard of 2 from
            // earlier becomes 0 here, then takes the stored number if there is one.
            if (row.flags & eSettingResetBeforeRead) *row.value = row.resetValue;
            iniGetUnsigned(ini, row.key, *row.value);
            // Clears rows already read, so the filter row must come after them. With bloodFlag=1
            // and ostrikFlag=1 in the file, bloodFlag is first read as 1 and then set to 0 here; a
            // filtered row placed later would be read back to 1.
            if ((row.flags & eSettingContentFilter) && *row.value)
                for (const SSettingKey& filtered : keys)
                    if (filtered.flags & eSettingFilteredOff) *filtered.value = 0;
        }
    }
}

void writeSettingKeys(CIniFile& ini, std::span<const SSettingKey> keys) {
    // Worked out before the loop because the filter's row stands after the rows it holds back.
    const bool filterOn = contentFilterOn(keys);
    for (const SSettingKey& row : keys) {
        // useDirect3D is set to 0 when the hardware driver refuses a mode; skipping it keeps that
        // fallback out of the file.
        if (row.flags & eSettingReadOnly) continue;
        if (filterOn && (row.flags & eSettingKeptUnderFilter)) continue;
        ini.setSection(row.section);
        if (!row.key) {
            // The control scheme's step has no write function, so saving passes over it; the keys
            // it sets are saved by their own rows.
            if (row.write) row.write(ini);
        } else if (row.text) {
            ini.setString(row.key, row.text);
        } else {
            // A filtered row without the kept flag is stored as it stands: a bloodFlag cleared by
            // the filter on loading is written as 0 over a stored 1.
            iniSetInt(ini, row.key, *row.value);
        }
    }
}

// The span refers to a static table, so it stays valid for the whole run. Its rows point at the
// live variables: reading through it with any accessor changes the running program's settings.
std::span<const SSettingKey> settingKeys() { return SETTING_KEYS; }

void loadSettings() {
    // Comes before the accessor is made, so no setting is read when the file cannot be used.
    if (!makeFileWritable(SETTINGS_FILE)) GTFO("Please copy Grimholt to your hard drive");
    CIniFile ini(SETTINGS_FILE, nullptr);
    readSettingKeys(ini, SETTING_KEYS);
}

void saveSettings() {
    CIniFile ini(SETTINGS_FILE, nullptr);
    writeSettingKeys(ini, SETTING_KEYS);
}
