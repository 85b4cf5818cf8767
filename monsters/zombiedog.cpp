// zombiedog.cpp - CZombieDog: its frame (stand, walk or run, bite), being hurt, and its stored
// properties.
#include "monsters/zombiedog.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "foundation/frametime.h"

namespace {
// Runs a monster that patrols or stands until it has a victim, closes in at a walk or a run, and
// bites with one of two motions. process steps the state machine once a frame, with victimFar
// choosing the pace and attackTimer spacing the bites. takeDamage cuts in from outside by forcing
// the hurt or dying state. Barks and cries of pain share the one voice handle.
constexpr float PI = 3.14159265f;
} // namespace

CMorvexActor* createCZombieDog() { return new (__FILE__, __LINE__) CZombieDog(); }

CZombieDog::CZombieDog() {
    modelInstance.setModelName("dog.dfm");
    floorRadius = 0.75f;
    collisionRadius = 1.5f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CZombieDog::~CZombieDog() = default;

SActorType* CZombieDog::getActorType() { return &gTypeCZombieDog; }

void CZombieDog::randomize() {}

void CZombieDog::setup() {
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    spineBone = boneNamed("Bip01 Spine1");
    headBone = boneNamed("Bip01 Head");
    CEnemy::setup();
}

int CZombieDog::getAimPoints(CVector* points) { return aimAtBone(points, spineBone); }

void CZombieDog::archive() {
    CEnemy::archive();
    archiveModel(true, gVersionCZombieDog);
}

void CZombieDog::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CZombieDog::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// Without a victim the answer is false, so callers get the walk. The squared sum goes straight to
// fastDistance, with no root taken here: an offset of (8, 0, 0) passes 64.
bool CZombieDog::victimFar() {
    if (!victim) return false;
    const float dx = victim->location.x - location.x;
    const float dy = victim->location.y - location.y;
    const float dz = victim->location.z - location.z;
    return fastDistance(dx * dx + dy * dy + dz * dz) >= DOG_RUN_DISTANCE;
}

void CZombieDog::process() {
    const float dt = gFrameSeconds;
    // Taken from the state before beginFrame, so a switch to running made below turns at the
    // doubled rate only from the next frame.
    const float turnRate = currentState() == eRun ? 2.0f * PI : PI;
    SMotionEvents events;
    if (!beginFrame(dt, turnRate, 1.0f, events)) return;
    if (!scriptWalk(dt, eStand, eWalk)) {
        // Kept as a copy, since setState may change the current state while the shared walk and
        // run case is still working.
        const int32_t state = currentState();
        switch (state) {
        case eStand:
            if (patrol(dt)) {
                setState(eWalk);
                break;
            }
            chooseVictim(dt);
            if (victim) {
                setState(victimFar() ? eRun : eWalk);
                sayOnce(voice, "dog5.wav");
            }
            break;
        case eWalk:
        case eRun:
            chooseVictim(dt);
            if (victim) {
                // The change goes one way: a dog that is running keeps running when its victim
                // gets closer than DOG_RUN_DISTANCE.
                if (state == eWalk && victimFar()) setState(eRun);
                modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
                const int result = chase(CVector(0.0f, 0.0f, 3.0f), 0.5f, 0.17453292f, eStand);
                if (result > 0 && attackTimer <= 0.0f) {
                    // Either bite comes up at about even odds, and both lead to the same case
                    // below.
                    setState(enemyRandomFloat(0.0f, 1.0f) > 0.5f ? eBite : eBite2);
                    attackTimer = 2.5f;
                }
            } else if (!patrol(dt)) {
                setState(eStand);
            }
            break;
        case eBite:
        case eBite2: {
            // The damage is built anew and tested at the head bone in each frame of the bite, so
            // the reach follows the animated head.
            SDamageInfo damage = meleeDamage(7.0f, 15.0f);
            hitVictimAt(boneWorld(headBone), 0.7f, damage);
            sayOnce(voice, "dog5.wav");
            break;
        }
        case eDead:
            leaveBloodPool();
            break;
        default:
            break;
        }
    }
    endFrame(dt);
}

void CZombieDog::takeDamage(SDamageInfo& damage) {
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int32_t state = currentState();
        // Further hits on a dying or dead dog still clamp hit points to 0 but do not restart the
        // death motion.
        if (state != eDying && state != eDead) setState(eDying, 1);
    } else {
        setState(eHurt, 1);
    }
    sayOnce(voice, "dog2.wav");
    CEnemy::takeDamage(damage);
}
