// savegame.cpp - saved games: choosing one to load and saving the game.
#include "game/game.h"

// STAND-IN: the saved games replace this; until then nothing is chosen or loaded.
void CGame::chooseGameToLoad() {}

// STAND-IN: the saved games replace this; until then nothing is saved.
void CGame::saveGame(const char*) {}
