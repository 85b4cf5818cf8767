// vehicle.h - CVehicle, a vehicle in the enemy list, as far as the hero reaches it: its class
// (a hero never aims at one). Main thread only.
#pragma once

#include "actors/actor.h"
#include "actors/actorclasses.h"

// STAND-IN: the vehicle replaces this least form.
class CVehicle : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCVehicle; }
};
