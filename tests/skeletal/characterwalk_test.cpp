// characterwalk_test.cpp - a character on the flat test set: the per-frame timers, walking toward
// a point, moving with collision, following with its hysteresis, facing, the warp, doors,
// wandering and giving way to a hero.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "actors/eventlist.h"
#include "actors/script.h"
#include "foundation/console.h"
#include "game/herotable.h"
#include "props/door.h"
#include "props/waypoint.h"
#include "tests/actors/missiontest.h"
#include "tests/skeletal/charactertest.h"

// Drives one character over a flat floor and checks how requests to walk, turn or follow become
// movement. The walking and turning operations only fill in a step and a turn; move and applyTurn
// then carry movement out, and updateTimers finds the floor that move relies on, so it is called
// before move. Following, facing, door and give-way tests check the status numbers and timers that
// decide what the character does next. Heroes, actors, events, the console and the frame time are
// globals, reset around each test because they can hold addresses of its locals.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestNPC;
using testing::HasSubstr;

constexpr float DEG = 3.14159265f / 180.0f;

// The rows are joined without a break between them. SetUp zeroes the rows, so a message found here
// was written during the current test.
std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

class CharacterWalk : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        chartest::npcType();
        missiontest::install();
        gSit->init();
        gEventList.init();
        gHeroCount = 0;
        // move divides by this frame time to get the vertical speed, so the expected speeds rest
        // on 0.1 s.
        gFrameSeconds = 0.1f;
        std::memset(gConsole->text, 0, sizeof gConsole->text);
        gConsole->line = gConsole->column = 0;
        chartest::flatSet();
        copyString(mNpc.name, sizeof mNpc.name, "npc1");
        copyString(mTarget.name, sizeof mTarget.name, "target");
        chartest::placeAt(mNpc, CVector(0, 0, 0));
    }
    // Heroes and way points are locals of the tests and are gone by now. Clearing the actors is
    // not enough: the lists by kind are built from them and must be rebuilt to let go of the same
    // addresses.
    void TearDown() override {
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSet.actors.clear();
        gSet.buildActorLists();
        gSet.resetRayQuery();
        gSit->init();
        gEventList.init();
    }
    // The character's heading toward the target, in its local space.
    float headingToTarget() {
        // Zero is straight ahead along local +z, and a positive angle lies toward +x.
        CVector local;
        mNpc.worldToLocal(local, mTarget.position());
        return std::atan2(local.x, local.z);
    }

    CTestNPC mNpc;
    CTestNPC mTarget;
};

// --- Timers and walking ---------------------------------------------------------------------------

TEST_F(CharacterWalk, TimersFindTheFloorAndWakeNearHeroesOrWhileFollowing) {
    // A height of 0.005 still counts as standing on the floor. The voice timer has 0.05 s left and
    // 0.1 s passes, so it must stop at 0 and not go negative.
    mNpc.setPosition(CVector(0, 0.005f, 0), CVector(0, 0, 0));
    mNpc.step = CVector(1, 0, 1);
    mNpc.turn = 0.3f;
    mNpc.voiceTimer = 0.05f;
    EXPECT_EQ(mNpc.updateTimers(0.1f), 0) << "no hero in the band";
    EXPECT_NEAR(mNpc.floorHeight, 0.0f, 1e-4f);
    EXPECT_EQ(mNpc.onGround, 1);
    EXPECT_EQ(mNpc.step.z, 0.0f);
    EXPECT_EQ(mNpc.turn, 0.0f);
    EXPECT_EQ(mNpc.voiceTimer, 0.0f);
    mNpc.setFollowTarget(&mTarget, 5.0f, 10.0f);
    // A follow target alone keeps the character awake, with no hero about.
    EXPECT_EQ(mNpc.updateTimers(0.1f), 1);
    mNpc.setFollowTarget(nullptr, 0.0f, 0.0f);
    missiontest::CTestHero hero;
    gHeroCount = 1;
    gHeros[0] = &hero;
    hero.location = SLocation4D{45, 10, 0, 0};
    EXPECT_EQ(mNpc.updateTimers(0.1f), 1) << "45 away, 10 above: inside 50 and 20";
    // Each of the next two places breaks one limit only: 55 is too far along the floor, and 25 is
    // too high although directly above.
    hero.location = SLocation4D{55, 0, 0, 0};
    EXPECT_EQ(mNpc.updateTimers(0.1f), 0);
    hero.location = SLocation4D{0, 25, 0, 0};
    EXPECT_EQ(mNpc.updateTimers(0.1f), 0);
    // The hero stands on the same spot, so only the background flag can make the result 0.
    mNpc.inBackground = 1;
    hero.location = SLocation4D{0, 0, 0, 0};
    EXPECT_EQ(mNpc.updateTimers(0.1f), 0) << "the background pass skips the frame";
}

