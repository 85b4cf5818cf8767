// enemyeffects.h - small pieces that several monster classes share: stopping a sound by its
// handle, asking whether a handle still plays, the character test and the checked actor
// reference of the stored form. Main thread only.
#pragma once

#include <cstdint>

#include "skeletal/character.h"

class CEnemy;

// The twelve bones that the winged statue, the bat man and the bat creature look up at set-up
// (a missing one is the skeleton's fatal error), and their indices in that order.
constexpr int WINGED_BONES = 12;
extern const char* const WINGED_BONE_NAMES[WINGED_BONES];
enum EWingedBone {
    eBoneHead,
    eBoneLeftForeArm,
    eBoneRightForeArm,
    eBoneLeftUpperArm,
    eBoneRightUpperArm,
    eBoneLeftFoot,
    eBoneRightFoot,
    eBoneLeftHand,
    eBoneRightHand,
    eBoneSpine,
    eBoneSpine1,
    eBoneSpine2
};
// Looks the twelve bones up in the body's skeleton into bones.
void findWingedBones(CCharacter& body, int32_t* bones);

// Kills the sound of the handle (when any) and clears the handle.
void stopSound(uint32_t& handle);
// True while the sound of the handle (not 0) plays.
bool soundPlaying(uint32_t handle);
// The end of a frame of the monster: with `moves` the attack timer and the move (endMove),
// else only the attack timer; then settlePose and the animation.
void finishFrame(CEnemy& body, float dt, bool moves);
// The actor as a character (null for an actor that is none).
CCharacter* asCharacter(CMorvexActor* actor);
// An actor reference of the stored form (ioActorPointer): read, a reserved marker, or an actor
// that is not of the class of the hash (0: any class), is a malformed value (propertyIoError).
void ioActorReference(CMorvexActor** reference, const char* key, uint32_t classHash);
