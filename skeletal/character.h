// character.h - CCharacter, the base of every skinned, animated actor, as far as the set's
// queries and the mission reach it: the damage of a segment crossing the character, its death
// state, its follow target and its motion.
#pragma once

#include "actors/actor.h"

struct SDamageInfo;

class CCharacter : public CMorvexActor {
public:
    // Applies the damage when the segment start .. end (world) crosses the character; flags 0.
    // STAND-IN: the character's damage replaces this; until then it does nothing.
    virtual void damageAlongSegment(const CVector& start, const CVector& end, SDamageInfo& damage,
                                    int flags);
    // 0 or below alive, 1 dying, above 1 dead.
    // STAND-IN: the character's death state replaces this; until then every character lives.
    virtual int getDeathState();
    // The actor the character follows (null: none).
    // STAND-IN: the character's locomotion replaces this; until then it does nothing.
    virtual void setFollowTarget(CMorvexActor* target);
    // Sets the current motion (a motion or state index) at the frame.
    // STAND-IN: the character's motion controller replaces this; until then it does nothing.
    void setMotion(int motion, int frame);

    // Clear while the character is not standing (in a jump, say).
    // STAND-IN: the character's locomotion keeps this; until then every character stands.
    int32_t standing = 1;
};