TEST_F(CharacterWalk, TalkTimeRunsOut) {
    mNpc.talkTimer = 0.15f;
    mNpc.updateTimers(0.1f);
    EXPECT_NEAR(mNpc.talkTimer, 0.05f, 1e-6f);
    mNpc.updateTimers(0.1f);
    EXPECT_EQ(mNpc.talkTimer, 0.0f);
}

TEST_F(CharacterWalk, WalkingTowardAPointAhead) {
    // The result is 0 while on the way and 1 on arrival. The point is 2 away and the walk speed is
    // 1, so one request covers half.
    EXPECT_EQ(mNpc.walkToPoint(CVector(0, 0, 2), nullptr, CVector(0, 0, 0), 0, 0), 0);
    EXPECT_NEAR(mNpc.step.x, 0.0f, 1e-6f);
    EXPECT_NEAR(mNpc.step.z, 1.0f, 1e-6f);
    EXPECT_NEAR(mNpc.turn, 0.0f, 1e-4f);
    // Cleared so that the next check reads what the next call put there.
    mNpc.step = CVector(0, 0, 0);
    EXPECT_EQ(mNpc.walkToPoint(CVector(0, 0, 0.005f), nullptr, CVector(0, 0, 0), 0, 0), 1);
    EXPECT_NEAR(mNpc.step.z, 0.005f, 1e-6f) << "the final approach steps onto the point";
    // Sideways steps are allowed on the final approach.
    mNpc.step = CVector(0, 0, 0);
    // A step of 0.3 lands on the point, yet the result is still 0: arrival is judged from where
    // the character stands now, not from where the step will take it.
    EXPECT_EQ(mNpc.walkToPoint(CVector(0.3f, 0, 0), nullptr, CVector(0, 0, 0), 0, 0), 0);
    EXPECT_NEAR(mNpc.step.x, 0.3f, 1e-6f);
}

TEST_F(CharacterWalk, TargetFarAboveNeverArrivesAndAsksThePathMap) {
    CPathMap map;
    map.setTarget(CVector(0, 6, 0.005f), 1);
    // An impossible position serves as a mark. Finding the character's own x there afterwards
    // proves that the map was asked.
    map.lastPosition = CVector(1e30f, 0, 0);
    // Along the floor the point is only 0.005 away, which was an arrival in the test before; the 6
    // units of height rule that out here.
    const int result = mNpc.walkToPoint(CVector(0, 6, 0.005f), &map, CVector(0, 0, 0), 0, 0);
    EXPECT_NE(result, 1);
    EXPECT_EQ(map.lastPosition.x, 0.0f) << "the path map was asked from the position";
    // The map may or may not find a way, so both outcomes are accepted, but a failure has to be
    // reported on the console.
    if (result < 0) {
        EXPECT_THAT(consoleText(), HasSubstr("CCharacter::walkToPoint - go somewhere failed"));
    }
}

TEST_F(CharacterWalk, TurningTowardAPointIsLimited) {
    // The point lies a quarter turn aside, 1.57 rad, and is cut to the turn rate of 0.5. The
    // second request, about -0.1 rad, is within the limit and replaces the first instead of adding
    // to it.
    mNpc.turnToward(CVector(10, 0, 0));
    EXPECT_NEAR(mNpc.turn, 0.5f, 1e-6f);
    mNpc.turnToward(CVector(-0.1f, 0, 1));
    EXPECT_NEAR(mNpc.turn, std::atan2(-0.1f, 1.0f), 1e-6f);
    // applyTurn moves the turn into the heading and clears it, so a turn is not applied twice.
    mNpc.applyTurn();
    EXPECT_EQ(mNpc.turn, 0.0f);
    EXPECT_NEAR(mNpc.orient.y, std::atan2(-0.1f, 1.0f), 1e-6f);
}

