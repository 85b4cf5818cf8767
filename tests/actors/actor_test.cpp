// actor_test.cpp - the actor base: initial values, pointer validation, the base bodies' fatal
// texts and answers, the transforms, the checksum, destruction, and the editor slew.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "actors/mission.h"
#include "foundation/input.h"
#include "foundation/podcrc.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "sets/collision.h"
#include "sets/cylinderquery.h"
#include "skeletal/damage.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"
#include "weapons/flies.h"
#include "weapons/shot.h"

// Exercises the actor base class through a small concrete subclass, comparing its defaults,
// answers and transforms with fixed values. Calls that must end in a fatal error run inside
// testhome::fatalTextOf, which yields the text to match, so the test itself carries on. Several
// tests also drive shared globals such as the current set, the frame time, the keyboard, the mouse
// buttons and the mission counters. They put back what they change or compare against a count
// taken beforehand, because later tests see the same objects.
GRIM_TEST_PROGRAM_FOLDER();

using testing::HasSubstr;

namespace {

// A concrete actor for the tests, with a carrier and aim points it can be given.
class CTestActor : public CMorvexActor {
public:
    // The base body of this method is fatal, so a concrete actor has to supply a type. Borrowing
    // this one is why InitialValues expects the type name "CHostage".
    SActorType* getActorType() override { return &gTypeCHostage; }
    CMorvexActor* getCarrier() override { return carrier; }
    void dropAt(const CVector* point) override {
        ++drops;
        dropPoint = point;
    }
    CMorvexActor* carrier = nullptr;
    int drops = 0;
    // Starts as a non-null marker that is never dereferenced. A drop that passes a null point can
    // then be told apart from no drop at all.
    const CVector* dropPoint = reinterpret_cast<const CVector*>(1);
};

void expectNear(const CVector& a, const CVector& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST(Actor, InitialValues) {
    CTestActor actor;
    EXPECT_STREQ(actor.name, "");
    EXPECT_EQ(actor.location.x, 0.0f);
    EXPECT_EQ(actor.location.set, 0);
    EXPECT_EQ(actor.processPriority, 100);
    EXPECT_EQ(actor.createStatus, ACTOR_ALIVE);
    EXPECT_EQ(actor.wasCreated, 0);
    EXPECT_EQ(actor.createProb, 1.0f);
    EXPECT_STREQ(actor.createEvent, "none");
    EXPECT_EQ(actor.drawNormal, 1);
    EXPECT_EQ(actor.drawLate, 0);
    EXPECT_EQ(actor.scale[0], 0x10000);
    EXPECT_EQ(actor.scale[2], 0x10000);
    EXPECT_STREQ(actor.footstepTag, "str");
    EXPECT_EQ(actor.renderRecord.renderFlags, 31);
    EXPECT_EQ(actor.matrix.m[0][0], 1.0f);
    EXPECT_EQ(actor.matrix.m[1][1], 1.0f);
    EXPECT_EQ(actor.matrix.m[0][1], 0.0f);
    EXPECT_STREQ(actor.getTypeName(), "CHostage");

    CBoundingBox3D box;
    // The getter fills the caller's box and returns a reference to that same box, hence the
    // comparison of addresses.
    EXPECT_EQ(&actor.getBoundingBox(box), &box);
    EXPECT_EQ(box.minimum.x, -4.0f);
    EXPECT_EQ(box.minimum.y, 0.0f);
    EXPECT_EQ(box.maximum.y, 8.0f);
    EXPECT_EQ(box.maximum.z, 4.0f);
}

TEST(Actor, CheckActorStopsOnBadPointers) {
    const std::string file = "caller.cpp";
    EXPECT_THAT(testhome::fatalTextOf([] { checkActor(nullptr, "caller.cpp", 12); }),
                HasSubstr("Fatal: NULL actor pointer detected, caller.cpp line 12\n"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    // Zeroed, aligned storage in which no constructor has run. It gets the
                    // "Invalid" message, which reports the address but no name, unlike the report
                    // for an actor that was once alive.
                    alignas(16) char buffer[sizeof(CTestActor)] = {};
                    checkActor(reinterpret_cast<CMorvexActor*>(buffer), "caller.cpp", 13);
                }),
                testing::ContainsRegex("Fatal: Invalid actor pointer [0-9A-F]{8,16} detected at "
                                       "caller.cpp, line 13\n"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    // Uses the allocation form that takes a file and line, to pair with
                    // destroyActor. The name is set before destruction because the report must
                    // still be able to read it afterwards, along with the changed createStatus.
                    CTestActor* actor = new ("test", 1) CTestActor;
                    copyString(actor->name, sizeof actor->name, "Gone");
                    destroyActor(actor);
                    checkActor(actor, "caller.cpp", 14);
                }),
                testing::ContainsRegex("Fatal: Dangling/corrupt actor pointer detected at "
                                       "caller.cpp line 14:\nptr = [0-9A-F]{8,16}\nname = Gone\n"
                                       "createStatus = 76938599\n"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    CTestActor actor;
                    // A wrong status alone is enough to be rejected, even though the object is
                    // otherwise intact. The empty name shows up as nothing after "name = ".
                    actor.createStatus = 5;
                    checkActor(&actor, "caller.cpp", 15);
                }),
                HasSubstr("\nname = \ncreateStatus = 5\n"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    CTestActor actor;
                    copyString(actor.name, sizeof actor.name, "Far");
                    // Just beyond the accepted range: 99999.1 is fatal here, while -99999.0 passes
                    // at the end of this test. The report names the position instead of the
                    // status.
                    actor.location.x = 99999.1f;
                    checkActor(&actor, "caller.cpp", 16);
                }),
                testing::ContainsRegex("detected at caller.cpp line 16:\nptr = [0-9A-F]{8,16}\n"
                                       "name = Far\npos = 99999.1,0,0\n"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    CTestActor actor;
                    // Thirty characters is one more than the longest accepted name, which the
                    // passing case below sets at 29.
                    std::memset(actor.name, 'a', 30);
                    checkActor(&actor, "caller.cpp", 17);
                }),
                testing::ContainsRegex("detected at caller.cpp line 17:\nptr = [0-9A-F]{8,16}\n"
                                       "name = a{30}\n"));
    EXPECT_THAT(testhome::fatalTextOf([] {
                    CTestActor actor;
                    // This name is short enough, so the tab is what gets it rejected: a control
                    // character is not printable.
                    copyString(actor.name, sizeof actor.name, "tab\there");
                    checkActor(&actor, "caller.cpp", 18);
                }),
                HasSubstr("line 18:\nptr = "));

    // What passes: 29 printable characters, a position 99999.0 away.
    CTestActor actor;
    // '~' is the last printable ASCII character, so this tests the upper end of the character
    // range and the length limit together.
    std::memset(actor.name, '~', 29);
    actor.location.z = -99999.0f;
    checkActor(&actor, "caller.cpp", 19);
    // A name without a terminator in its field is printed safely (at most 31 characters).
    std::memset(actor.name, 'b', sizeof actor.name);
    EXPECT_EQ(std::strlen(safeActorName(&actor).text), 31u);
}

