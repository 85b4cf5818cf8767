// crate.h - the crate (an actor of class CCrate) as far as other actors reach it: blowing it up.
#pragma once

#include "actors/actor.h"

// STAND-IN: the crate class replaces this least form: until then blowing one up does nothing.
class CCrate : public CMorvexActor {
public:
    SActorType* getActorType() override;
    virtual void explode();
};
