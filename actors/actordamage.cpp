// actordamage.cpp - the actor base's shared answers for sticks, contact and beam damage and
// footsteps: the stick-shape classification, CMorvexActor::dealDamage and the three footstep
// operations with their blood prints and sounds.
#include <cmath>
#include <cstdio>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/trigger.h"
#include "foundation/console.h"
#include "props/crate.h"
#include "props/glass.h"
#include "sets/groundtypes.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "weapons/flamecan.h"
#include "weapons/gore.h"

namespace {

constexpr float CONTACT_REACH = 2.0f; // contact damage reaches this far from the tip
constexpr float BEAM_BACK = -3.0f;    // the beam starts this far behind the tip (local z)
constexpr int BEAM_TRACES = 4;        // at most this many traces per beam pass
constexpr float BEAM_DIRECTION_SPEED = 10.0f;
constexpr double FOOTSTEP_RANGE = 100.0; // footsteps farther from the listener are not heard
constexpr float FOOTSTEP_DROP = 1.0f;    // a floor this far below the actor's is not its step
constexpr int32_t BLOOD_ON_FEET_FULL = 65535;
constexpr int32_t BLOOD_ON_FEET_STEP = 8192;
constexpr int32_t PLAIN_PRINT_SHADE = 16384;
constexpr int FOOTSTEP_NAME_SIZE = 100;

bool heardAt(const CVector& p) {
    return isNearListener(double(p.x), double(p.y), double(p.z), FOOTSTEP_RANGE) != 0;
}

// The friendly-to-hero rule: a friendly character is spared by what a hero carries.
bool sparedByHeroCarrier(CCharacter* victim, CMorvexActor* carrier) {
    return carrier != nullptr && victim->isFriendly() &&
           isActorKindOf(carrier, gTypeCHero.hash) != 0;
}

// Whether point (world) lies within reach of the actor's local box.
bool withinBox(CMorvexActor* actor, const CVector& point, float reach) {
    CVector local;
    actor->worldToLocal(local, point);
    CBoundingBox3D box;
    actor->getBoundingBox(box);
    return box.isWithinDistance(local, reach);
}

// The attacker's blow on a trigger that accepts it, reported on the console.
void damageTrigger(CMorvexActor* attacker, int mode, CTrigger* trigger) {
    SDamageInfo info;
    attacker->getAttackInfo(mode, info, trigger);
    consolePrintf(gConsole, "%s causing %5.2f damage to %s\n", attacker->name, double(info.amount),
                  trigger->name);
    trigger->takeDamage(info.amount);
    attacker->attackHit(mode, info, trigger);
}

} // namespace

int CMorvexActor::getStickShape() {
    CHECK_ACTOR(this);
    CBoundingBox3D box;
    getBoundingBox(box);
    const float sx = box.maximum.x - box.minimum.x;
    const float sy = box.maximum.y - box.minimum.y;
    const float sz = box.maximum.z - box.minimum.z;
    if (sx >= 1.0f || sy >= 1.0f || sz <= sx || sz <= sy) return 0;
    if (sz > 2.0f && sz < 6.0f) return 2;
    if (sz > 1.0f && sz < 2.0f) return 4;
    return 0;
}

