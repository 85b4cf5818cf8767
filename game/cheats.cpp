// functionkeys.cpp - the game's function keys, developer keys and cheats.
#include "game/game.h"

// STAND-IN: the function keys and developer keys replace this; until then no key acts.
void CGame::functionKeys() {}

// STAND-IN: the cheat codes replace this; until then no typed code acts.
void CGame::processCheats() {}
