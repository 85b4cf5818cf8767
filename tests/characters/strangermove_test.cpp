// strangermove_test.cpp - the player character's locomotion on its rig: the landing table, the
// time in the air before falling, the controls' desired states and the jump, the turn that keeps
// the arms' aim, footsteps by signal, and the ladders' ends with the slide onto a ladder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/stranger.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "props/ladder.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/strangerrig.h"
#include "weapons/gore.h"

// Puts one hero at a time on a test rig, forces it into a numbered motion state, runs a whole step
// or a single stage of one, and reads back the requested state, position or hit points. The
// fixture resets the global world around each test. Sounds reach a shared list through a hook and
// footsteps a list in the hero's subclass, so both can be checked without audio. A requested state
// of -1 means that nothing was asked for. Table-driven tests drop the hero at the end of a row, so
// the next row starts fresh.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float PI = 3.14159265f;
// A step whose gravity (32 x dt = 2) is exact in floats.
constexpr float DT = 0.0625f;

// Shared by the hook and the tests; SetUp clears it, and a table test must clear it again per row
// or an earlier row's sound would still count.
std::vector<std::string> sPlayed;

// Notes the name exactly as it was asked for. The list has grown before its size is taken, so the
// handle returned is at least 1.
SfxHandle recordSound(const void*, const char* sound, const CVector&) {
    sPlayed.push_back(sound);
    return SfxHandle(sPlayed.size());
}

// Compares whole names, so a pattern such as "fall-?.wav" matches its own literal text and not a
// numbered sound.
bool played(const std::string& sound) {
    for (const std::string& s : sPlayed)
        if (s == sound) return true;
    return false;
}

// Joins the rows in index order without separators, so a search sees the whole console as one
// string.
std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

// A stranger that records its footsteps: (volume, ground type; -1 for the floor's).
class CWalker : public CStranger {
public:
    struct SStep {
        float volume;
        int ground;
    };
    int footstep(float volume) override {
        steps.push_back({volume, -1});
        return 1;
    }
    int footstepAt(const CVector&, float volume) override {
        steps.push_back({volume, -1});
        return 1;
    }
    // Unlike the two overrides above, this one keeps the ground type it was given, which is how a
    // test tells a ladder's surface from the floor's.
    int playFootstep(const CVector&, int groundType, float volume) override {
        steps.push_back({volume, groundType});
        return 1;
    }
    std::vector<SStep> steps;
};

class StrangerMove : public testing::Test {
protected:
    // The world and the rig must be in place before hero() calls setup(). The fixed seed makes
    // random choices repeat from run to run, and the frame time matches the step the tests pass.
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        strangerrig::write();
        gEventList.init();
        gGore->reset();
        gFrameSeconds = DT;
        setSimRandomSeed(7);
        sPlayed.clear();
        setSoundPlayAtTestHook(recordSound);
        *gGame = CGame();
    }
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        // The entry is a reference to the pointer, so the assignment clears the table itself. This
        // comes before the actors are deleted, so the table never points at freed heroes.
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        *gGame = CGame();
        // Comes after the actors are gone, since their model instances use the skeletons.
        freeAllSkeletons();
        // Without this, a message printed by one test could satisfy a console search in a later
        // one.
        std::memset(gConsole->text, 0, sizeof gConsole->text);
        gConsole->line = gConsole->column = 0;
    }
    // The hero standing at the place in the state, nothing requested yet.
    CWalker* hero(int32_t state, const CVector& at = CVector(0, 0, 0)) {
        CWalker* s = new (__FILE__, __LINE__) CWalker();
        copyString(s->name, sizeof s->name, "hero");
        s->setPosition(at, CVector(0.0f, 1.0f, 0.0f));
        gSit->addActor(s);
        // Runs once the actor has its name and place and is in the world; the fields set below
        // must follow it, so that they have the last word.
        s->setup();
        s->floorHeight = 0.0f;
        // A start above height 0 counts as airborne. A test that stands the hero on higher ground
        // must set the flag itself.
        s->onGround = at.y <= 0.0f ? 1 : 0;
        gHeros[0] = s;
        gHeroCount = 1;
        s->modelInstance.setMotion(state, 0.0f);
        // Cleared last, so whatever a test reads here later was requested by the calls it made
        // itself.
        s->modelInstance.desiredState = -1;
        return s;
    }
    void drop(CStranger* s) { gSit->removeActor(s, 1); }
};

