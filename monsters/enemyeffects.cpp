// enemyeffects.cpp - the monster classes' shared small pieces: stopping a sound, the five sparks
// of a doubled hit, the character test.
#include "monsters/enemyeffects.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "sound/sfx.h"
#include "weapons/firesystem.h"

void stopSound(uint32_t& handle) {
    if (handle) killSfx(SfxHandle(handle));
    handle = 0;
}

bool soundPlaying(uint32_t handle) { return handle && isSfxPlaying(SfxHandle(handle)); }

void sparkHit(const CCharacter& body, const SDamageInfo& damage) {
    CVector at;
    body.localToWorld(at, damage.hitPoint);
    for (int i = 0; i < 5; ++i) gFire.addSpark(at, nullptr, 16384, 16384, 0, 65535);
}

CCharacter* asCharacter(CMorvexActor* actor) {
    return static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash));
}

void ioActorReference(CMorvexActor** reference, const char* key, uint32_t classHash) {
    ioActorPointer(reference, key);
    const uintptr_t value = reinterpret_cast<uintptr_t>(*reference);
    const bool marker = value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST;
    if (marker || (*reference && classHash && !actorCast(*reference, classHash))) {
        *reference = nullptr;
        propertyIoError("Actor pointer", key);
    }
}