TEST_F(CharacterWalk, TurningKeepsTheStepFixedInTheWorld) {
    mNpc.step = CVector(0, 0, 1);
    // The step is held in the character's own space. After a quarter turn toward +x, world +z lies
    // on its -x side, so the step must be re-expressed or the character would veer when it turns.
    mNpc.setOrientation(CVector(0, 3.14159265f / 2, 0));
    EXPECT_NEAR(mNpc.step.x, -1.0f, 1e-5f);
    EXPECT_NEAR(mNpc.step.z, 0.0f, 1e-5f);
}

// --- Moving -------------------------------------------------------------------------------------

TEST_F(CharacterWalk, MovingSlidesAlongAWallMetHalfway) {
    querytest::resetWorld([] {
        chartest::addRect(0.0f, -60.0f, 60.0f, -60.0f, 60.0f);
        chartest::addWall(4.0f, -20.0f, 20.0f);
    });
    mNpc.updateTimers(0.1f);
    // The wall at z = 4 stops the character at z = 2, half of the 4 it wanted to go, so the first
    // sweep ends at (0.5, 2).
    mNpc.move(CVector(1, 0, 4));
    // The first sweep stops at 0.5; the second moves 0.4 of the delta with its wall-ward part
    // taken off 1.2 times: (0.4, 1.6) - (0, 1.92).
    EXPECT_NEAR(mNpc.location.x, 0.9f, 2e-3f);
    // The slide adds (0.4, 1.6 - 1.92) = (0.4, -0.32). Taking off 1.2 times the wall-ward part,
    // and not just all of it, moves the character slightly away from the wall.
    EXPECT_NEAR(mNpc.location.z, 2.0f - 0.32f, 2e-3f);
    EXPECT_EQ(gSet.ignoreCount, 0) << "the query state is back at rest";
}

TEST_F(CharacterWalk, MovingIntoACornerTakesThreeSweeps) {
    querytest::resetWorld([] {
        chartest::addRect(0.0f, -60.0f, 60.0f, -60.0f, 60.0f);
        chartest::addWall(4.0f, -20.0f, 20.0f);
        const CVector along(1, 0, 0);
        querytest::addFacing(CVector(4, 0, -20), CVector(4, 0, 20), CVector(4, 10, 20), along, 1);
        querytest::addFacing(CVector(4, 0, -20), CVector(4, 10, 20), CVector(4, 10, -20), along, 1);
    });
    mNpc.updateTimers(0.1f);
    // The first slide is 0.4 x (4, 4) less 1.2 x (0, 1.6), which is (1.6, -0.32). It is blocked at
    // once by the wall at x = 4, and nine tenths of it, (1.44, -0.288), go into the last sweep,
    // which adds (-0.288, -0.288).
    mNpc.move(CVector(4, 0, 4));
    // Both walls met at 0.5; the slide along the first runs into the second at once; the slide
    // off the second, (1.44, -0.288) - 1.2 x (1.44, 0), moves back out.
    EXPECT_NEAR(mNpc.location.x, 2.0f - 0.288f, 5e-3f);
    EXPECT_NEAR(mNpc.location.z, 2.0f - 0.288f, 5e-3f);
}

TEST_F(CharacterWalk, MovingInTheOpenGoesAllTheWay) {
    mNpc.updateTimers(0.1f);
    mNpc.move(CVector(0.5f, 0, 2));
    EXPECT_NEAR(mNpc.location.x, 0.5f, 1e-5f);
    EXPECT_NEAR(mNpc.location.z, 2.0f, 1e-5f);
    EXPECT_EQ(mNpc.velocity.y, 0.0f);
}

TEST_F(CharacterWalk, NoCollisionMotionDoesNotMove) {
    CMotionList list;
    skeltest::addState(list, "walk");
    // The mark is the text in the motion's name, recognised whatever its case. While such a motion
    // plays, move leaves the position alone and clears the vertical speed.
    skeltest::addMotion(list, "walk_noCOLLISION", 0, 0, 1);
    mNpc.modelInstance.setModelName("npc.dfm");
    mNpc.modelInstance.setMotionList(&list);
    mNpc.updateTimers(0.1f);
    mNpc.velocity.y = -3.0f;
    mNpc.move(CVector(0, 0, 2));
    EXPECT_EQ(mNpc.location.z, 0.0f);
    EXPECT_EQ(mNpc.velocity.y, 0.0f);
    // The list is a local that dies before mNpc, so the instance must let go of it here.
    mNpc.modelInstance.motionList = nullptr;
}

