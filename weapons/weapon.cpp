// weapon.cpp - the least weapon base and gun: their class records and the gun's factory.
#include "weapons/weapon.h"

#include "actors/actorclasses.h"

SActorType* CWeapon::getActorType() { return &gTypeCWeapon; }
SActorType* CGun::getActorType() { return &gTypeCGun; }

CMorvexActor* createCGun() { return new (__FILE__, __LINE__) CGun(); }
