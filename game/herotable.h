// herotable.h - the hero table: the heroes of the running mission (at most 4) and which of them
// the local player controls, and the three queries over it. The mission fills it; a hero's
// destructor empties its entry; "$" in an actor argument names the local hero.
// Main thread only.
#pragma once

#include <cstdint>

class CMorvexActor;
class CVector;

constexpr int MAX_HEROS = 4;

extern int32_t gHeroCount; // 0..MAX_HEROS
// Actors of class CHero (or derived), not owned.
extern CMorvexActor* gHeros[MAX_HEROS];
extern int32_t gLocalHeroIndex;  // negative: no local hero
extern CMorvexActor* gLocalHero; // the local entry, or null

// True when some hero of the table stands closer than distance (world units) to point.
bool isHeroNear(const CVector& point, float distance);
// True when some hero of the table stands within band (world units) of point's height and closer
// than radius horizontally.
bool isHeroNearXZ(const CVector& point, float radius, float band);
// The hero of the table nearest to point (3D; the first on equal distances). Fatal without a
// hero (count 0 or only null entries): "closestHeroToPoint - no heros!".
CMorvexActor* closestHeroToPoint(const CVector& point);