TEST_F(CharacterWalk, LedgesSnapDownOrFall) {
    // One drop on each side of the 0.5 limit. From 0.3 the character is set down on the lower
    // floor within the move; from 0.6 it keeps its height and has yet to fall, though floorHeight
    // already names the floor below.
    for (const float height : {0.3f, 0.6f}) {
        querytest::resetWorld([height] {
            chartest::addRect(height, -60.0f, 0.0f, -60.0f, 60.0f);
            chartest::addRect(0.0f, 0.0f, 60.0f, -60.0f, 60.0f);
        });
        mNpc.setPosition(CVector(-3, height, 0), CVector(0, 0, 0));
        // Finds the floor under the starting point, so that move begins from a character standing
        // on the ledge.
        mNpc.updateTimers(0.1f);
        ASSERT_EQ(mNpc.onGround, 1);
        mNpc.move(CVector(6, 0, 0));
        EXPECT_NEAR(mNpc.location.x, 3.0f, 1e-4f);
        EXPECT_NEAR(mNpc.floorHeight, 0.0f, 1e-4f);
        const float expected = height < 0.5f ? 0.0f : height;
        EXPECT_NEAR(mNpc.location.y, expected, 1e-4f) << height;
        EXPECT_EQ(mNpc.velocity.y, 0.0f) << "walking down gives no vertical speed";
        EXPECT_EQ(mNpc.location.y != mNpc.floorHeight, height > 0.5f) << "still to fall";
    }
}

TEST_F(CharacterWalk, LandingShowsInTheVerticalSpeed) {
    mNpc.setPosition(CVector(0, 2, 0), CVector(0, 0, 0));
    mNpc.updateTimers(0.1f);
    // The floor stops the fall of 3 after 2 units. The speed comes from the distance really
    // covered, not from the one asked for.
    mNpc.move(CVector(0, -3, 0.5f));
    EXPECT_NEAR(mNpc.location.y, 0.0f, 1e-4f);
    EXPECT_NEAR(mNpc.velocity.y, -20.0f, 1e-3f) << "(0 - 2) / 0.1 s";
    // A frame of no time gives no vertical speed.
    gFrameSeconds = 0.0f;
    mNpc.setPosition(CVector(0, 2, 0), CVector(0, 0, 0));
    mNpc.updateTimers(0.0f);
    mNpc.move(CVector(0, -3, 0.5f));
    EXPECT_EQ(mNpc.velocity.y, 0.0f);
}

TEST_F(CharacterWalk, StandingStillOnTheFloorDoesNothing) {
    mNpc.updateTimers(0.1f);
    // Puts the character exactly on its floor, so that a zero move has nothing to correct and only
    // the old vertical speed is cleared.
    mNpc.location.y = mNpc.floorHeight;
    mNpc.velocity.y = -5.0f;
    mNpc.move(CVector(0, 0, 0));
    EXPECT_EQ(mNpc.velocity.y, 0.0f);
    EXPECT_EQ(mNpc.location.z, 0.0f);
}

// --- Following ----------------------------------------------------------------------------------

TEST_F(CharacterWalk, FollowingStopsAndStartsAcrossTheBand) {
    // Each limit has a margin of 0.5 on both sides, so a target hovering near it does not flip the
    // status every frame. With limits 5 and 10 a follower stops below 4.5 and starts above 5.5,
    // and status 2 begins above 10.5 and ends below 9.5.
    const struct {
        int32_t statusBefore;
        float distance;
        int32_t statusAfter;
    } cases[] = {
        {1, 4.4f, 0}, {1, 4.6f, 1}, {0, 5.4f, 0}, {0, 5.6f, 1},
        {1, 10.4f, 1}, {1, 10.6f, 2}, {2, 9.6f, 2}, {2, 9.4f, 1},
    };
    for (const auto& c : cases) {
        mTarget.setPosition(CVector(0, 0, c.distance), CVector(0, 0, 0));
        mNpc.setFollowTarget(&mTarget, 5.0f, 10.0f);
        // setFollowTarget puts the status to 1, so the row's own value has to be set after it.
        mNpc.followStatus = c.statusBefore;
        EXPECT_EQ(mNpc.followPath(0.1f), 1);
        EXPECT_EQ(mNpc.followStatus, c.statusAfter)
            << "from " << c.statusBefore << " at " << c.distance;
    }
    EXPECT_EQ(mNpc.isFreeToAct(), 0);
}

