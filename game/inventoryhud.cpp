// inventoryhud.cpp - the inventory part of the game HUD.
#include "game/inventory.h"

// STAND-IN: the inventory HUD replaces these; until then nothing is drawn.
void CInventory::drawHud() {}
void CInventory::drawHudOverlay() {}
