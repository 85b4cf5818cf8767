// lever.h - CLever, a pull lever, as far as the event commands reach it: setting its value.
#pragma once

#include "actors/actor.h"

class CLever : public CMorvexActor {
public:
    SActorType* getActorType() override;
    // Moves the lever to the value (0.0 off, 1.0 on).
    // STAND-IN: the lever replaces this; until then it only records the value.
    void setValue(float newValue);

    float value = 0.0f;
};
