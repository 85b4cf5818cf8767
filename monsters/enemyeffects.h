// enemyeffects.h - small pieces that several monster classes share: stopping a sound by its
// handle, asking whether a handle still plays, the five sparks of a hit that hurts twice, and the
// character test and the checked actor reference of the stored form. Main thread only.
#pragma once

#include <cstdint>

#include "skeletal/character.h"

// Kills the sound of the handle (when any) and clears the handle.
void stopSound(uint32_t& handle);
// True while the sound of the handle (not 0) plays.
bool soundPlaying(uint32_t handle);
// Five sparks from the hit point of the record (the body's local point taken to the world): no
// direction, 16384, 16384, 0, 65535.
void sparkHit(const CCharacter& body, const SDamageInfo& damage);
// The actor as a character (null for an actor that is none).
CCharacter* asCharacter(CMorvexActor* actor);
// An actor reference of the stored form (ioActorPointer): read, a reserved marker, or an actor
// that is not of the class of the hash (0: any class), is a malformed value (propertyIoError).
void ioActorReference(CMorvexActor** reference, const char* key, uint32_t classHash);
