// pathmap.h - the set's path maps, as far as the actors reach them: the target an actor sets.
#pragma once

#include "foundation/vecmath.h"

// STAND-IN: the set's path maps complete this class (maps, their build and the path search).
class CPathMap {
public:
    // Makes the point the map's target; force sets it even when it has not moved. No map exists
    // yet (every actor's getPath answers null), so nothing calls it.
    void setTarget(const CVector& position, int force);
};

// Clears every registered path map, so that each recomputes when next asked.
// STAND-IN: the path maps (their registry and clear) replace this; no map exists yet.
void invalidateAllPathMaps();