TEST(Actor, BaseBodiesThatMustBeOverridden) {
    // Pairs each fatal text with the call that must produce it. The getActorType entry names the
    // base class explicitly, because a plain virtual call would reach the override in CTestActor
    // and return normally.
    const struct {
        const char* text;
        std::function<void(CMorvexActor&)> call;
    } cases[] = {
        {"CMorvexActor::processActionButton - should never be called for this base class!",
         [](CMorvexActor& a) { a.processActionButton(nullptr); }},
        {"CMorvexActor::customRayIntersect should not be called for this base class",
         [](CMorvexActor& a) {
             a.customRayIntersect(CVector(0, 0, 0), CVector(1, 0, 0), nullptr);
         }},
        {"CMorvexActor::customIntersectCylinderXZ should not be called for this base class",
         [](CMorvexActor& a) {
             SIntersectXZCylinder query{};
             a.customIntersectCylinderXZ(query);
         }},
        {"CMorvexActor::customGetFloorHeight should not be called for this base class",
         [](CMorvexActor& a) { a.customGetFloorHeight(CVector(0, 0, 0), 1.0f, nullptr); }},
        {"CMorvexActor::getActorType called.  Should never be called for this base class!",
         [](CMorvexActor& a) { a.CMorvexActor::getActorType(); }},
    };
    for (const auto& c : cases) {
        // A fresh actor is built inside each run. The trailing newline in the expected text makes
        // the match cover the message to its end.
        EXPECT_THAT(testhome::fatalTextOf([&] {
                        CTestActor actor;
                        c.call(actor);
                    }),
                    HasSubstr(std::string("Fatal: ") + c.text + "\n"));
    }
}