TEST_F(CharacterWalk, StoppingAWalkAsksForTheStandingState) {
    CMotionList list;
    skeltest::addState(list, "walk");
    skeltest::addState(list, "STAND");
    skeltest::addMotion(list, "walk", 0, 0, 1);
    skeltest::addMotion(list, "stand", 1, 0, 1);
    mNpc.modelInstance.setModelName("npc.dfm");
    mNpc.modelInstance.setMotionList(&list);
    mNpc.setFollowTarget(&mTarget, 5.0f, 10.0f);
    EXPECT_EQ(mNpc.followStatus, 1);
    EXPECT_EQ(mNpc.modelInstance.desiredState, -1);
    // Dropping the target while the status is 1 asks for state 1, the "STAND" entry, and turns the
    // warp timer off with -1.
    mNpc.setFollowTarget(nullptr, 0.0f, 0.0f);
    EXPECT_EQ(mNpc.modelInstance.desiredState, 1);
    EXPECT_EQ(mNpc.followStatus, 0);
    EXPECT_EQ(mNpc.followTarget, nullptr);
    EXPECT_EQ(mNpc.followWarpTimer, -1.0f);
    // Already standing: nothing is asked.
    mNpc.modelInstance.desiredState = -1;
    mNpc.setFollowTarget(nullptr, 0.0f, 0.0f);
    EXPECT_EQ(mNpc.modelInstance.desiredState, -1);
    mNpc.modelInstance.motionList = nullptr;
    // A pending door keeps the character busy.
    CDoor door;
    mNpc.setFollowTarget(&mTarget, 5.0f, 10.0f);
    // A follower that stands still is free to act even with a target; only the door set next takes
    // that away.
    mNpc.followStatus = 0;
    EXPECT_EQ(mNpc.isFreeToAct(), 1);
    mNpc.setPendingDoor(&door);
    EXPECT_EQ(mNpc.isFreeToAct(), 0);
}

