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
// STAND-IN: CInventory::hasItemOfType replaces this (until then: an empty inventory).
bool inventoryHasItemOfType(CMorvexActor* hero, const char* classExpression);
// STAND-IN: CInventory::useKey replaces this (until then: an empty inventory, no key).
bool inventoryUseKey(CMorvexActor* hero, int32_t keyMask, int32_t use);
