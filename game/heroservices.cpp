// heroservices.cpp - the hero and inventory queries conditions read.
#include "game/heroservices.h"

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "game/hero.h"

// The hero's inventory item of that actor name (null for an actor that is not a hero).
CMorvexActor* inventoryFindByName(CMorvexActor* actor, const char* actorName) {
    CMorvexActor* hero = actorCast(actor, gTypeCHero.hash);
    return hero ? static_cast<CHero*>(hero)->inventory.findByName(actorName) : nullptr;
}

// STAND-IN: the hero class and CInventory replace these four.
CMorvexActor* heroHeldLight(CMorvexActor*) { return nullptr; }
int32_t heroGasMaskState(CMorvexActor*) { return 0; }
bool inventoryHasItemOfType(CMorvexActor*, const char*) { return false; }
bool inventoryUseKey(CMorvexActor*, int32_t, int32_t) { return false; }
