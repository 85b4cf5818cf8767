// zombiecow.cpp - CZombieCow: its frame (stand, charge, butt), being hurt and cut apart, and its
// stored properties.
#include "monsters/zombiecow.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "game/game.h"

// Runs a monster that stands or patrols, chases the victim it picks, butts it, and can be cut
// apart by damage. setup stores bone and part indexes; process then steps a state machine once a
// frame between beginFrame and endFrame, aiming the butt with headBone. takeDamage forces the hurt
// or dying state from outside that machine and uses parts to decide what comes off. The sighting
// call and the cry of pain share the one voice handle.
const char* const COW_PART_NAMES[COW_PARTS] = {
    "head01",     "neck01",  "lfrontleg01", "rfrontleg01", "rbackleg01",
    "lbackleg01", "torso01", "utter01",     "back01",      "tail01"};

namespace {

// Indexes into parts and COW_PART_NAMES, so both orders must stay equal: eUdder is 7, and entry 7
// of the table is "utter01".
enum {
    eHead = 0,
    eNeck,
    eLeftFront,
    eRightFront,
    eRightBack,
    eLeftBack,
    eTorso,
    eUdder,
    eBack,
    eTail
};

constexpr float PI = 3.14159265f;

} // namespace

CMorvexActor* createCZombieCow() { return new (__FILE__, __LINE__) CZombieCow(); }

CZombieCow::CZombieCow() {
    modelInstance.setModelName("cow.dfm");
    floorRadius = 1.75f;
    collisionRadius = 3.5f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CZombieCow::~CZombieCow() = default;

SActorType* CZombieCow::getActorType() { return &gTypeCZombieCow; }

void CZombieCow::randomize() {}

void CZombieCow::setup() {
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    spineBone = boneNamed("Bip01 Spine2");
    headBone = boneNamed("Bip01 Head");
    CEnemy::setup();
    // takeDamage tests these for a negative index and skips such a part, so a model need not have
    // all ten.
    for (int i = 0; i < COW_PARTS; ++i) parts[i] = findModelPart(COW_PART_NAMES[i]);
}

int CZombieCow::getAimPoints(CVector* points) { return aimAtBone(points, spineBone); }

void CZombieCow::archive() {
    CEnemy::archive();
    archiveModel(true, gVersionCZombieCow);
}

void CZombieCow::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CZombieCow::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

void CZombieCow::process() {
    SMotionEvents events;
    // A false result leaves before endFrame, so nothing below may be relied on to run each frame.
    if (!beginFrame(gFrameSeconds, PI / 4.0f, 1.0f, events)) return;
    const float dt = gFrameSeconds;
    if (!scriptWalk(dt, eStand, eWalk)) {
        switch (currentState()) {
        case eStand:
            // Patrolling comes first: when patrol takes the frame, the search for a victim waits
            // until the walk state.
            if (patrol(dt)) {
                setState(eWalk);
                break;
            }
            chooseVictim(dt);
            if (victim) {
                sayOnce(voice, "cow?.wav");
                setState(eWalk);
            }
            break;
        case eWalk:
            chooseVictim(dt);
            if (victim) {
                modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
                const int result = chase(CVector(0.0f, 0.0f, 4.5f), 0.5f, 0.17453292f, eStand);
                // Being in reach is not enough: attackTimer must have run out, and each butt loads
                // it with 2.5 again.
                if (result > 0 && attackTimer <= 0.0f) {
                    setState(eButt);
                    attackTimer = 2.5f;
                }
            } else if (!patrol(dt)) {
                setState(eStand);
            }
            break;
        case eButt: {
            SDamageInfo damage = meleeDamage(7.0f, 15.0f);
            hitVictimAt(boneWorld(headBone), 0.7f, damage);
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

void CZombieCow::takeDamage(SDamageInfo& damage) {
    // A cutting hit that names no part gets one of four at random. If the model lacks it, the
    // index stays negative and nothing is severed.
    if (damage.severChance > 0.0f && damage.hitPart < 0) {
        static const int CHOICES[] = {eHead, eUdder, eBack, eTail};
        damage.hitPart = parts[CHOICES[enemyRandomInt(0, 3)]];
    }
    const bool headHit = damage.hitPart >= 0 && damage.hitPart == parts[eHead];
    // Legs and neck are missing here on purpose of the rule: they come off only along with the
    // torso.
    const bool severable =
        damage.hitPart >= 0 &&
        (headHit || damage.hitPart == parts[eUdder] || damage.hitPart == parts[eBack] ||
         damage.hitPart == parts[eTail] || damage.hitPart == parts[eTorso]);
    if (severable && gGame->bloodFlag && enemyRandomFloat(0.0f, 1.0f) < damage.severChance) {
        const bool zero =
            damage.direction.x == 0.0f && damage.direction.y == 0.0f && damage.direction.z == 0.0f;
        const CVector* along = zero ? nullptr : &damage.direction;
        severPart(damage.hitPart, along, 0);
        if (damage.hitPart == parts[eTorso])
            for (int piece : {eHead, eNeck, eLeftFront, eRightFront, eRightBack, eLeftBack, eUdder,
                              eBack, eTail})
                if (parts[piece] >= 0) severPart(parts[piece], along, 0);
        say("limb?.wav");
        // Any cut rechecks head and udder. The 9999 is still scaled below, leaving 4999.5 for a
        // severed udder.
        if ((parts[eHead] >= 0 && !partPresent(parts[eHead])) ||
            (parts[eUdder] >= 0 && !partPresent(parts[eUdder])))
            damage.amount = 9999.0f;
        damage.bleed *= 7.0f;
    }
    // A hit of 20 costs 50 hit points on the head and 10 elsewhere. The scaled amount is also what
    // CEnemy::takeDamage receives.
    damage.amount *= headHit ? 2.5f : 0.5f;
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // Hits on a cow already dying or dead must not start the death motion again.
        if (getDeathState() == 0) setState(eDying, 1);
    } else {
        setState(eHurt, 1);
    }
    sayOnce(voice, "cow?.wav");
    CEnemy::takeDamage(damage);
}
