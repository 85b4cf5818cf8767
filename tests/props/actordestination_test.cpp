// actordestination_test.cpp - the actor destination: the per-axis in-place test, raising once or
// every frame, the first frame's search, binding by class, its box and its oldest block.
#include <gtest/gtest.h>

#include <string>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "foundation/strutil.h"
#include "props/actordestination.h"
#include "props/boxactor.h"
#include "sets/collision.h"
#include "tests/support/propworld.h"

using propworld::CPropWorld;

namespace {

class ActorDestination : public CPropWorld {
protected:
    // Builds a plate at (10, 0, 10) that raises "placed". The target may be null for tests that
    // bind by class.
    CActorDestination* destination(CMorvexActor* target, int persistent) {
        auto* d = placeAs<CActorDestination>("CActorDestination", "Plate", CVector(10, 0, 10));
        d->destActor = target;
        d->persistantEventFlag = persistent;
        copyString(d->whatEvent, sizeof d->whatEvent, "placed");
        d->setup();
        return d;
    }
    // One step of the destination: whether it raised its event.
    bool raises(CActorDestination* d) {
        step(d);
        // The event is looked up right after the step that may have raised it. The once-only test
        // relies on an event from one step no longer being pending after the next.
        return gEventList.isPendingEvent("placed");
    }
};

// The offset (0.2, 0.2, 0.2) is about 0.35 away in a straight line yet counts as in place, because
// each axis is compared by itself. The limit is exclusive: exactly 0.25 on one axis, in either
// direction, is outside.
TEST_F(ActorDestination, InPlaceIsTestedPerAxis) {
    struct SCase {
        CVector offset;
        int reached;
    } cases[] = {{CVector(0.2f, 0, 0.2f), 1},
                 {CVector(0.2f, 0.2f, 0.2f), 1},
                 {CVector(0.25f, 0, 0), 0},
                 {CVector(0, 0, -0.25f), 0},
                 {CVector(0, 0, 0), 1}};
    for (const SCase& c : cases) {
        CMorvexActor* crate =
            place("CBoxActor", "Crate", CVector(10 + c.offset.x, c.offset.y, 10 + c.offset.z));
        CActorDestination* d = destination(crate, 1);
        // The destination is persistent, so the event shows being in place even on the first
        // frame.
        EXPECT_EQ(raises(d), c.reached == 1) << c.offset.x << "," << c.offset.z;
        EXPECT_EQ(d->reached, c.reached);
    }
}

// The event marks the change from away to in place. An actor that already stands there on the
// first frame sets reached without raising anything; it must leave and come back first.
TEST_F(ActorDestination, AOnceDestinationRaisesOnlyOnArrival) {
    CMorvexActor* crate = place("CBoxActor", "Crate", CVector(10, 0, 10));
    CActorDestination* d = destination(crate, 0);
    EXPECT_FALSE(raises(d)) << "in place at the start";
    EXPECT_EQ(d->reached, 1);
    EXPECT_FALSE(raises(d)) << "still in place";
    crate->location.x = 12.0f;
    EXPECT_FALSE(raises(d)) << "gone";
    EXPECT_EQ(d->reached, 0);
    // A return needs no exact match: 0.1 off is within the per-axis limit.
    crate->location.x = 10.1f;
    EXPECT_TRUE(raises(d)) << "back";
    EXPECT_FALSE(raises(d)) << "staying";
}

TEST_F(ActorDestination, APersistentDestinationRaisesEveryFrame) {
    CMorvexActor* crate = place("CBoxActor", "Crate", CVector(10, 0, 10));
    CActorDestination* d = destination(crate, 1);
    // Unlike the once-only case, the first frame raises too, and staying in place keeps raising.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(raises(d)) << i;
}

TEST_F(ActorDestination, TheFirstFrameFindsAnActorOfItsClassOnTheSpot) {
    // Far is placed first and its 0.2 offset would pass the in-place test, yet Near, 0.05 away,
    // has to be chosen.
    place("CBoxActor", "Far", CVector(10.2f, 0, 10));
    CMorvexActor* near = place("CBoxActor", "Near", CVector(10.05f, 0, 10));
    CActorDestination* d = destination(nullptr, 1);
    // The class is set after setup, so the search has to happen in the first step.
    copyString(d->destClass, sizeof d->destClass, "CBoxActor");
    EXPECT_TRUE(raises(d));
    EXPECT_EQ(d->destActor, near);
}

TEST_F(ActorDestination, AClassBindsTheFirstMatchAndRefusesOthersWhileReached) {
    CMorvexActor* first = place("CBoxActor", "First", CVector(0, 0, 0));
    // Second is a CLightActor, and it is accepted below by the CBoxActor term, so the class test
    // is not a comparison of exact names.
    CMorvexActor* second = place("CLightActor", "Second", CVector(0, 0, 0));
    CMorvexActor* plate = place("CActorDestination", "Other", CVector(0, 0, 0));
    CActorDestination* d = destination(nullptr, 1);
    copyString(d->destClass, sizeof d->destClass, "CBoxActor & !CActorDestination");
    EXPECT_EQ(d->acceptsActor(plate), 0);
    // Acceptance has a side effect: the accepted actor becomes destActor.
    EXPECT_EQ(d->acceptsActor(first), 1);
    EXPECT_EQ(d->destActor, first);
    // Moving First onto the plate and stepping sets reached, and from then on the binding is
    // locked against Second.
    first->location = SLocation4D{10, 0, 10, 0};
    step(d);
    ASSERT_EQ(d->reached, 1);
    EXPECT_EQ(d->acceptsActor(second), 0);
    EXPECT_EQ(d->destActor, first);
    first->location.x = 0.0f;
    // reached changes only when the destination steps, so the step is needed before Second can
    // take the place.
    step(d);
    EXPECT_EQ(d->acceptsActor(second), 1) << "left again";
    EXPECT_EQ(d->destActor, second);

    // Without a class only the named actor is accepted.
    d->destClass[0] = 0;
    EXPECT_EQ(d->acceptsActor(second), 1);
    EXPECT_EQ(d->acceptsActor(first), 0);
}

TEST_F(ActorDestination, ItsBoxIsItsActorsOrTheDefault) {
    CActorDestination* d = destination(nullptr, 1);
    CBoundingBox3D box;
    d->getBoundingBox(box);
    // The plate stands at (10, 0, 10) but the default box reaches x = 1, so the box is relative to
    // the actor and not in world coordinates.
    EXPECT_FLOAT_EQ(box.minimum.y, -0.1f);
    EXPECT_FLOAT_EQ(box.maximum.y, 2.1f);
    EXPECT_FLOAT_EQ(box.maximum.x, 1.0f);
    auto* crate = placeAs<CBoxActor>("CBoxActor", "Crate", CVector(0, 0, 0));
    crate->setup();
    d->destActor = crate;
    d->getBoundingBox(box);
    // With an actor bound, its box replaces the default and the top drops from 2.1 to the crate's
    // 1.
    EXPECT_FLOAT_EQ(box.maximum.y, 1.0f);
    SCollisionInfo shape;
    // The destination takes no part in collision even while it borrows a box from a solid crate.
    EXPECT_EQ(d->getCollisionType(shape), 0);
}

TEST_F(ActorDestination, AVersionOneBlockDropsWhoGoesHere) {
    CActorDestination* d = destination(nullptr, 1);
    const std::string text = savedText(d);
    const size_t from = text.find("\t\"placed\"");
    ASSERT_NE(from, std::string::npos);
    // The old block is the current text up to the event, then the two version-one lines, then the
    // current closing line. The name comes before the event, so the reader must consume it to find
    // whatEvent.
    const std::string one = text.substr(0, from) + "\t\"Crate\"    // whoGoesHere\n" +
                            "\t\"placed\"    // whatEvent\n" + text.substr(text.find("} CActor"));
    // The version is set after the text is saved and right before loading, as it decides which
    // keys the loader expects.
    gVersionCActorDestination = 1;
    auto* read = static_cast<CActorDestination*>(loadBlock("CActorDestination", one));
    EXPECT_EQ(read->destActor, nullptr);
    EXPECT_STREQ(read->whatEvent, "placed");
    EXPECT_EQ(read->persistantEventFlag, 1);
}

} // namespace
