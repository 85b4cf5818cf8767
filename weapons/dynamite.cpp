// dynamite.cpp - the dynamite stack: its fuse, its sparks and the throw.
#include "weapons/dynamite.h"

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "game/game.h"
#include "sound/sound.h"
#include "weapons/firesystem.h"

namespace {

constexpr float SPARKS_PER_SECOND = 5.0f; // of a fresh fuse
constexpr int32_t SPARK_FADE = 0x4000;
constexpr int32_t SPARK_BRIGHTNESS = 0x10000;
constexpr int32_t SPARK_TIME_SCALE = 0xffff;

} // namespace

CDynamite::CDynamite() {
    model.setModelName("dynamitestick.kfm");
    bodyMass = 1.0f;
    recoilKind = 0;
    holdType = 3;
    pierces = 0;
    range = 200.0f;
    autoFire = 0;
    canAttachLight = 0;
}

CDynamite::~CDynamite() = default;

SActorType* CDynamite::getActorType() { return &gTypeCDynamite; }

// fuseTimer carries the state: above 0 the fuse burns, at 0 it does not, and below 0, as fire
// leaves it, this method does nothing after the base call.
void CDynamite::process() {
    CHECK_ACTOR(this);
    CWeapon::process();
    if (fuseTimer < 0.0f) return;
    const float dt = gGame->getFrameTime();
    fuseTimer -= dt;
    if (fuseTimer < 0.0f) {
        // Stored as exactly 0 because isFuseUnlit compares for equality.
        fuseTimer = 0.0f;
        gSound.kill(fuseSound);
        fuseSound = 0;
        return;
    }
    // The chance shrinks with the fuse: in a frame of 0.02 s it is 0.1 for a fresh fuse and 0.05
    // at half time.
    if (randomChance(dt * SPARKS_PER_SECOND * fuseTimer / DYNAMITE_FUSE_TIME)) {
        CBoundingBox3D box;
        getBoundingBox(box);
        const CVector centre = box.centre();
        CVector at;
        // The middle of the box's top face in local space, so the spark follows the stick when it
        // is tilted.
        localToWorld(at, CVector(centre.x, centre.y, box.maximum.z));
        gFire.addSpark(at, nullptr, SPARK_FADE, SPARK_BRIGHTNESS, 0, SPARK_TIME_SCALE);
    }
}

int CDynamite::fire() {
    CHECK_ACTOR(this);
    if (!CWeapon::fire()) return 0;
    // Hands the remaining time and the sound handle to the toss. The handle is cleared afterwards
    // so that process cannot kill a sound the toss now carries.
    gFire.addToss(position(), orient, throwVelocity, fuseTimer, fuseSound);
    fuseSound = 0;
    fuseTimer = -1.0f;
    throwVelocity = CVector(0.0f, 0.0f, 0.0f);
    return 1;
}

float CDynamite::getDamage() { return randomFloat(400.0f, 500.0f); }

// Empty because fire throws the stick through addToss and needs no bullet line.
void CDynamite::traceBullet() {}

void CDynamite::lightFuse() {
    CHECK_ACTOR(this);
    fuseTimer = DYNAMITE_FUSE_TIME;
    fuseSound = SfxHandle(playSound("fuse.wav"));
}

int CDynamite::isFuseBurning() const { return fuseTimer > 0.0f ? 1 : 0; }

int CDynamite::isFuseUnlit() const { return fuseTimer == 0.0f ? 1 : 0; }

CMorvexActor* createCDynamite() { return new (__FILE__, __LINE__) CDynamite(); }
