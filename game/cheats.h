// cheats.h - the cheat codes of the running game: the last keys typed, the table of codes and
// the operations the cheats share (CGame::functionKeys and CGame::processCheats themselves are
// declared in game/game.h and defined in game/cheats.cpp).
//
// The codes are stored scrambled in the form decryptMessage (foundation/msgtable.h) restores and
// are restored into a copy for each comparison, so that they do not stand in the program as
// plain text. That is obfuscation against casual reading of the program file, not a secret: the
// words are ours and anybody may find them. A table in the plain form of decryptMessage (the
// marker in the clear) passes through the same code unchanged, which is how the tests give words
// of their own. Main thread only.
#pragma once

#include <cstdint>

class CDeformableModelInstance;
class CSkeleton;

constexpr int CHEAT_KEY_COUNT = 20; // keys remembered
constexpr int CHEAT_COUNT = 45;     // codes in the table
constexpr int CHEAT_CODE_BYTES = 32; // bytes of a stored code: lead-in, text and terminator

// The last CHEAT_KEY_COUNT characters typed, upper-cased, newest first (0: none).
extern char gCheatKeys[CHEAT_KEY_COUNT];

// One stored code: its bytes (the lead-in, the text, the terminator) in decryptMessage's form.
struct SCheatCode {
    int32_t size;
    uint8_t bytes[CHEAT_CODE_BYTES];
};
// The program's table, in the order of the cheats (game/cheatcodes.cpp).
extern const SCheatCode CHEAT_CODES[CHEAT_COUNT];
// The table the cheat processing compares (CHEAT_CODES unless a test set its own); null puts the
// program's table back.
void setCheatCodeTable(const SCheatCode* table);

// Pushes a typed character (upper-cased) into gCheatKeys as its newest entry.
void pushCheatKey(int character);
// True when the code's characters (upper-cased) are the newest keys typed, the last character
// the newest key; the newest entry is then cleared, so a key completes one match only.
bool matchCheatCode(const char* code);

// A new weapon of the class for the local hero (named by the mission, set up, 500 rounds,
// carried by the hero, announced in the inventory). Nothing without a local hero; a class that
// is not a weapon is fatal: "giveHeroWeapon - This is not a weapon".
void giveHeroWeapon(const char* className);
// 500 rounds of the ammunition type for the weapon class into the local hero's inventory.
void giveHeroAmmo(const char* weaponClass, int32_t type);
// Multiplies the instance's base scale of the bone, and of every bone below it, by factor.
void scaleBoneTree(CDeformableModelInstance* instance, CSkeleton* skeleton, float factor,
                   int32_t bone);