TEST_F(StrangerMove, LandingsHurtByFallSpeed) {
    struct SCase {
        int32_t from;
        float speed; // the fall speed at the landing
        float hitPoints;
        float lost;
        int32_t state;
        bool fatal;   // "fall-?.wav" and no footstep
        float volume; // of the landing footstep
    };
    // The footstep volumes fit 1 + speed / 40: 20 gives 1.5, 19 gives 1.475 and 10 gives 1.25.
    // From state 15 a landing at 20 asks for 17 and one at 19 for 16. At 40 the loss is 100, which
    // kills a hero with 100 hit points but not one with 200. Just above 40 it jumps to 9999, and
    // state 18 follows even though 10001 of the 20000 points remain.
    for (const SCase& c : {SCase{15, 20.0f, 100, 0, 17, false, 1.5f},
                           SCase{15, 40.0f, 200, 100, 17, false, 2.0f},
                           SCase{15, 40.0f, 100, 100, 18, true, 0},
                           SCase{15, 40.01f, 20000, 9999, 18, true, 0},
                           SCase{15, 19.0f, 100, 0, 16, false, 1.475f},
                           SCase{13, 10.0f, 100, 0, 14, false, 1.25f},
                           SCase{9, 10.0f, 100, 0, 10, false, 1.25f}}) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.speed << " " << c.hitPoints);
        sPlayed.clear();
        CWalker* s = hero(c.from);
        s->hitPoints = c.hitPoints;
        s->invulnerabilityTime = 1.0f; // a fall hurts within the post-hit time
        // The step adds gravity before it lands the hero: for a speed of 20 the velocity starts at
        // -18, loses 32 x 0.0625 = 2 and arrives at exactly -20. Another step length would need
        // another offset than 2.
        s->velocity.y = 2.0f - c.speed;
        s->step(DT);
        // The recorded speed keeps the sign of the velocity, so a fall is negative.
        EXPECT_FLOAT_EQ(s->lastFallSpeed, -c.speed);
        EXPECT_NEAR(c.hitPoints - s->hitPoints, std::fmin(c.lost, c.hitPoints), 1e-3f);
        EXPECT_EQ(s->modelInstance.desiredState, c.state);
        EXPECT_EQ(played("fall-?.wav"), c.fatal);
        if (c.fatal) {
            EXPECT_TRUE(s->steps.empty());
        } else {
            ASSERT_EQ(s->steps.size(), 1u);
            EXPECT_FLOAT_EQ(s->steps[0].volume, c.volume);
        }
        EXPECT_EQ(s->onGround, 1);
        drop(s);
    }
    // Comes from the first row, whose landing was at 20; the console is not cleared between rows.
    EXPECT_NE(consoleText().find("Splat at -20.00 fps"), std::string::npos);
}

TEST_F(StrangerMove, RunningKeepsItsStateLongerInTheAirThanWalking) {
    struct SCase {
        int32_t state;
        float airTime; // before the two steps
        float fallSpeed;
        int32_t afterFirst, afterSecond;
    };
    const float step = 0.04f;
    // The first two rows straddle a limit. Running goes from 0.95 to 0.99 and then 1.03, and falls
    // on the second step; walking goes from 0.45 to 0.49 and then 0.53. The third row gives
    // running the walker's air time and nothing happens. In the last row speed decides instead of
    // time: -19 less 32 x 0.04 is -20.28, and the fall starts at once.
    for (const SCase& c : {SCase{3, 0.95f, 0.0f, -1, 15}, SCase{1, 0.45f, 0.0f, -1, 15},
                           SCase{3, 0.45f, 0.0f, -1, -1}, SCase{0, 0.0f, -19.0f, 15, 15}}) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.airTime);
        // Height 20 is far above the floor at 0, so neither step can land the hero.
        CWalker* s = hero(c.state, CVector(0.0f, 20.0f, 0.0f));
        s->airTime = c.airTime;
        s->velocity.y = c.fallSpeed;
        s->step(step);
        EXPECT_EQ(s->modelInstance.desiredState, c.afterFirst);
        EXPECT_LT(s->location.y, 20.0f);
        s->step(step);
        EXPECT_EQ(s->modelInstance.desiredState, c.afterSecond);
        if (c.afterSecond == 15) {
            EXPECT_EQ(s->onGround, 0);
        }
        drop(s);
    }
}

