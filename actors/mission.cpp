// mission.cpp - the global mission record's reset and unload.
#include "actors/mission.h"

#include "foundation/debugmem.h"
#include "foundation/standin.h"

CMorvexMission gMission;

// STAND-IN: the mission loader (actors, set list, files) replaces reset and unload, which only
// clear the counts and names of a mission that cannot be loaded yet.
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

// STAND-IN: the mission loader replaces load, createHeros, setupActors and writeFileList.
void CMorvexMission::load(const char*, int) { noteStandIn("CMorvexMission::load"); }
void CMorvexMission::createHeros() { noteStandIn("CMorvexMission::createHeros"); }
void CMorvexMission::setupActors() { noteStandIn("CMorvexMission::setupActors"); }
void CMorvexMission::writeFileList(std::FILE*, int) {
    noteStandIn("CMorvexMission::writeFileList");
}

void CMorvexMission::dropActorToFloor(CMorvexActor*) { ++dropActorToFloorCalls; }

void CMorvexMission::placeActorAtMouse(CMorvexActor*) { ++placeActorAtMouseCalls; }
