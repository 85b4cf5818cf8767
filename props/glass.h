// glass.h - the glass pane (an actor of class CGlass) as far as conditions and other actors
// reach it: its broken flag, whether it may break now, and breaking it.
#pragma once

#include "actors/actor.h"

class CMorvexActor;

// STAND-IN: the glass class's broken flag replaces this (until then: not broken).
bool glassIsBroken(CMorvexActor* glass);

// STAND-IN: the glass class replaces this least form: until then no pane may break and
// shattering does nothing.
class CGlass : public CMorvexActor {
public:
    SActorType* getActorType() override;
    // Whether the pane's break condition holds now.
    virtual int isBreakable();
    // Breaks the pane at point (world).
    virtual void shatter(const CVector& point);
};
