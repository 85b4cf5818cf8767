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

#include <cstdint>

constexpr const char* SETTINGS_FILE = ".\\system\\grimholt.ini";

constexpr int RENDERER_DLL_PATH_SIZE = 250;

// Settings that live outside the game object (section Graphics).
extern int32_t useDirect3D;     // use the hardware driver (read, never written)
extern int32_t useAGPFlag;      // texture memory mode of the hardware driver (start-up sets 2)
extern char rendererDLLPath[RENDERER_DLL_PATH_SIZE];   // file name of the driver library
extern int32_t firstTimeFlag;   // first start: the monitor calibration is pending
extern int32_t currentBoard;    // hardware card chosen (0 before it is read)

// Makes the settings file writable (stops with "Please copy Grimholt to your hard drive" when
// it is missing or cannot be made writable), then reads every setting. In Graphics, a non-zero
// ostrikFlag turns blood, nudity and foul language off; in Control, the default keys of the
// control scheme read are set before the keys are read.
void loadSettings();

// Writes every setting back (a value equal to the stored one leaves the file untouched).
// useDirect3D is not written; with ostrikFlag set, nudityFlag, foulLanguageFlag and shadowFlag
// are not written either, so their stored lines stay as they were.
void saveSettings();
