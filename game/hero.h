// hero.h - CHero, the base of the player characters, as far as the mission reaches it: whether a
// remote player controls it, the player's setting, clearing what it holds between missions and
// its inventory. Main thread only.
#pragma once

#include <cstdint>

#include "game/inventory.h"
#include "skeletal/character.h"

// STAND-IN: the hero class (controls, grabbing, archive, the hero table's work) replaces this
// least form; the class stays abstract in the class registry until then.
class CHero : public CCharacter {
public:
    SActorType* getActorType() override;
    // Lets go of what the hero holds before the mission around it is cleared.
    // STAND-IN: the hero class replaces this; until then the hero holds nothing.
    void clearHeldState() {}
    // The weapon the hero has drawn, or null.
    // STAND-IN: the hero class replaces this; until then no weapon is drawn (null).
    virtual CMorvexActor* getDrawnWeapon() { return nullptr; }

    int32_t remote = 0;        // 1 while a remote player controls the hero
    int32_t playerSetting = 0; // the player's aim setting (0 automatic, 2 manual)
    CInventory inventory;
};
