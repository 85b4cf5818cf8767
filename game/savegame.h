// savegame.h - saved games (.zyr): the text the game writes into the folder "save" (the mission
// with every actor, the heroes, the event list, the script, the effect pools, the set's light
// states, the play statistics and the set's camera state), and its reader, which also takes the
// LZW-compressed form ("EFD\0" or "LZW" first, the text compressed from byte 4 on).
//
// CGame::saveGame, CGame::loadGame and CGame::chooseGameToLoad (game/game.h) are defined in
// savegame.cpp on top of these. A save goes through a temporary file beside it (CSafeSave), so a
// failed save keeps the previous file. A compressed file is unpacked into a temporary file made
// beside it in "save" (removed after the load), at most MAX_SAVED_GAME_TEXT bytes. The reader
// checks what it reads; a refused file records its reason naming the file
// (foundation/failreason.h) and shows it in an error box, and the game goes on; a damaged mission
// body stops in the mission reader's fatal report. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int SAVED_GAME_VERSION = 9;     // the version written
constexpr int OLDEST_SAVED_GAME = 3;      // the oldest version read
constexpr int64_t MAX_SAVED_GAME_TEXT = int64_t(64) << 20; // unpacked bytes at most
constexpr int32_t SAVED_GAME_LZW_CAPACITY = 0x8000;
constexpr int32_t SAVED_GAME_LZW_ROOT_BITS = 8;
constexpr int MAX_SAVED_HERO_NAME = 199; // characters of a hero name in the hero list
extern const char* const SAVED_GAME_FOLDER;   // "save"
extern const char* const QUICK_SAVE_NAME;     // "quicksavedgame.zyr"

// Writes the saved game's text, every line and block in order, to an open text stream.
void writeSavedGame(std::FILE* file);

// The default name of the save and load prompts: gLastGameFile when its extension is "zyr"
// (case ignored), else empty (out: size bytes).
void savedGameDefaultName(char* out, size_t size);
// The file name a save is written under: the last part of the path (after the last "\" or "/").
// With `typed` set the answer of the prompt: its leading dots and its extension dropped and
// ".zyr" appended. Empty when nothing is left or it does not fit (out: size bytes).
void savedGameFileName(const char* name, bool typed, char* out, size_t size);

// How a saved game's read ended.
enum ESavedGameRead {
    eSavedGameLoaded, // the game is loaded and prepared
    eSavedGameOld,    // an old file (first line "CInventory", or a version below 3): told so
    eSavedGameFailed  // an error box was shown; the game goes on
};
// Reads save\<name> (plain or compressed) into the mission, the hero table and the pools, and
// prepares the mission (steps 4 to 12 of a load). keepWorld as CMorvexMission::loadBody takes it.
ESavedGameRead readSavedGame(const char* name, int keepWorld);

// F9: when save\quicksavedgame.zyr can be opened, asks "Restore quick saved game?" and on yes
// requests its load; otherwise the message "No quicked saved game to load" for 2 s.
void quickLoadRequest();
