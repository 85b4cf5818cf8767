// settings.h - the program's settings file: loadSettings reads every setting from it into the
// program's variables and saveSettings writes them back.
//
// The file is ".\system\grimholt.ini" (SETTINGS_FILE, relative to the program folder). It must
// exist: the settings are always read from the disk, before any archive is mounted. Sections, in
// the order read and written: Graphics, Sound (the sound system's keys), Control, Debug and
// Editor (the mission editor's options and the set editor's ground-type folder). A key missing
// from the file leaves its variable at the value it held, so the initial values are the
// defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr const char* SETTINGS_FILE = ".\\system\\grimholt.ini";

// Settings that live outside the game object (section Graphics). The hardware driver's settings
// (useDirect3D, useAGPFlag, rendererDLLPath, currentBoard) live with the driver interface,
// raster/hwdriver.h.
extern int32_t firstTimeFlag;   // first start: the monitor calibration is pending

// Makes the settings file writable (stops with "Please copy Grimholt to your hard drive" when
// it is missing or cannot be made writable), then reads every setting. In Graphics, a non-zero
// ostrikFlag turns blood, nudity and foul language off; in Control, the default keys of the
// control scheme read are set before the keys are read.
void loadSettings();

// Writes every setting back (a value equal to the stored one leaves the file untouched).
// useDirect3D is not written; with ostrikFlag set, nudityFlag, foulLanguageFlag and shadowFlag
// are not written either, so their stored lines stay as they were.
void saveSettings();

class CIniFile;

// What a row of a settings table does beyond moving its value (bits of SSettingKey::flags).
enum ESettingFlag : unsigned {
    eSettingReadOnly = 1,          // read, never written
    eSettingResetBeforeRead = 2,   // set to resetValue just before the key is read
    eSettingContentFilter = 4,     // the content filter switch the next two flags follow
    eSettingFilteredOff = 8,       // set to 0 as soon as the content filter reads non-zero
    eSettingKeptUnderFilter = 16,  // not written while the content filter holds non-zero, so
                                   // its stored line stays as it was
};

// One row of a settings table: a key of the settings file in its section and the variable it
// moves, an integer ("%d") or a text buffer of textSize bytes (a stored text that does not fit
// is treated as absent); or, with a null key, a step that reads or writes other keys of the
// section, run at that place of the table. A read-only row may be of either kind; the reset and
// the content filter's flags apply to integer rows.
struct SSettingKey {
    const char* section = nullptr;
    const char* key = nullptr;
    int32_t* value = nullptr;
    unsigned flags = 0;              // ESettingFlag bits
    int32_t resetValue = 0;          // with eSettingResetBeforeRead
    char* text = nullptr;
    size_t textSize = 0;
    void (*read)(CIniFile& ini) = nullptr;    // a step's reading, or null
    void (*write)(CIniFile& ini) = nullptr;   // a step's writing, or null
};

// Read or write every row of a table, in table order, through the accessor, which each row binds
// to its section. A missing key leaves its variable at the value it held (after the reset of an
// eSettingResetBeforeRead row).
void readSettingKeys(CIniFile& ini, std::span<const SSettingKey> keys);
void writeSettingKeys(CIniFile& ini, std::span<const SSettingKey> keys);

// The table of loadSettings and saveSettings: every key in file order, with the sound system's,
// the control scheme's and the editors' steps in their places.
std::span<const SSettingKey> settingKeys();
