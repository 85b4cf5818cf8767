// waypoint.cpp - the least way point the characters walk through.
#include "props/waypoint.h"

#include "actors/actorclasses.h"

SActorType* CWayPoint::getActorType() { return &gTypeCWayPoint; }

// STAND-IN: the way point graph search replaces this.
CWayPoint* CWayPoint::nextWayPointToward(const CVector&, CWayPoint*) { return nullptr; }
