// shot.cpp - what a shot does when it meets the world: the laser trace with its reflections and
// pass-throughs, the ricochet of a bullet (hole, smoke, sparks, sound) and the bullet holes' life
// (creation, following their actor, drawing, forgetting a deleted actor).
#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "actors/vector.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "sets/groundtypes.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "sound/sound.h"
#include "weapons/firedraw.h"
#include "weapons/firesystem.h"
#include "weapons/shot.h"

namespace {

constexpr float PI = 3.14159265358979f;
constexpr int MAX_TRACE_DEPTH = 2;       // the shot and two generations of children
constexpr float HOLE_OFFSET = 0.1f;      // off the surface
constexpr float HOLE_WALL_LIMIT = 0.2f;  // |normal.y| below it is a wall
constexpr float HOLE_SPACING2 = 0.0578f; // squared distance within which no second hole is made
constexpr float HOLE_HALF = 0.17f;
constexpr int32_t HOLE_OPACITY = 0x8000;
constexpr float RICOCHET_RANGE = 0.5f; // radius of the sphere tested against the camera
constexpr int RICOCHET_PUFFS = 8;
constexpr float RICOCHET_PUFF_SIZE = 0.3f;
constexpr float RICOCHET_SOUND_DELAY = 0.17f;

STextureRef sHoleTexture{TEXTURE_REF_TYPE, 0, "BHOLE.RAW"};

// v / |v|, or zero for a zero vector.
CVector unitOrZero(const CVector& v) {
    const float length = v.length();
    return length > 0.0f ? vecScale(v, 1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
}

// A hole's pitch and heading facing along the normal, bank 0.
void anglesAlong(const CVector& normal, float (&angles)[3]) {
    angles[0] = -std::atan2(normal.y, std::sqrt(normal.x * normal.x + normal.z * normal.z));
    angles[1] = std::atan2(normal.x, normal.z);
    angles[2] = 0.0f;
}

// The hole's square around centre facing along normal, with the variant's quarter of the texture
// (texels 8 to 120 inside it).
void holeSquare(SFireCorner (&corners)[4], const CVector& centre, const CVector& normal,
                int32_t variant) {
    float angles[3];
    anglesAlong(normal, angles);
    CMatrix m;
    m.setRotation(CVector(angles[0], angles[1], angles[2]));
    const int32_t u = variant & 1 ? 128 : 0, v = variant & 2 ? 128 : 0;
    fireSquare(corners, centre, m.column(0), m.column(1), HOLE_HALF, u + 8, v + 8, u + 120, v + 120,
               0);
}

// The ricochet sound of a ground type: the pattern and the ground type naming it, or null.
const char* ricochetSound(int32_t groundType, int32_t& namedBy) {
    switch (groundType) {
    case 2:
    case 8:
        namedBy = 2;
        return "ric-%s!?.wav";
    case 5:
        namedBy = 5;
        return "ric-%s!?.wav";
    case 7:
        namedBy = 7;
        return "ric-%s!?.wav";
    case 3:
    case 4:
        namedBy = 3;
        return "ric-%s.wav";
    default:
        return nullptr;
    }
}

} // namespace

// --- Laser shots -------------------------------------------------------------------------------

void CFireSystem::traceShot(const CVector& start, const CVector& beam, SLaserInfo& info,
                            int32_t depth) {
    if (depth > MAX_TRACE_DEPTH) return;
    for (;;) {
        gSet.setRayTypeLaser(info.kind, info.red, info.green, info.blue);
        const CVector target = vecAdd(start, beam);
        const float f = gSet.traceLine(start, target);
        const bool hit = f >= 0.0f && f < 1.0f;
        const CVector end = hit ? vecAdd(start, vecScale(beam, f)) : target;
        const CVector normal = hit ? gSet.hitNormal : vecScale(unitOrZero(beam), -1.0f);
        CMorvexActor* actor = hit ? gSet.hitActor : nullptr;
        info.passFraction = info.passToken = info.reflectFraction = 0.0f;

        if (actor) {
            actor->worldToLocal(info.localStart, start);
            actor->worldToLocal(info.localHit, end);
            actor->rotateToLocal(info.localNormal, normal);
            if (depth == 0 && info.checkFriend && isActorKindOf(actor, gTypeCCharacter.hash) &&
                static_cast<CCharacter*>(actor)->isFriendly()) {
                info.red = 255;
                info.green = 255;
                info.blue = 0;
            }
            const float d = vecDot(unitOrZero(beam), beam);
            info.incidence = d <= -1.0f ? PI : d >= 1.0f ? 0.0f : std::acos(d);
            actor->laserHit(info);
        }

        float spot = info.showSpot ? info.intensity : 0.0f;
        if (info.reflectFraction > 0.0f) {
            const CVector mirrored = vecReflect(beam, normal);
            gSet.pushRaytraceState();
            gSet.resetRayQuery();
            SLaserInfo child = info;
            child.intensity *= info.reflectFraction;
            traceShot(end, mirrored, child, depth + 1);
            gSet.popRaytraceState();
            spot *= (1.0f - info.reflectFraction) * 0.25f;
        }
        if (info.passFraction > 0.0f) {
            if (info.passFraction == 1.0f && info.passToken == info.incidence) {
                // Through untouched: the same beam again with the actor out of the way.
                gSet.ignore(actor);
                continue;
            }
            gSet.resetRayQuery();
            gSet.ignore(actor);
            SLaserInfo child = info;
            child.intensity *= info.passFraction;
            traceShot(end, beam, child, depth + 1);
            spot *= (1.0f - info.passFraction) * 0.25f;
        }
        addLaserSegment(start, end, info.intensity, spot, &normal, info.red, info.green, info.blue,
                        info.width);
        return;
    }
}

// --- Ricochets and bullet holes ----------------------------------------------------------------

void CFireSystem::ricochet(const CVector& hitPoint, const CVector& normal, int32_t groundType,
                           CMorvexActor* actorHit) {
    if (normal.y > -HOLE_WALL_LIMIT && normal.y < HOLE_WALL_LIMIT &&
        (!actorHit || actorHit->isMover())) {
        bool near = false;
        for (int i = 0; i < bulletHoleCount && !near; ++i) {
            const CVector d = vecSub(bulletHoles[i].position, hitPoint);
            near = vecDot(d, d) < HOLE_SPACING2;
        }
        if (!near) addBulletHole(hitPoint, normal, actorHit);
    }

    int32_t centre[3];
    fixedPointOf(hitPoint, centre);
    if (gSetCamera.isSphereInRange(centre, fixedUnitsOf(RICOCHET_RANGE))) {
        for (int i = 0; i < RICOCHET_PUFFS; ++i)
            addSmoke(hitPoint, RICOCHET_PUFF_SIZE, nullptr, 0xffff);
        if (groundType == 2 || groundType == 5 || groundType == 8)
            for (int i = 0; i < RICOCHET_PUFFS; ++i)
                addSpark(hitPoint, nullptr, 0x20000, 0x10000, 0, 0xffff);
    }

    int32_t namedBy = 0;
    const char* pattern = ricochetSound(groundType, namedBy);
    if (pattern && randomChance(1.0f / 6.0f)) {
        char name[32];
        std::snprintf(name, sizeof name, pattern, groundTypeShortName(namedBy));
        gSound.playAtDelayed(nullptr, name, hitPoint, RICOCHET_SOUND_DELAY);
    }
}

void CFireSystem::addBulletHole(const CVector& hitPoint, const CVector& normal,
                                CMorvexActor* actor) {
    CBulletHole& hole = bulletHoles[bulletHoleNext];
    bulletHoleNext = (bulletHoleNext + 1) % FIRE_BULLET_HOLE_COUNT;
    if (bulletHoleCount < FIRE_BULLET_HOLE_COUNT) ++bulletHoleCount;
    hole.position = vecAdd(hitPoint, vecScale(normal, HOLE_OFFSET));
    anglesAlong(normal, hole.angles);
    hole.variant = randomInt(0, 3);
    hole.isNew = 1;
    hole.actor = actor;
    if (actor) {
        actor->worldToLocal(hole.localPosition, hole.position);
        actor->rotateToLocal(hole.localNormal, normal);
        anglesAlong(hole.localNormal, hole.angles);
    }
}

void CFireSystem::moveAttachedBulletHoles() {
    for (int i = 0; i < bulletHoleCount; ++i) {
        CBulletHole& hole = bulletHoles[i];
        if (hole.actor) hole.actor->localToWorld(hole.position, hole.localPosition);
    }
}

void CFireSystem::renderBulletHole(const CBulletHole& hole) {
    SFireCorner corners[4];
    if (!hole.actor) {
        CMatrix m;
        m.setRotation(CVector(hole.angles[0], hole.angles[1], hole.angles[2]));
        holeSquare(corners, hole.position, m.column(2), hole.variant);
        const SFirePolygon square{corners,       4,         &sHoleTexture,    eFireWhite,
                                  hole.position, {0, 0, 0}, eFireTranslucent, HOLE_OPACITY};
        drawFirePolygon(square);
        return;
    }
    CVector at, normal;
    hole.actor->localToWorld(at, hole.localPosition);
    hole.actor->rotateToWorld(normal, hole.localNormal);
    holeSquare(corners, at, normal, hole.variant);
    const SFirePolygon square{corners, 4,         &sHoleTexture,    eFireLit,
                              at,      {0, 0, 0}, eFireTranslucent, HOLE_OPACITY};
    drawFirePolygon(square, &normal);
}

void CFireSystem::actorDeleted(CMorvexActor* actor) {
    if (!actor) return;
    bool attached = false;
    for (int i = 0; i < bulletHoleCount && !attached; ++i) attached = bulletHoles[i].actor == actor;
    if (!attached) return;
    // The holes kept move to the front, oldest first (a full ring's oldest is at its position),
    // so that the ring fills the freed records before it overwrites the oldest again.
    static CBulletHole kept[FIRE_BULLET_HOLE_COUNT];
    const int oldest = bulletHoleCount == FIRE_BULLET_HOLE_COUNT ? bulletHoleNext : 0;
    int count = 0;
    for (int k = 0; k < bulletHoleCount; ++k) {
        const CBulletHole& hole = bulletHoles[(oldest + k) % FIRE_BULLET_HOLE_COUNT];
        if (hole.actor != actor) kept[count++] = hole;
    }
    for (int i = 0; i < count; ++i) bulletHoles[i] = kept[i];
    bulletHoleCount = count;
    bulletHoleNext = count;
}
