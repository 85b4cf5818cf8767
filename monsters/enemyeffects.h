// enemyeffects.h - small pieces that several monster classes share: stopping a sound by its
// handle, asking whether a handle still plays, the five sparks of a hit that hurts twice, and the
// holder of a victim. Main thread only.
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
