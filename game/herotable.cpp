// herotable.cpp - the hero table's storage and its queries.
#include "game/herotable.h"

#include <cmath>

#include "actors/actor.h"
#include "foundation/gtfo.h"

// These four are shared by the whole program. Entries from 0 to gHeroCount - 1 are in use but may
// be null once a hero has been destroyed, so a walk over the table must test each one.
int32_t gHeroCount = 0;
CMorvexActor* gHeros[MAX_HEROS] = {};
int32_t gLocalHeroIndex = -1;
CMorvexActor* gLocalHero = nullptr;

bool isHeroNear(const CVector& point, float distance) {
    for (int i = 0; i < gHeroCount; ++i) {
        if (gHeros[i] != nullptr && distanceBetween(gHeros[i]->position(), point) < distance)
            return true;
    }
    return false;
}

bool isHeroNearXZ(const CVector& point, float radius, float band) {
    for (int i = 0; i < gHeroCount; ++i) {
        if (gHeros[i] == nullptr) continue;
        const CVector at = gHeros[i]->position();
        const float dx = at.x - point.x, dz = at.z - point.z;
        // Squares are compared to save the root. Both limits are exclusive: an offset of 3 and 4
        // gives 25, which is not inside radius 5.
        if (std::fabs(at.y - point.y) < band && dx * dx + dz * dz < radius * radius) return true;
    }
    return false;
}

CMorvexActor* closestHeroToPoint(const CVector& point) {
    CMorvexActor* best = nullptr;
    float bestDistance = 0.0f;
    for (int i = 0; i < gHeroCount; ++i) {
        if (gHeros[i] == nullptr) continue;
        const float d = distanceBetween(gHeros[i]->position(), point);
        // The null test lets the first hero in whatever its distance; bestDistance has no meaning
        // before that.
        if (best == nullptr || d < bestDistance) {
            best = gHeros[i];
            bestDistance = d;
        }
    }
    if (best == nullptr) GTFO("closestHeroToPoint - no heros!");
    return best;
}