TEST_F(CharacterWalk, FollowingFailures) {
    int32_t status = 1;
    // Status 3 means that following failed. The status goes in and out by reference, and this call
    // leaves the character's own follow target unset.
    mNpc.followActor(nullptr, 5.0f, 10.0f, status);
    EXPECT_EQ(status, 3);
    EXPECT_THAT(consoleText(), HasSubstr("npc1 tried to follow NULL actor!"));
    // Only 3 away along the floor but 25 above, so the height alone defeats the follower.
    mTarget.setPosition(CVector(0, 25, 3), CVector(0, 0, 0));
    status = 1;
    mNpc.followActor(&mTarget, 5.0f, 10.0f, status);
    EXPECT_EQ(status, 3);
    EXPECT_THAT(consoleText(), HasSubstr("npc1 confused while following target"));
    // At 41 the target is too far off, whatever the status was before.
    mTarget.setPosition(CVector(41, 0, 0), CVector(0, 0, 0));
    status = 0;
    mNpc.followActor(&mTarget, 5.0f, 10.0f, status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(mNpc.followPath(0.1f), 0) << "nothing to follow";
}

TEST_F(CharacterWalk, FacingTurnsInPlaceWithItsOwnBand) {
    mTarget.setPosition(CVector(10 * std::sin(5 * DEG), 0, 10 * std::cos(5 * DEG)),
                        CVector(0, 0, 0));
    mNpc.faceActor(&mTarget);
    // Facing uses the follow machinery: a minimum distance of -1 marks it, so the status then
    // depends on the angle and not on the distance.
    EXPECT_EQ(mNpc.followStatus, 1);
    EXPECT_EQ(mNpc.followMinDistance, -1.0f);
    mNpc.followStatus = 0;
    // Any root offset from the motion would carry the character along, so it has to be cleared
    // while turning in place.
    mNpc.modelInstance.rootOffset = CVector(0, 0, 3);
    mNpc.followPath(0.1f);
    EXPECT_EQ(mNpc.followStatus, 0) << "5 degrees: standing still";
    EXPECT_EQ(mNpc.turn, 0.0f);
    EXPECT_EQ(mNpc.modelInstance.rootOffset.z, 0.0f) << "turning in place";
    EXPECT_EQ(mNpc.isFreeToAct(), 1);

    mTarget.setPosition(CVector(-10 * std::sin(12 * DEG), 0, 10 * std::cos(12 * DEG)),
                        CVector(0, 0, 0));
    // 0.03 rad is about 1.7 degrees a frame, so 12 degrees take some six frames to come down under
    // 2. The limit of 50 frames ends the loop if the status never settles.
    mNpc.maxTurnRate = 0.03f;
    int frames = 0;
    do {
        mNpc.followPath(0.1f);
        mNpc.applyTurn();
        ++frames;
    } while (mNpc.followStatus != 0 && frames < 50);
    EXPECT_EQ(mNpc.followStatus, 0);
    EXPECT_GT(frames, 3);
    EXPECT_LT(std::fabs(headingToTarget()), 2 * DEG);
}

TEST_F(CharacterWalk, WarpPutsAnUnreachableFollowerAtTheTarget) {
    mTarget.setPosition(CVector(3, 30, 4), CVector(0, 1.0f, 0));
    mTarget.location.set = 2;
    mNpc.setFollowTarget(&mTarget, 1.0f, 10.0f);
    mNpc.setFollowWarpTime(3.0f);
    // The target is 30 above and out of reach. Two calls of one second fail with status 3, and the
    // third uses up the 3 seconds and warps.
    for (int second = 0; second < 2; ++second) {
        EXPECT_EQ(mNpc.followPath(1.0f), 1);
        EXPECT_EQ(mNpc.followStatus, 3);
    }
    EXPECT_EQ(mNpc.followPath(1.0f), 1);
    EXPECT_EQ(mNpc.followStatus, 0);
    EXPECT_EQ(mNpc.location.x, 3.0f);
    EXPECT_EQ(mNpc.location.y, 30.0f);
    // The whole location is taken over, set included, as is the heading.
    EXPECT_EQ(mNpc.location.set, 2);
    EXPECT_FLOAT_EQ(mNpc.orient.y, 1.0f);
    // The floor found at the old place means nothing here; the height is replaced until
    // updateTimers looks again.
    EXPECT_EQ(mNpc.floorHeight, 9999.0f);
}

TEST_F(CharacterWalk, WayPointTargetWithoutAWayThere) {
    CWayPoint goal;
    copyString(goal.name, sizeof goal.name, "wp9");
    goal.setPosition(CVector(0, 0, 8), CVector(0, 0, 0));
    mNpc.setFollowTarget(&goal, 1.0f, 10.0f);
    // No way points are in the set, so no route can be found. The follower reports this and still
    // counts as following.
    EXPECT_EQ(mNpc.followPath(0.1f), 1);
    EXPECT_THAT(consoleText(), HasSubstr("npc1 can't figure out next waypoint trying to reach wp9"));
}

TEST_F(CharacterWalk, DoorOpensWhenTheCharacterFacesIt) {
    CDoor door;
    copyString(door.name, sizeof door.name, "door1");
    copyString(door.openEvent, sizeof door.openEvent, "doorOpened");
    door.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    // The stand point of a character on the door's +z side is (0, 0, 2); the door then lies
    // behind it (heading pi), seen at the angle the table gives.
    for (const float side : {40.0f, -40.0f, 30.0f, -30.0f}) {
        // Clears a "doorOpened" from an earlier round, which would otherwise satisfy the check of
        // this one.
        gEventList.init();
        mNpc.setPosition(CVector(0, 0, 2), CVector(0, 3.14159265f - side * DEG, 0));
        mNpc.setPendingDoor(&door);
        EXPECT_EQ(mNpc.hasNoPendingDoor(), 0);
        EXPECT_EQ(mNpc.followPath(0.1f), 1);
        // The limit lies between the two angles tried. Even 30 degrees is 0.52 rad, just over the
        // turn rate, so the turn is clamped in all four rounds.
        const bool opens = std::fabs(side) < 36.0f;
        EXPECT_EQ(mNpc.followStatus, opens ? 0 : 1) << side;
        EXPECT_EQ(mNpc.hasNoPendingDoor(), opens ? 1 : 0) << side;
        EXPECT_NEAR(mNpc.turn, side > 0 ? 0.5f : -0.5f, 1e-5f) << "clamped to the turn rate";
        // The event is only queued when the door opens; the condition can be tested once the queue
        // has been processed.
        gEventList.process();
        EXPECT_EQ(gEventList.testCondition("doorOpened"), opens) << side;
        mNpc.setPendingDoor(nullptr);
    }
}

TEST_F(CharacterWalk, DoorStandPointIsMirroredToTheCharactersSide) {
    CDoor door;
    // A quarter turn makes the door's own +z point along world +x, so an offset of 2 gives x = 5 +
    // 2 = 7 for a character at x = 9 and 5 - 2 = 3 for one at x = 1. The height is the door's.
    door.setPosition(CVector(5, 1, 0), CVector(0, 3.14159265f / 2, 0));
    door.standPoint = door.position(); // the stand point at the door itself
    CVector stand;
    door.getOpenStandPos(stand, CVector(0, 0, 2), CVector(9, 0, 0));
    EXPECT_NEAR(stand.x, 7.0f, 1e-5f);
    EXPECT_NEAR(stand.z, 0.0f, 1e-5f);
    EXPECT_EQ(stand.y, 1.0f);
    door.getOpenStandPos(stand, CVector(0, 0, 2), CVector(1, 0, 0));
    EXPECT_NEAR(stand.x, 3.0f, 1e-5f);
    // Without the change of sign the offset of -2 would lead to x = 3, on the far side from the
    // character.
    door.getOpenStandPos(stand, CVector(0, 0, -2), CVector(9, 0, 0));
    EXPECT_NEAR(stand.x, 7.0f, 1e-5f) << "a negative z negates the offset first";
}

TEST_F(CharacterWalk, WanderingFindsNothingNearAndWaits) {
    CWayPoint near1, near2, other;
    copyString(near1.name, sizeof near1.name, "Hall1");
    copyString(near2.name, sizeof near2.name, "hall2");
    copyString(other.name, sizeof other.name, "yard1");
    near1.setPosition(CVector(10, 0, 0), CVector(0, 0, 0));
    near2.setPosition(CVector(0, 0, -19.5f), CVector(0, 0, 0));
    other.setPosition(CVector(40, 0, 0), CVector(0, 0, 0));
    gSet.actors.clear();
    for (CMorvexActor* a : {static_cast<CMorvexActor*>(&near1), static_cast<CMorvexActor*>(&near2),
                            static_cast<CMorvexActor*>(&other)})
        gSet.actors.add(a);
    // Way points are looked up in the list built here, not in the actors directly. The count
    // checked next makes sure that the search really has candidates.
    gSet.buildActorLists();
    ASSERT_EQ(gSet.wayPoints.count, 3);
    // Finding no destination sets a wait of 4 to 10 seconds, and calls during it only count it
    // down.
    EXPECT_EQ(mNpc.wanderToActors(0.1f, "hall*"), 0);
    EXPECT_EQ(mNpc.wanderDestination, nullptr);
    EXPECT_GE(mNpc.wanderTimer, 4.0f);
    EXPECT_LE(mNpc.wanderTimer, 10.0f);
    const float timer = mNpc.wanderTimer;
    EXPECT_EQ(mNpc.wanderToActors(1.0f, "hall*"), 0);
    EXPECT_NEAR(mNpc.wanderTimer, timer - 1.0f, 1e-5f) << "waits before trying again";
    // An empty pattern ends the wait at once.
    EXPECT_EQ(mNpc.wanderToActors(0.1f, ""), 0);
    EXPECT_EQ(mNpc.wanderTimer, 0.0f);
}

// --- Giving way ---------------------------------------------------------------------------------

TEST_F(CharacterWalk, GivingWayToAHeroItBlocks) {
    missiontest::CTestHero hero;
    copyString(hero.name, sizeof hero.name, "hero");
    hero.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    gHeroCount = 1;
    gHeros[0] = &hero;
    chartest::placeAt(mNpc, CVector(0, 0, 3));
    // Six calls make 1.5 s, which is not yet enough; the seventh brings 1.75 s and the character
    // gives way. Its destination lies 1.5 farther along the line from the hero, from z = 3 to 4.5.
    for (int frame = 0; frame < 6; ++frame) {
        EXPECT_EQ(mNpc.getOutOfTheWay(0.25f), 0) << frame;
    }
    EXPECT_EQ(mNpc.getOutOfTheWay(0.25f), 1) << "1.75 s in the way";
    EXPECT_NEAR(mNpc.giveWayDestination.x, 0.0f, 1e-5f);
    EXPECT_NEAR(mNpc.giveWayDestination.z, 4.5f, 1e-5f);
    EXPECT_EQ(mNpc.giveWayTimer, -5.0f);
    EXPECT_EQ(mNpc.giveWayWait, 0.0f);
    EXPECT_EQ(mNpc.getOutOfTheWay(0.25f), 1) << "walking aside";
    // Ends the walk aside by claiming a wait that is too long; the timer returns to 0, so blocking
    // is counted afresh.
    mNpc.giveWayWait = 2.0f;
    EXPECT_EQ(mNpc.getOutOfTheWay(0.25f), 0) << "waited too long";
    EXPECT_EQ(mNpc.giveWayTimer, 0.0f);

    chartest::placeAt(mNpc, CVector(0, 0, 5));
    // 2.5 s pass here, more than was enough at distance 3, and the timer still does not start.
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(mNpc.getOutOfTheWay(0.25f), 0) << "5 from the hero";
    }
    EXPECT_EQ(mNpc.giveWayTimer, 0.0f);
    chartest::placeAt(mNpc, CVector(3, 0, 3));
    EXPECT_EQ(mNpc.getOutOfTheWay(0.25f), 0) << "45 degrees off the hero's facing";
    EXPECT_EQ(mNpc.giveWayTimer, 0.0f);
}