int CMorvexActor::dealDamage(int mode) {
    CHECK_ACTOR(this);
    CBoundingBox3D box;
    getBoundingBox(box);
    CVector tip, forward, back;
    localToWorld(tip, CVector(0.0f, 0.0f, box.maximum.z));
    rotateToWorld(forward, CVector(0.0f, 0.0f, 1.0f));
    rotateToWorld(back, CVector(0.0f, 0.0f, BEAM_BACK));
    CMorvexActor* carrier = getCarrier();

    if (mode != 1) {
        for (int32_t i = 0; i < gSet.actors.count; ++i) {
            CMorvexActor* actor = gSet.actors.actors[i];
            if (actor == this || actor == carrier) continue;
            if (actorCast(actor, gTypeCCharacter.hash)) {
                CCharacter* victim = static_cast<CCharacter*>(actor);
                if (sparedByHeroCarrier(victim, carrier)) continue;
                SDamageInfo info;
                getAttackInfo(mode, info, victim);
                victim->damageInCylinder(tip, CONTACT_REACH, info);
                if (info.amount > 0.0f) {
                    gGore->bleed(tip, &forward, int(info.amount * 0.5f + 1.0f), victim->bloodType);
                    attackHit(mode, info, victim);
                }
            } else if (actorCast(actor, gTypeCTrigger.hash)) {
                CTrigger* trigger = static_cast<CTrigger*>(actor);
                if (!trigger->acceptsDamageFrom(this) || !withinBox(trigger, tip, CONTACT_REACH))
                    continue;
                damageTrigger(this, mode, trigger);
            } else if (actorCast(actor, gTypeCGlass.hash)) {
                CGlass* glass = static_cast<CGlass*>(actor);
                if (!withinBox(glass, tip, CONTACT_REACH)) continue;
                SDamageInfo info;
                getAttackInfo(mode, info, glass);
                attackHit(mode, info, glass);
                if (glass->isBreakable()) glass->shatter(tip);
            }
        }
        return 0;
    }

    // The beam: traces from behind the tip to the tip, passing the characters and triggers it
    // damages. The query's parameters go back to their rest afterwards, so that repeated passes
    // never fill the set's ignore list.
    const CVector start(tip.x + back.x, tip.y + back.y, tip.z + back.z);
    gSet.setRayType(1);
    gSet.ignore(this);
    gSet.ignore(carrier);
    gSet.useCollisionBoxesOnly();
    for (int trace = 0; trace < BEAM_TRACES; ++trace) {
        const float t = gSet.traceLine(start, tip);
        if (!(t >= 0.0f && t <= 1.0f)) break;
        CMorvexActor* hit = gSet.hitActor;
        if (actorCast(hit, gTypeCCharacter.hash) &&
            static_cast<CCharacter*>(hit)->getDeathState() > 0)
            hit = nullptr; // a dying or dead character counts as nothing
        if (actorCast(hit, gTypeCCharacter.hash)) {
            CCharacter* victim = static_cast<CCharacter*>(hit);
            if (sparedByHeroCarrier(victim, carrier)) break;
            SDamageInfo info;
            info.hitPart = gSet.hitActorPart;
            getAttackInfo(mode, info, victim);
            CVector d(gSet.traceEnd.x - gSet.traceStart.x, gSet.traceEnd.y - gSet.traceStart.y,
                      gSet.traceEnd.z - gSet.traceStart.z);
            const float length = d.length();
            if (length > 0.0f) {
                const float scale = BEAM_DIRECTION_SPEED / length;
                d = CVector(d.x * scale, d.y * scale, d.z * scale);
            }
            info.direction = d;
            victim->worldToLocal(info.hitPoint, gSet.hitPoint);
            victim->takeDamage(info);
            attackHit(mode, info, victim);
            gSet.ignore(victim);
        } else if (actorCast(hit, gTypeCGlass.hash)) {
            CGlass* glass = static_cast<CGlass*>(hit);
            SDamageInfo info;
            getAttackInfo(mode, info, glass);
            attackHit(mode, info, glass);
            if (!glass->isBreakable()) break;
            glass->shatter(gSet.hitPoint);
        } else if (actorCast(hit, gTypeCTrigger.hash)) {
            CTrigger* trigger = static_cast<CTrigger*>(hit);
            if (trigger->acceptsDamageFrom(this)) damageTrigger(this, mode, trigger);
            gSet.ignore(trigger);
        } else if (actorCast(hit, gTypeCCrate.hash)) {
            static_cast<CCrate*>(hit)->explode();
        } else if (actorCast(hit, gTypeCFlameCan.hash)) {
            static_cast<CFlameCan*>(hit)->ignite();
        } else {
            break;
        }
    }
    gSet.resetRayQuery();
    return 0;
}

int CMorvexActor::footstep(float volume) {
    CHECK_ACTOR(this);
    const CVector at = position();
    if (!heardAt(at)) return 0;
    gSet.ignore(this);
    gSet.getFloorHeight(at, 0.0f);
    gSet.resetRayQuery();
    return playFootstep(at, gSet.hitGroundType, volume);
}

int CMorvexActor::footstepAt(const CVector& localPoint, float volume) {
    CHECK_ACTOR(this);
    CVector point;
    localToWorld(point, localPoint);
    if (!heardAt(point)) return 0;
    // The query's parameters go back to their rest, as in footstep: the ignore list would
    // otherwise grow by one entry per step.
    gSet.ignore(this);
    const float pointFloor = gSet.getFloorHeight(point, 0.0f);
    const int32_t pointType = gSet.hitGroundType;
    const float ownFloor = gSet.getFloorHeight(position(), 0.0f);
    const int32_t ownType = gSet.hitGroundType;
    gSet.resetRayQuery();
    const int32_t type = pointFloor >= ownFloor - FOOTSTEP_DROP ? pointType : ownType;
    return playFootstep(point, type, volume);
}

int CMorvexActor::playFootstep(const CVector& point, int groundType, float volume) {
    CHECK_ACTOR(this);
    if (!heardAt(point)) return 0;
    if (gSet.isUnderWater(point)) groundType = GROUND_WATER;
    int32_t poolKind = 0;
    if (gGore->isInBloodPool(point, &poolKind)) {
        bloodOnFeet = BLOOD_ON_FEET_FULL;
        bloodKind = poolKind;
    }
    if (bloodOnFeet > 0) {
        gGore->addFootstep(point, orient, FOOTPRINT_BLOODY, bloodOnFeet, bloodKind);
        bloodOnFeet = bloodOnFeet > BLOOD_ON_FEET_STEP ? bloodOnFeet - BLOOD_ON_FEET_STEP : 0;
    } else if (groundType == GROUND_DIRT) {
        gGore->addFootstep(point, orient, FOOTPRINT_PLAIN, PLAIN_PRINT_SHADE, bloodKind);
    }
    char sound[FOOTSTEP_NAME_SIZE];
    std::snprintf(sound, sizeof sound, "footstep-%s-!-%s-?.wav @ %f", footstepTag,
                  groundTypeShortName(groundType), double(volume));
    return int(gSound.playAt(this, sound, point));
}
