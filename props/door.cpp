// door.cpp - the least door the characters walk to and open.
#include "props/door.h"

#include "actors/actorclasses.h"

SActorType* CDoor::getActorType() { return &gTypeCDoor; }

int CDoor::getMoveType(CMorvexActor*) { return 0; }

void CDoor::getOpenStandPos(CVector& out, const CVector& offset, const CVector& characterPos) {
    CHECK_ACTOR(this);
    CVector local = offset;
    if (local.z < 0.0f) local = CVector(-local.x, -local.y, -local.z);
    CVector world;
    rotateToWorld(world, local);
    CVector side;
    worldToLocal(side, characterPos);
    const CVector reference = referencePoint();
    const float sign = side.z <= 0.0f ? -1.0f : 1.0f;
    out = CVector(reference.x + sign * world.x, location.y, reference.z + sign * world.z);
}