// A hero with a weapon drawn.
class CArmedHero : public missiontest::CTestHero {
public:
    CArmedHero() { setDrawnWeapon(1); }
};

TEST_F(CharacterWalk, DodgingAHerosAimToTheSideItStandsOn) {
    CArmedHero hero;
    copyString(hero.name, sizeof hero.name, "hero");
    hero.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    gHeroCount = 1;
    gHeros[0] = &hero;
    for (const float side : {0.5f, -0.5f}) {
        chartest::placeAt(mNpc, CVector(side, 0, 3));
        // The round before left -4 here, which would affect this one.
        mNpc.giveWayTimer = 0.0f;
        // Result 2 is the dodge, and it comes with the first call instead of after a time in the
        // way.
        EXPECT_EQ(mNpc.getOutOfTheWay(0.25f), 2) << side;
        EXPECT_EQ(mNpc.giveWayTimer, -4.0f);
        const float heroYaw = std::atan2(side, 3.0f);
        // The angle is 135 degrees round from the line to the character, on the side where it
        // stands. For side 0.5 that line is at 0.165 rad, giving 2.52 and a point near (3.78,
        // -5.29): behind the hero, 6.5 away. For -0.5 the x is mirrored.
        const float yaw = heroYaw + (side > 0 ? 3 : 5) * 3.14159265f / 4;
        EXPECT_NEAR(mNpc.giveWayDestination.x, 6.5f * std::sin(yaw), 1e-4f) << side;
        EXPECT_NEAR(mNpc.giveWayDestination.z, 6.5f * std::cos(yaw), 1e-4f) << side;
    }
    // Out of the aim (behind the hero) and not in its way: nothing to do.
    chartest::placeAt(mNpc, CVector(0, 0, -3));
    mNpc.giveWayTimer = 0.0f;
    EXPECT_EQ(mNpc.getOutOfTheWay(0.25f), 0);
}

TEST_F(CharacterWalk, ClosestHeroWithoutHeroesIsFatal) {
    // The fatal error ends its process, so the call is made in a forked child. Returning 0 is
    // reached only if the call comes back, and then the exit code check fails.
    const testhome::SChildRun run = testhome::runForked([&] {
        closestHeroToPoint(CVector(0, 0, 0));
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("closestHeroToPoint - no heros!"));
}

} // namespace
