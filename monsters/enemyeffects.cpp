// enemyeffects.cpp - the monster classes' shared small pieces: stopping a sound, the five sparks
// of a doubled hit, the character test.
#include "monsters/enemyeffects.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "monsters/enemy.h"
#include "skeletal/skeleton.h"
#include "sound/sfx.h"
#include "weapons/firesystem.h"

// Small steps that monster classes call from their set-up, frame and stored-form code. The
// functions keep no state of their own and work on the body, handle or pointer passed in. A sound
// handle of 0 means no sound, and stopSound restores that value, so a second call does nothing.
const char* const WINGED_BONE_NAMES[WINGED_BONES] = {
    "Bip01 Head",       "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",    "Bip01 L Hand",
    "Bip01 R Hand",     "Bip01 Spine",     "Bip01 Spine1",    "Bip01 Spine2"};

void findWingedBones(CCharacter& body, int32_t* bones) {
    CSkeleton* skeleton = body.modelInstance.getSkeleton();
    for (int i = 0; i < WINGED_BONES; ++i) bones[i] = skeleton->findBone(WINGED_BONE_NAMES[i], 1);
}

void stopSound(uint32_t& handle) {
    if (handle) killSfx(SfxHandle(handle));
    handle = 0;
}

bool soundPlaying(uint32_t handle) { return handle && isSfxPlaying(SfxHandle(handle)); }

CCharacter* asCharacter(CMorvexActor* actor) {
    return static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash));
}

void ioActorReference(CMorvexActor** reference, const char* key, uint32_t classHash) {
    ioActorPointer(reference, key);
    const uintptr_t value = reinterpret_cast<uintptr_t>(*reference);
    const bool marker = value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST;
    // The marker test comes first, so actorCast is never given a reserved value. A null reference
    // is accepted, and classHash 0 skips the class test.
    if (marker || (*reference && classHash && !actorCast(*reference, classHash))) {
        *reference = nullptr;
        propertyIoError("Actor pointer", key);
    }
}

void finishFrame(CEnemy& body, float dt, bool moves) {
    if (moves)
        body.endMove(dt);
    else if (body.attackTimer > 0.0f)
        body.attackTimer -= dt;
    body.settlePose();
    body.animate(dt);
}
