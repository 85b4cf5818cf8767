// boxholder.h - shared by the rigid-box body's tests and the actor text format's fuzz target:
// CBoxHolder, a test actor class that stores the state block of a rigid box it carries.
#pragma once

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/rigidbox.h"
#include "tests/actors/testclass.h"

namespace boxtest {

inline int32_t gVersionCBoxHolder = 1;
inline SActorType gTypeCBoxHolder;

// The class record, registered on use (abstract: tests make holders themselves).
inline SActorType* boxHolderType() {
    static int place = -1;
    return actortest::registeredTestClass(gTypeCBoxHolder, place, "CBoxHolder",
                                          &gVersionCBoxHolder);
}

class CBoxHolder : public CMorvexActor {
public:
    SActorType* getActorType() override { return boxHolderType(); }
    void archive() override {
        CMorvexActor::archive();
        ioSimBoxState(&body, "body");
    }
    CBox body;
};

} // namespace boxtest
