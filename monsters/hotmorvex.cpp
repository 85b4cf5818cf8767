// hotmorvex.cpp - CHotMorvex: its frame (standing or hovering, walking or flying after its victim,
// the strike with the right hand), being hurt, and its stored properties.
#include "monsters/hotmorvex.h"

#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "sound/sfx.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREES_10 = 0.17453292f;
constexpr float DEGREES_30 = 0.52359878f;
// The standing strike test, the offset given to walkToPoint and the strike test in hunt all use
// this value, so changing it moves all three together.
constexpr float STRIKE_REACH = 2.0f;
constexpr float FLYING_DISTANCE = 10.0f;
constexpr int32_t MERCURY = 8; // the damage type of Mercury ammunition

} // namespace

CMorvexActor* createCHotMorvex() { return new (__FILE__, __LINE__) CHotMorvex(); }

CHotMorvex::CHotMorvex() {
    modelInstance.setModelName("hotmorvex.dfm");
    floorRadius = 0.6f;
    collisionRadius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CHotMorvex::~CHotMorvex() = default;

SActorType* CHotMorvex::getActorType() { return &gTypeCHotMorvex; }

// The model name is decided here from the nudity setting, so the name the constructor gave is
// overwritten before CEnemy::setup runs.
void CHotMorvex::setup() {
    modelInstance.setModelName(gGame->nudityFlag ? "hotmorvex.dfm" : "hotmorvexx.dfm");
    CEnemy::setup();
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    // The table follows IMP_BONE_NAMES, which is why bHead, bRHand, bSpine and bSpine2 are 0, 8, 9
    // and 11. Reordering the imp's names would send the strike and the aim points to other bones.
    for (int i = 0; i < IMP_BONES; ++i)
        bones[i] = modelInstance.getSkeleton()->findBone(IMP_BONE_NAMES[i], 1);
    attackVoice = painVoice = 0;
}

void CHotMorvex::archive() {
    CEnemy::archive();
    archiveModel(false, gVersionCHotMorvex);
}

void CHotMorvex::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CHotMorvex::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

int CHotMorvex::getAimPoints(CVector* points) {
    int count = 0;
    for (int bone : {bHead, bSpine, bSpine2}) count += aimAtBone(points + count, bones[bone]);
    return count;
}

int CHotMorvex::getDeathState() {
    const int32_t state = currentState();
    if (state == eDying || state == eAirDying) return 1;
    if (state == eDead || state == eAirDead) return 2;
    return 0;
}

void CHotMorvex::strikeCry() { sayOnce(attackVoice, "hotmorvex-attack.wav"); }

// Standing or hovering: the victim choice, the strike in reach and the move toward it.
void CHotMorvex::keepStill(int32_t state, float dt) {
    chooseVictim(dt);
    if (!victim) {
        if (patrol(dt)) setState(eWalk);
        return;
    }
    // A hovering or standing creature that finds its victim near gets a moving state from here;
    // hunt then takes over on the frames spent in that state.
    const float d = distanceBetween(victim->position(), position());
    if (d < STRIKE_REACH && headingError(*this, victim->position()) < DEGREES_30) {
        setState(state == eHover ? eAirStrike : eStrike);
        strikeCry();
    }
    // At 12 away, with a guard distance of 20, it flies; at 6 it walks. Clearing attackTimer lets
    // hunt strike as soon as the victim is in reach.
    if (d < guardDistance) {
        setState(d >= FLYING_DISTANCE ? eFly : eWalk);
        attackTimer = 0.0f;
    }
}

// Walking, flying or moving: after the victim through its path.
void CHotMorvex::hunt(int32_t state, float dt) {
    chooseVictim(dt);
    if (!victim) {
        // Without a victim or a patrol, only eWalk settles to eStand; eFly and eMoving both settle
        // to eHover.
        if (patrol(dt))
            setState(eWalk);
        else
            setState(state == eWalk ? eStand : eHover);
        return;
    }
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    if (walkToPoint(victim->position(), victim->getPath(), CVector(0.0f, 0.0f, STRIKE_REACH), 0.5f,
                    DEGREES_10) < 0)
        return;
    const CVector at = victim->position();
    // Only x and z count, so a victim 3 across and 4 along is 5 away at whatever height.
    const float h = std::hypot(at.x - location.x, at.z - location.z);
    if (h > FLYING_DISTANCE && state != eFly) {
        setState(eFly);
        attackTimer = 0.0f;
    }
    // The value 2.0 put in attackTimer holds back the next strike from this method until the timer
    // is down to 0 again.
    if (h <= STRIKE_REACH && attackTimer <= 0.0f && headingError(*this, at) < DEGREES_30) {
        setState(state == eFly ? eAirStrike : eStrike);
        strikeCry();
        attackTimer = 2.0f;
    }
    // This test still uses the state passed in. A walker beyond both 10 and guardDistance
    // therefore asks for eFly above and then for eStand here.
    if (h > guardDistance) {
        setState(state == eFly ? eHover : eStand);
        attackTimer = 0.0f;
    }
}

void CHotMorvex::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    // A false result ends the frame at once, without endFrame. When scriptWalk returns true, only
    // the creature's own decisions are skipped and endFrame still runs.
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    if (!scriptWalk(dt, eStand, eWalk)) {
        const int32_t state = currentState();
        switch (state) {
        case eStand:
        case eHover:
            keepStill(state, dt);
            break;
        case eWalk:
        case eFly:
        case eMoving:
            hunt(state, dt);
            break;
        case eStrike:
        case eAirStrike: {
            SDamageInfo damage = meleeDamage(7.0f, 15.0f);
            // The hit is tried at the hand's current place on each frame spent in a strike state,
            // so it follows the swing.
            hitVictimAt(boneWorld(bones[bRHand]), 0.4f, damage);
            break;
        }
        case eDead:
        case eAirDead:
            leaveBloodPool();
            break;
        default:
            break;
        }
    }
    endFrame(dt);
}

void CHotMorvex::takeDamage(SDamageInfo& damage) {
    if (attackVoice) killSfx(SfxHandle(attackVoice));
    attackVoice = 0;
    // Doubling comes before the subtraction: a Mercury hit of 10 takes 20 hit points.
    if (damage.effect == MERCURY) {
        doubleHitWithSparks(damage);
    }
    const int32_t state = currentState();
    hitPoints -= damage.amount;
    if (hitPoints > 0.0f) {
        // eMoving is 15, above the air set, so it needs its own test to get the ground reaction.
        setState(state < eHover || state == eMoving ? eHurt : eAirHurt, 1);
        sayOnce(painVoice, "hotmorvex-hurt?.wav");
    } else {
        hitPoints = 0.0f;
        // Further hits on a dying or dead creature must not restart the dying motion or its cry.
        if (state != eDying && state != eDead && state != eAirDying && state != eAirDead) {
            setState(state < eHover ? eDying : eAirDying, 1);
            if (painVoice) killSfx(SfxHandle(painVoice));
            painVoice = uint32_t(playSound("hotmorvex-die.wav"));
        }
    }
    CEnemy::takeDamage(damage);
}
