// lever.h - CLever, a pull lever, as far as the event commands and the hero reach it: setting
// its value, the side it may be used from, its rule list and its state after the hero lets go.
#pragma once

#include "actors/actor.h"
#include "actors/rulelist.h"

class CLever : public CMorvexActor {
public:
    SActorType* getActorType() override;
    // Moves the lever to the value (0.0 off, 1.0 on).
    // STAND-IN: the lever replaces this; until then it only records the value.
    void setValue(float newValue);
    // Non-zero when the character stands on a side from which the lever may be used.
    // STAND-IN: the lever replaces this; until then every side may use it (1).
    int isAllowedSide(CMorvexActor*) { return 1; }
    // The lever settles its state once the hero lets go of it.
    // STAND-IN: the lever replaces this; until then nothing changes.
    void updateState() {}
    // The world point of the lever's handle end that a hand reaches for.
    // STAND-IN: the lever's model replaces this; until then the lever's own place.
    void getEndVertexPos(CVector& out) { out = position(); }

    float value = 0.0f;
    CRuleList rules; // fired when the hero takes the lever
};