TEST_F(StrangerMove, TheControlsChooseTheState) {
    struct SCase {
        int32_t forward, back, run;
        float strafe;
        int32_t state; // requested; -1: the standing state stays
    };
    // The strafe has a dead zone that includes its edge: 0.01 either way requests nothing, while
    // 0.011 gives 5 and -0.011 gives 4. Forward wins over a strafe of 0.5, and run changes forward
    // from 1 to 3 but leaves back at 2.
    for (const SCase& c : {SCase{0, 0, 0, 0.0f, -1}, SCase{0, 0, 0, 0.01f, -1},
                           SCase{0, 0, 0, -0.01f, -1}, SCase{0, 0, 0, 0.011f, 5},
                           SCase{0, 0, 0, -0.011f, 4}, SCase{1, 0, 0, 0.5f, 1},
                           SCase{1, 0, 1, 0.0f, 3}, SCase{0, 1, 1, 0.0f, 2}}) {
        SCOPED_TRACE(testing::Message() << c.forward << c.back << c.run << " " << c.strafe);
        CWalker* s = hero(0);
        s->controls.forward = c.forward;
        s->controls.back = c.back;
        s->controls.run = c.run;
        s->controls.strafe = c.strafe;
        s->step(DT);
        EXPECT_EQ(s->modelInstance.desiredState, c.state);
        drop(s);
    }
}

TEST_F(StrangerMove, TheJumpDependsOnTheStateAndTheCrate) {
    struct SCase {
        int32_t state;
        int32_t layerAction;
        int32_t wanted;
    };
    for (const SCase& c : {SCase{3, 0, 7}, SCase{1, 0, 11}, SCase{0, 0, 11}, SCase{5, 0, 11},
                           SCase{3, STRANGER_CRATE_ACTION, -1}}) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.layerAction);
        CWalker* s = hero(c.state);
        s->layerActionIndex = c.layerAction;
        s->controls.jump = 1;
        // The controls ask for the state the hero is already in, so a new request can come from
        // nothing but the jump.
        s->controls.forward = c.state == 3 || c.state == 1;
        s->controls.run = c.state == 3;
        s->controls.strafe = c.state == 5 ? 1.0f : 0.0f;
        // Runs this stage alone, so the ground flag is read just after the take-off. With the
        // crate action the jump is refused and the hero stays on the ground.
        s->moveByMode(DT);
        EXPECT_EQ(s->modelInstance.desiredState, c.layerAction ? -1 : c.wanted);
        EXPECT_EQ(s->onGround, c.layerAction ? 1 : 0);
        drop(s);
    }
}

TEST_F(StrangerMove, TurningKeepsTheArmsAimedInTheWorld) {
    CWalker* s = hero(0);
    s->leftAim.yaw = 0.2f;
    s->rightAim.yaw = -0.1f;
    const float heading = s->orient.y;
    s->controls.turn = 1.0f;
    // The stages of the turn (the aiming stage comes later in the step).
    for (int i = 0; i < 4; ++i) {
        s->moveByMode(DT);
        s->rootMotionAndTurn(DT);
    }
    // The difference is reduced to at most half a turn either way. Four steps of 0.0625 s turn the
    // hero by PI, where rounding may give either sign, hence the absolute value below.
    const float turned = std::remainder(s->orient.y - heading, 2.0f * PI);
    EXPECT_NEAR(std::fabs(turned), PI, 1e-4f);
    // Arm yaw is relative to the body, so it loses what the heading gains and the world direction
    // stays. The right arm ends at about -3.24, below -PI, so the value is not wrapped.
    EXPECT_NEAR(s->leftAim.yaw, 0.2f - PI, 1e-4f);
    EXPECT_NEAR(s->rightAim.yaw, -0.1f - PI, 1e-4f);
    drop(s);
}

