// functionkeys.cpp - the game's function keys, developer keys and cheats.
#include "game/game.h"

// STAND-IN: the function keys, developer keys and cheats replace this; until then no key acts.
void CGame::functionKeys() {}
