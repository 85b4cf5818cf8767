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
