// heroservices.h - what conditions read of a hero (an actor of class CHero) and its inventory:
// the held light, the gas mask, items by actor name or class and keys.
#pragma once

#include <cstdint>

class CMorvexActor;

// STAND-IN: the hero class's held-light query replaces this (until then: an empty hand, null).
CMorvexActor* heroHeldLight(CMorvexActor* hero);
// STAND-IN: the hero class's gas-mask state replaces this (until then: no mask, 0; 2 is worn).
int32_t heroGasMaskState(CMorvexActor* hero);
// The hero's inventory item of that actor name (CInventory::findByName), or null.
CMorvexActor* inventoryFindByName(CMorvexActor* hero, const char* actorName);
// STAND-IN: CInventory::hasItemOfType replaces this (until then: an empty inventory).
bool inventoryHasItemOfType(CMorvexActor* hero, const char* classExpression);
// STAND-IN: CInventory::useKey replaces this (until then: an empty inventory, no key).
bool inventoryUseKey(CMorvexActor* hero, int32_t keyMask, int32_t use);
