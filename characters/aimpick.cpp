// aimpick.cpp - the aim target pick shared by the heroes who aim their own arms.
#include "characters/aimpick.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "monsters/enemy.h"
#include "sets/set.h"

// Makes one pass over the set's actors and holds the nearest candidate that passed so far. The
// cheap tests run first, and the sight ray, which uses the shared ray query of gSet, is traced
// last and only for a candidate that would win. The target already held gets wider limits but no
// advantage in distance.
CMorvexActor* pickAimTarget(CMorvexActor& aimer, CMorvexActor* current, int32_t rayType) {
    CBoundingBox3D mine;
    aimer.getBoundingBox(mine);
    CVector start;
    aimer.localToWorld(start, mine.centre());
    CMorvexActor* chosen = nullptr;
    float best = 0.0f;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        if (actor == &aimer) continue;
        CVector points[ACTOR_MAX_AIM_POINTS];
        if (actor->getAimPoints(points) == 0) continue;
        if (CMorvexActor* enemy = actorCast(actor, gTypeCEnemy.hash))
            if (static_cast<CEnemy*>(enemy)->getDeathState() != 0) continue;
        CVector local;
        aimer.worldToLocal(local, points[0]);
        if (local.z <= 0.0f) continue;
        const float distance = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
        // A target at 32 units passes if it is current (limit 35) and fails as a new pick (limit
        // 30).
        const bool kept = actor == current;
        if (distance > (kept ? AIM_PICK_KEEP_REACH : AIM_PICK_REACH)) continue;
        const float heading = std::atan2(local.x, local.z);
        if (heading < (kept ? AIM_PICK_KEEP_HEADING_LOW : AIM_PICK_HEADING_LOW) ||
            heading > (kept ? AIM_PICK_KEEP_HEADING_HIGH : AIM_PICK_HEADING_HIGH))
            continue;
        if (chosen && distance >= best) continue;
        gSet.resetRayQuery();
        if (rayType != 0) gSet.setRayType(rayType);
        // Cleared so that an actor left by an earlier trace cannot pass the hitActor test below.
        gSet.hitActor = nullptr;
        gSet.ignore(&aimer);
        const float t = gSet.traceLine(start, points[0]);
        const bool seen = t <= 1.0f && gSet.hitActor == actor;
        gSet.resetRayQuery();
        if (!seen) continue;
        chosen = actor;
        best = distance;
    }
    return chosen;
}
