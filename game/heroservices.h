// heroservices.h - what conditions read of a hero (an actor of class CHero) and its inventory:
// the drawn weapon, the gas mask, items by actor name or class and keys.
#pragma once

#include <cstdint>

class CMorvexActor;

// The hero's drawn-weapon flag (CHero::getDrawnWeapon): non-zero while a weapon is drawn; 0 for
// an actor that is not a hero.
int heroWeaponDrawn(CMorvexActor* hero);
// The hero's gas-mask state (CHero::isWearingGasMask: 2 worn); 0 for an actor that is not a hero.
int32_t heroGasMaskState(CMorvexActor* hero);
// The hero's inventory item of that actor name (CInventory::findByName), or null.
CMorvexActor* inventoryFindByName(CMorvexActor* hero, const char* actorName);
// Whether the hero carries an item of the class expression (CInventory::hasItemOfType); false
// for an actor that is not a hero.
bool inventoryHasItemOfType(CMorvexActor* hero, const char* classExpression);
// Whether a key of the hero's inventory opens the lock's mask (CInventory::useKey; use: with
// its message and sound); false for an actor that is not a hero.
bool inventoryUseKey(CMorvexActor* hero, int32_t keyMask, int32_t use);
