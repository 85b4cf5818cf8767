// hero.h - CHero, the base of the player characters, as far as the mission and the script reach
// it: whether a remote player controls it, the player's setting, clearing what it holds between
// missions, its inventory, its scripted task, its keys, its control flags and its weapon. Main
// thread only.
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
    // The scripted task: 0 stand, 1 follow, 2 kill, 3 guard, 4 suspend.
    // STAND-IN: the hero's tasks replace this; until then the task is only stored.
    void setTask(int task) { this->task = task; }
    // Removes the keys matching the mask from the inventory.
    // STAND-IN: the inventory's keys replace this; until then the hero has no keys.
    void removeKeys(int32_t) {}
    // The weapon the hero has drawn, or null.
    // STAND-IN: the hero class replaces this; until then no weapon is drawn (null).
    virtual CMorvexActor* getDrawnWeapon() { return nullptr; }

    int32_t remote = 0;        // 1 while a remote player controls the hero
    int32_t playerSetting = 0; // the player's aim setting (0 automatic, 2 manual)
    CInventory inventory;
    // STAND-IN: the hero class reads these; until then they are only stored.
    int32_t task = 0;
    // The control flags of the buttons, in this order (1 pressed).
    int32_t walk = 0, backup = 0, run = 0, fire = 0, useItem = 0, light = 0, draw = 0, jump = 0;
    int32_t weaponDrawn = 0; // 1 drawn, 0 holstered
};
