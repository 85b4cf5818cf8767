// drone.cpp - CDrone: its frame (stand, walk, claw, fall and land), the slime loop, being hurt,
// and its stored properties.
#include "monsters/drone.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "foundation/frametime.h"
#include "monsters/enemyeffects.h"
#include "sound/sfx.h"

namespace {
// Given to beginFrame as the turn rate in radians: half a turn per second at speed 1, and in
// proportion to speed otherwise.
constexpr float PI = 3.14159265f;
constexpr float SLIME_DISTANCE = 50.0f;

} // namespace

CMorvexActor* createCDrone() { return new (__FILE__, __LINE__) CDrone(); }

CDrone::CDrone() {
    modelInstance.setModelName("drone.dfm");
    floorRadius = 0.75f;
    collisionRadius = 1.5f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    hitPoints = 75.0f;
    bloodType = 1;
}

CDrone::~CDrone() { stopSounds(); }

SActorType* CDrone::getActorType() { return &gTypeCDrone; }

void CDrone::randomize() {}

void CDrone::setup() {
    // The scale goes in before preCache, and the bones are looked up after it, because boneNamed
    // gives -1 while no model is loaded.
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    clawBones[0] = boneNamed("Bipn04");
    clawBones[1] = boneNamed("Bipn09");
    CEnemy::setup();
    slimeLoop = attackVoice = hurtVoice = 0;
}

int CDrone::getAimPoints(CVector* points) {
    return aimAtBone(points, modelInstance.modelPtr ? 0 : -1);
}

void CDrone::archive() {
    CEnemy::archive();
    archiveModel(true, gVersionCDrone);
}

void CDrone::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CDrone::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

void CDrone::stopSounds() {
    stopSound(slimeLoop);
    stopSound(attackVoice);
    stopSound(hurtVoice);
}

void CDrone::updateSlime(bool walking) {
    loopNearListener(slimeLoop, "slime.wav", walking, SLIME_DISTANCE);
}

void CDrone::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    // When updateTimers refuses the frame, no motion plays and endFrame is not called, so the
    // slime loop has to be stopped here.
    if (!beginFrame(dt, PI, 2.0f, events)) {
        updateSlime(false);
        return;
    }
    bool walking = false;
    if (!scriptWalk(dt, eStand, eWalk)) {
        switch (currentState()) {
        case eStand:
            if (patrol(dt)) {
                setState(eWalk);
                break;
            }
            chooseVictim(dt);
            if (victim) setState(eWalk);
            break;
        case eWalk:
            walking = true;
            chooseVictim(dt);
            if (victim) {
                // chase works with the walkSpeed that beginFrame has already set. Were the
                // motion's travel left in place, endMove would add it whenever chase asks for no
                // step, and the drone would slide on.
                modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
                const int result = chase(CVector(0.0f, 0.0f, 3.0f), 0.5f, 0.17453292f, eStand);
                // attackTimer runs down in endMove, so claw attacks start about a second or more
                // apart.
                if (result > 0 && attackTimer <= 0.0f) {
                    setState(eClaw);
                    attackTimer = 1.0f;
                    sayOnce(attackVoice, "drone-attack?.wav");
                }
            } else if (!patrol(dt)) {
                setState(eStand);
            }
            break;
        case eClaw:
            // Both claws are tested on each frame spent in this state, each with its own roll of
            // 10 to 15 damage.
            for (int32_t bone : clawBones) {
                SDamageInfo damage = meleeDamage(10.0f, 15.0f);
                hitVictimAt(boneWorld(bone), 0.4f, damage);
            }
            break;
        case eDead:
            leaveBloodPool();
            break;
        case eFall:
            if (onGround) setState(eLand);
            break;
        default:
            break;
        }
    } else {
        walking = followStatus == 1 || followStatus == 2;
    }
    updateSlime(walking);
    endFrame(dt);
}

void CDrone::takeDamage(SDamageInfo& damage) {
    stopSound(attackVoice);
    stopSound(slimeLoop);
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int32_t state = currentState();
        // Hits on a body already dying or dead must not start the death motion and cry again.
        if (state != eDying && state != eDead) {
            setState(eDying, 1);
            stopSounds();
            playSound("drone-die?.wav");
        }
    } else if (!hurtVoice || !isSfxPlaying(SfxHandle(hurtVoice))) {
        hurtVoice = uint32_t(playSound("drone-hurt?.wav"));
        // Picks 3, 4 or 5, so the three hurt states must stay consecutive. While the last cry
        // still plays, this branch is skipped: the hit costs hit points but starts no new flinch.
        setState(eHurt + enemyRandomInt(0, 2), 1);
    }
    CEnemy::takeDamage(damage);
}
