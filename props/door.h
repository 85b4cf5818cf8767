// door.h - CDoor, a door leaf, gate, sliding door or coffin lid, as far as characters reach it:
// its place and orientation, the event list raised to open it, and where a character must stand
// to open it. Main thread only.
#pragma once

#include "actors/actor.h"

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

    char openEvent[DOOR_EVENT_SIZE] = {};
};