TEST(Actor, BaseAnswers) {
    CTestActor actor;
    CTestActor carrier;
    SDamageInfo info;
    actor.getAttackInfo(0, info, nullptr);
    EXPECT_EQ(info.amount, 5.0f);
    EXPECT_EQ(info.bleed, 0.4f);
    EXPECT_EQ(info.severChance, 0.2f);
    EXPECT_EQ(info.damageKind, 103);
    EXPECT_EQ(info.source, &actor);
    EXPECT_EQ(info.sourceCarrier, nullptr);
    EXPECT_EQ(info.hitPart, -1);
    EXPECT_EQ(info.force, 20.0f);
    actor.carrier = &carrier;
    actor.getAttackInfo(0, info, nullptr);
    EXPECT_EQ(info.sourceCarrier, &carrier);

    SReflectorInfo reflector;
    // Fills the struct with a non-zero pattern, so the zeros and nulls expected below can only
    // come from getReflectorInfo writing them.
    std::memset(&reflector, 0x55, sizeof reflector);
    actor.getReflectorInfo(reflector);
    EXPECT_EQ(reflector.held, 0);
    EXPECT_EQ(reflector.holder, nullptr);
    EXPECT_EQ(reflector.spanMin, -2.0f);
    EXPECT_EQ(reflector.spanMax, 4.0f);
    for (float b : reflector.bounds) EXPECT_EQ(b, 0.0f);

    SLaserInfo shot;
    shot.incidence = 0.75f;
    // The three outputs start at distinct non-zero values to show that laserHit overwrites them.
    // Both fractions become 0, and passToken takes the incidence, 0.75.
    shot.passFraction = 3.0f;
    shot.passToken = 4.0f;
    shot.reflectFraction = 5.0f;
    actor.laserHit(shot);
    EXPECT_EQ(shot.passFraction, 0.0f);
    EXPECT_EQ(shot.passToken, 0.75f);
    EXPECT_EQ(shot.reflectFraction, 0.0f);

    // Removing the actor's own set, 3, leaves its number alone. Removing the lower set 1 moves it
    // down by one, from 3 to 2.
    actor.location.set = 3;
    actor.setRemoved(3);
    EXPECT_EQ(actor.location.set, 3);
    actor.setRemoved(1);
    EXPECT_EQ(actor.location.set, 2);

    // Only the deletion of its carrier drops the actor.
    actor.actorDeleted(&actor);
    actor.actorDeleted(nullptr);
    EXPECT_EQ(actor.drops, 0);
    actor.actorDeleted(&carrier);
    EXPECT_EQ(actor.drops, 1);
    EXPECT_EQ(actor.dropPoint, nullptr);

    SCollisionInfo shape;
    EXPECT_EQ(actor.getCollisionType(shape), 1);
    EXPECT_EQ(actor.getUseDistance(&carrier, CVector(0, 0, 0)), -1.0f);
    EXPECT_EQ(actor.editorCreate(), 1);
    EXPECT_EQ(actor.getPath(), nullptr);
    // A swarm of the actor's set follows it from the first ask on.
    const int32_t set = gSit->currentSet;
    gSit->currentSet = actor.location.set;
    CFlies* swarm = actor.getFlies(50.0f, 25.0f);
    ASSERT_NE(swarm, nullptr);
    EXPECT_EQ(swarm->followActor, &actor);
    EXPECT_EQ(swarm->gatherCount, 50);
    // Asking again returns the existing swarm rather than a second one.
    EXPECT_EQ(actor.getFlies(50.0f, 25.0f), swarm);
    // The swarm holds a pointer to this stack actor, so it has to leave before the actor goes out
    // of scope.
    gSit->removeActor(swarm, 1);
    gSit->currentSet = set;
    EXPECT_EQ(actor.playSound("door.wav"), 0);

    actor.bloodOnFeet = 77;
    // Outside [-pi, pi], so setup has to wrap it: 7 - 2 * pi is about 0.717.
    actor.orient = CVector(7.0f, 0.0f, 0.0f);
    actor.setup();
    EXPECT_EQ(actor.bloodOnFeet, 0);
    EXPECT_EQ(actor.orient.x, wrapAngle(7.0f));
}

