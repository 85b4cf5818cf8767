// flamecan.h - the fuel can (an actor of class CFlameCan) as far as other actors reach it:
// setting it on fire.
#pragma once

#include "actors/actor.h"

// STAND-IN: the flame and fuel can class replaces this least form: until then igniting one does
// nothing.
class CFlameCan : public CMorvexActor {
public:
    SActorType* getActorType() override;
    virtual void ignite();
};
