// heroservices.cpp - the hero and inventory queries conditions read.
#include "game/heroservices.h"

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "game/hero.h"

namespace {
// An actor of another class gives null here, which the queries below turn into 0, null or false.
// Callers can therefore pass an actor without checking its class.
CHero* asHero(CMorvexActor* actor) {
    return static_cast<CHero*>(actorCast(actor, gTypeCHero.hash));
}
} // namespace

int heroWeaponDrawn(CMorvexActor* actor) {
    CHero* hero = asHero(actor);
    return hero ? hero->getDrawnWeapon() : 0;
}

int32_t heroGasMaskState(CMorvexActor* actor) {
    CHero* hero = asHero(actor);
    return hero ? hero->isWearingGasMask : 0;
}

CMorvexActor* inventoryFindByName(CMorvexActor* actor, const char* actorName) {
    CHero* hero = asHero(actor);
    return hero ? hero->inventory.findByName(actorName) : nullptr;
}

bool inventoryHasItemOfType(CMorvexActor* actor, const char* classExpression) {
    CHero* hero = asHero(actor);
    return hero && hero->inventory.hasItemOfType(classExpression);
}

// A hero gets true for keyMask 0 even without a key, as the inventory treats such a lock as open;
// an actor that is no hero gets false for the same mask.
bool inventoryUseKey(CMorvexActor* actor, int32_t keyMask, int32_t use) {
    CHero* hero = asHero(actor);
    return hero && hero->inventory.useKey(keyMask, use);
}
