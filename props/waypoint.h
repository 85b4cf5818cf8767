// waypoint.h - CWayPoint, a small trigger that is also a node of a set's navigation graph, as far
// as characters reach it: the next way point to head for on the way to a goal. Main thread only.
#pragma once

#include "actors/trigger.h"

// STAND-IN: the way point class (links, relinking, the graph search, drawing) replaces this
// least form; until then no way point has links and none leads anywhere.
class CWayPoint : public CTrigger {
public:
    SActorType* getActorType() override;
    // The way point to walk to next from point toward target; null when none (or no target).
    // STAND-IN: the graph search replaces this; until then there is no next way point (null).
    static CWayPoint* nextWayPointToward(const CVector& point, CWayPoint* target);
};
