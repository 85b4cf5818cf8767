// character.h - CCharacter, the base of every skinned, animated actor, as far as the set's
// queries reach it: the damage of a segment crossing the character.
#pragma once

#include "actors/actor.h"

struct SDamageInfo;

class CCharacter : public CMorvexActor {
public:
    // Applies the damage when the segment start .. end (world) crosses the character; flags 0.
    // STAND-IN: the character's damage replaces this; until then it does nothing.
    virtual void damageAlongSegment(const CVector& start, const CVector& end, SDamageInfo& damage,
                                    int flags);
};