TEST_F(StrangerMove, TheTurnLayerPicksTheMotionBySide) {
    CWalker* s = hero(0);
    s->turnAngle = 1.0f;
    s->updateTurnLayer(DT);
    EXPECT_EQ(s->turnMotion, gStrangerShared.turnLeftStart);
    EXPECT_FLOAT_EQ(s->turnBlend, 0.0f); // the motion changed this frame
    s->updateTurnLayer(DT);
    // The blend is the size of the angle as a share of half a turn: 1 / PI, about 0.318.
    EXPECT_FLOAT_EQ(s->turnBlend, 1.0f / PI);
    s->turnAngle = -1.0f;
    s->updateTurnLayer(DT);
    EXPECT_EQ(s->turnMotion, gStrangerShared.turnRightStart);
    // Once it has reached half way the turn plays out over its delay and ends.
    s->turnBlend = 0.5f;
    // Minus a quarter turn gives a blend of 0.5 as well, so the angle agrees with the blend set
    // above.
    s->turnAngle = -PI * 0.5f;
    s->updateTurnLayer(DT);
    EXPECT_FLOAT_EQ(s->turnDelay, 0.8f - DT);
    // The delay of 0.8 s lasts about 13 calls of 0.0625 s; the bound of 40 keeps a turn that never
    // ends from hanging the test.
    for (int i = 0; i < 40 && s->turnMotion >= 0; ++i) s->updateTurnLayer(DT);
    EXPECT_EQ(s->turnMotion, -1);
    EXPECT_FLOAT_EQ(s->turnAngle, 0.0f);
    EXPECT_FLOAT_EQ(s->turnBlend, 0.0f);
    drop(s);
}

TEST_F(StrangerMove, FootstepsFollowTheGait) {
    CLadder* ladder = new (__FILE__, __LINE__) CLadder();
    gSit->addActor(ladder);
    ladder->groundType = 3;
    struct SCase {
        int32_t state;
        bool onGround, onLadder;
        float volume; // 0: no footstep
        int ground;
    };
    // Running steps are louder, 1.7 against 1.0. Standing or being in the air gives none, but a
    // ladder counts as footing without the ground flag and supplies its own ground type, 3.
    for (const SCase& c : {SCase{3, true, false, 1.7f, -1}, SCase{1, true, false, 1.0f, -1},
                           SCase{2, true, false, 1.0f, -1}, SCase{0, true, false, 0.0f, 0},
                           SCase{3, false, false, 0.0f, 0}, SCase{42, false, true, 1.0f, 3}}) {
        SCOPED_TRACE(testing::Message() << c.state << c.onGround << c.onLadder);
        CWalker* s = hero(c.state);
        s->onGround = c.onGround;
        if (c.onLadder) s->ladderToClimb = ladder;
        // Sent by hand, so the footstep does not depend on the animation reaching a certain frame.
        s->handleMotionSignal(7);
        if (c.volume == 0.0f) {
            EXPECT_TRUE(s->steps.empty());
        } else {
            ASSERT_EQ(s->steps.size(), 1u);
            EXPECT_FLOAT_EQ(s->steps[0].volume, c.volume);
            EXPECT_EQ(s->steps[0].ground, c.ground);
        }
        // The ladder outlives the row, so the link is cut before the hero goes.
        s->ladderToClimb = nullptr;
        drop(s);
    }
}

