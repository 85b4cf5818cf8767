// mission.cpp - the global mission record's reset and unload.
#include "actors/mission.h"

#include "foundation/debugmem.h"

CMorvexMission gMission;

void CMorvexMission::reset() {
    mActorCount = 0;
    mSetCount = 0;
    mFlags = 0;
    mRootName[0] = 0;
}

void CMorvexMission::unload() {
    CHECK_HEAP();
    // No actor can exist yet: the actor list is empty.
    mActorCount = 0;
    mSetCount = 0;
    mRootName[0] = 0;
    CHECK_HEAP();
}
