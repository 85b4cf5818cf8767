// door.h - CDoor, a door leaf, gate, sliding door or coffin lid, as far as characters reach it:
// its place and orientation, the event list raised to open it, and where a character must stand
// to open it. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "actors/rulelist.h"

constexpr int DOOR_EVENT_SIZE = 100;

// STAND-IN: the door class (types, motion, locks, sounds, obstacles, archive) replaces this
// least form; until then a door is a normal door whose reference point is its position.
class CDoor : public CMorvexActor {
public:
    SActorType* getActorType() override;
    // Where a character coming from characterPos must stand, into out: a negative offset z
    // negates the whole offset first; on the door's local negative-z side (local z <= 0) the
    // reference point minus the offset turned to world axes, else plus it; at the door's height.
    void getOpenStandPos(CVector& out, const CVector& offset, const CVector& characterPos);
    // The point a character stands at to operate the door (world).
    CVector referencePoint() const { return position(); }
    // How the character may open the door: 0 it cannot, 1 it opens by its openEvent list, other
    // types the character plays the opening.
    // STAND-IN: the door class's move types replace this; until then no door opens (0).
    int getMoveType(CMorvexActor* character);
    // Plays the locked door's sound.
    // STAND-IN: the door class's sounds replace this; until then it is silent.
    void loadLockedSound() {}

    char openEvent[DOOR_EVENT_SIZE] = {};
    int32_t doorState = 0; // 0 closed; otherwise opening, open or closing
    int32_t keyMask = 0;   // the keys that open its lock; 0 none needed
    CRuleList rules;       // fired before the door is opened
};
