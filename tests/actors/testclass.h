// testclass.h - shared by the actor tests' own classes (CWidget, CBoxHolder): a test class's
// record registered on use, and again after the registry was put back since.
#pragma once

#include <cstdint>

#include "actors/actorclasses.h"
#include "actors/actortype.h"

namespace actortest {

// The record, registered (abstract, child of CMorvexActor) unless it still holds the place it
// was given: the actor tests put the class registry back after each test (registry_test.cpp).
inline SActorType* registeredTestClass(SActorType& record, int& place, const char* name,
                                       int32_t* versionVar) {
    if (actorTypeAt(place) != &record) {
        registerActorType(&record, name, nullptr, versionVar, 1, &gTypeCMorvexActor);
        place = actorTypeCount() - 1;
    }
    return &record;
}

} // namespace actortest