TEST_F(StrangerMove, LaddersEndAtTheirTopAndBottomAndTheHeroSlidesOn) {
    CLadder* ladder = new (__FILE__, __LINE__) CLadder();
    ladder->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    gSit->addActor(ladder);
    struct SCase {
        bool up;
        float height;
        int32_t state; // requested
    };
    // State 42 climbs and 43 descends. The rows bracket both ends of a ladder standing at height
    // 0: climbing ends somewhere between 5.5 and 6.5, descending between 1.5 and 0.5, and the hero
    // is then asked to stand, state 0.
    for (const SCase& c : {SCase{true, 6.5f, 0}, SCase{true, 5.5f, -1}, SCase{false, 0.5f, 0},
                           SCase{false, 1.5f, -1}}) {
        SCOPED_TRACE(testing::Message() << c.up << " " << c.height);
        CWalker* s = hero(c.up ? 42 : 43, CVector(0.0f, c.height, 0.0f));
        (c.up ? s->ladderToClimb : s->ladderToDescend) = ladder;
        s->moveByMode(DT);
        EXPECT_EQ(s->modelInstance.desiredState, c.state);
        s->ladderToClimb = s->ladderToDescend = nullptr;
        drop(s);
    }
    // The slide: a quarter of the time moves a quarter of the way.
    CWalker* s = hero(42, CVector(0.0f, 1.0f, 0.0f));
    s->ladderToClimb = ladder;
    s->slideTime = 0.2f;
    s->slideOffset = CVector(2.0f, 0.0f, 0.0f);
    s->slideHeading = s->orient.y + 0.4f;
    // 0.05 of 0.2 s is a quarter: 0.5 of the offset of 2 is moved and 1.5 stays, and 0.1 of the
    // heading difference of 0.4 goes into the turn. The time left drops to 0.15.
    s->moveByMode(0.05f);
    EXPECT_NEAR(s->location.x, 0.5f, 1e-5f);
    EXPECT_NEAR(s->slideOffset.x, 1.5f, 1e-5f);
    EXPECT_NEAR(s->turn, 0.1f, 1e-5f);
    EXPECT_NEAR(s->slideTime, 0.15f, 1e-6f);
    // The rest at once when the step covers the time left.
    s->moveByMode(0.5f);
    EXPECT_NEAR(s->location.x, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(s->slideTime, 0.0f);
    s->ladderToClimb = nullptr;
    drop(s);
}

// On a ladder the motion's travel moves the hero straight, without collision or gravity.
TEST_F(StrangerMove, OnALadderTheRootMotionMovesTheHeroDirectly) {
    CLadder* ladder = new (__FILE__, __LINE__) CLadder();
    gSit->addActor(ladder);
    CWalker* s = hero(42, CVector(0.0f, 3.0f, 0.0f));
    s->ladderToClimb = ladder;
    s->airTime = 0.3f;
    s->modelInstance.movement = CVector(0.0f, 0.5f, 0.0f);
    s->floorHeight = 3.0f; // standing at the foot of the rungs
    // Must follow the ladder link, because the gating reads it. The assertion below makes sure
    // that the ladder's path through the movement code is the one tested.
    s->computeGating();    // a ladder blocks the ordinary move
    ASSERT_EQ(s->canMove, 0);
    s->integrateMovement(DT);
    EXPECT_FLOAT_EQ(s->location.y, 3.5f);
    EXPECT_FLOAT_EQ(s->airTime, 0.0f);
    // The travel is used up, so a second call would not apply the same 0.5 again.
    EXPECT_FLOAT_EQ(s->modelInstance.movement.y, 0.0f);
    s->ladderToClimb = nullptr;
    drop(s);
}

} // namespace

namespace {

TEST_F(StrangerMove, WithNoControlsTheHeroStandsOnASlope) {
    const float rise = std::tan(20.0f * PI / 180.0f);
    querytest::resetWorld([rise] {
        const CVector down(0, -1, 0);
        // The four corners satisfy y = rise * z, so the two triangles form one flat slope that
        // falls towards negative z, with no ridge along their shared edge.
        const CVector a(-20, -20 * rise, -20), b(20, -20 * rise, -20), c(20, 20 * rise, 20),
            d(-20, 20 * rise, 20);
        querytest::addFacing(a, b, c, down, 1);
        querytest::addFacing(a, c, d, down, 1);
    });
    // The ground has just been replaced, so path maps built from the old one no longer hold.
    invalidateAllPathMaps();
    CWalker* s = hero(0, CVector(0.0f, 5.0f * rise, 5.0f));
    // hero() assumed a floor at 0. At z = 5 the slope is about 5 x 0.364 = 1.82 high, so the hero
    // is set down on the height found and marked as grounded.
    s->floorHeight = s->findFloor(s->floorRadius, nullptr);
    ASSERT_GT(s->floorHeight, 1.5f); // on the slope, well above the flat floor
    s->location.y = s->floorHeight;
    s->onGround = 1;
    const CVector start = s->position();
    // 32 steps of 0.0625 s make two seconds, time enough for a slow slide or a short loss of
    // contact to show.
    for (int i = 0; i < 32; ++i) {
        s->step(DT);
        ASSERT_NE(s->modelInstance.desiredState, 15) << i;
    }
    EXPECT_EQ(s->currentState(), 0);
    EXPECT_EQ(s->onGround, 1);
    EXPECT_FLOAT_EQ(s->airTime, 0.0f);
    EXPECT_NEAR(s->position().z, start.z, 1e-4f);
    drop(s);
}

} // namespace