TEST(Actor, Transforms) {
    CTestActor actor;
    // A non-zero offset and three non-zero angles make the round trips below depend on the
    // translation and on every rotation axis.
    actor.setPosition(CVector(10, -2, 5), CVector(0.3f, 2.0f, -0.7f));
    const CVector points[] = {CVector(1, 2, 3), CVector(-40, 0.5f, 7), CVector(0, 0, 0)};
    for (const CVector& p : points) {
        CVector local, back;
        EXPECT_EQ(&actor.localToWorld(back, actor.worldToLocal(local, p)), &back);
        expectNear(back, p, 1e-5f);
        CVector turned, unturned;
        // The rotate pair is checked in the opposite order from the pair above, from local to
        // world and back.
        actor.rotateToLocal(unturned, actor.rotateToWorld(turned, p));
        expectNear(unturned, p, 1e-5f);
    }
    actor.setPosition(CVector(0, 0, 0), CVector(0, float(M_PI / 2), 0));
    CVector forward;
    // The round trips would also hold if both directions turned the wrong way. This fixes the
    // sense: a heading of pi/2 takes +z to +x.
    expectNear(actor.rotateToWorld(forward, CVector(0, 0, 1)), CVector(1, 0, 0), 1e-6f);
    // Angles given outside [-pi, pi] are wrapped before the matrix is built.
    actor.setPosition(CVector(0, 0, 0), CVector(0, float(M_PI / 2 + 4 * M_PI), 0));
    EXPECT_NEAR(actor.orient.y, float(M_PI / 2), 1e-5);
}

TEST(Actor, ChecksumCoversNamePositionAnglesAndCreation) {
    CTestActor actor;
    copyString(actor.name, sizeof actor.name, "Crate01");
    actor.setPosition(CVector(1.5f, -2, 3), CVector(0.25f, -1, 0.5f));
    actor.wasCreated = 2;
    // A non-zero start value shows that addToChecksum continues the caller's running checksum
    // instead of beginning a new one.
    uint32_t crc = 0x1234u;
    actor.addToChecksum(crc);

    // The expected byte order is 7 name characters without a terminator, three position floats,
    // three angle floats and the creation value. That puts the last field at 7 + 24 = 31, for 35
    // bytes in total.
    uint8_t bytes[7 + 12 + 12 + 4];
    std::memcpy(bytes, "Crate01", 7);
    const float floats[6] = {1.5f, -2, 3, 0.25f, -1, 0.5f};
    std::memcpy(bytes + 7, floats, 24);
    const int32_t created = 2;
    std::memcpy(bytes + 31, &created, 4);
    EXPECT_EQ(crc, crcAddBuffer(bytes, sizeof bytes, 0x1234u));
}

TEST(Actor, SlewMovesWithTheViewerKeysAndCallsTheMissionEditor) {
    CTestActor actor;
    // Fixes the frame time, so the expected distance of 4.0 does not depend on how fast the test
    // runs.
    gGame->slamDT(0.5f);
    actor.wasCreated = 1;
    gKeyboard->pressKey(72); // up arrow: along the heading
    actor.slew();
    EXPECT_EQ(actor.wasCreated, 0);
    EXPECT_NEAR(actor.location.z, 4.0f, 1e-5);

    gKeyboard->pressKey(41); // held: no movement
    actor.slew();
    EXPECT_NEAR(actor.location.z, 4.0f, 1e-5);
    gKeyboard->releaseKey(41);
    gKeyboard->releaseKey(72);

    // Any non-null carrier will do to show that a carried actor does not move, so the actor serves
    // as its own.
    actor.carrier = &actor;
    gKeyboard->pressKey(72);
    actor.slew();
    EXPECT_NEAR(actor.location.z, 4.0f, 1e-5);
    gKeyboard->releaseKey(72);
    actor.carrier = nullptr;

    // The counters belong to a shared object, so the test compares increases rather than absolute
    // values.
    const int32_t drops = gMission.dropActorToFloorCalls;
    const int32_t places = gMission.placeActorAtMouseCalls;
    gKeyboard->pressKey(34); // G, once
    actor.slew();
    // The key is still down here, and the count must not rise a second time.
    actor.slew();
    EXPECT_EQ(gMission.dropActorToFloorCalls, drops + 1);
    gKeyboard->releaseKey(34);
    // One press and release, with a slew in each state. The count is read after both, so this
    // fixes one call per click but not which slew makes it.
    gMouseButtons = 2;
    actor.slew();
    gMouseButtons = 0;
    actor.slew();
    EXPECT_EQ(gMission.placeActorAtMouseCalls, places + 1);
    gGame->slamDT(0.0f);
}

TEST(Actor, DestroyActorFreesThroughTheDebugAllocator) {
    // A null pointer is accepted and must simply return.
    destroyActor(nullptr);
    CTestActor* actor = new ("actor_test", 1) CTestActor;
    ASSERT_NE(actor, nullptr);
    checkActor(actor, "here", 1);
    destroyActor(actor);
    // The address may come back for a new actor, which is then live again.
    CTestActor* again = new ("actor_test", 2) CTestActor;
    // If the allocator reuses the address, this passes only when construction has replaced the
    // status that destruction left there.
    checkActor(again, "here", 2);
    destroyActor(again);
}
