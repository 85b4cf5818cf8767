// characterlook_test.cpp - what a character lays over its motion: the look-at choice and its
// head turn, gestures, the layer actions' distance table and steps, and the fatal texts of the
// look, gesture, layer and carry operations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "monsters/enemy.h"
#include "skeletal/modelmanager.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"

// Exercises the overlays a character adds to its motion by setting its fields directly, calling
// one operation and comparing the fields afterwards. The fixture rebuilds the global set, mission
// and skeleton store around one character, and other characters enter the set's list by address,
// so that list must be emptied before they die. Look-at is followed from interest, through choice
// and easing, to the head bone; gestures from name lookup, through the fade weight, to the blended
// branch. Layer actions need their distance table built after they are added and before one is
// advanced or the next is chosen. The last test collects the texts of misuse that stops the
// program.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestItem;
using chartest::CTestNPC;

int32_t gVersionCTestMonster = 1;
SActorType gTypeCTestMonster;

// A monster: a class whose record derives from the registry's "CEnemy".
class CTestMonster : public CEnemy {
public:
    // The static local runs the registration once, on the first call. registerActorClasses comes
    // first because the new record names gTypeCEnemy as its parent. The null argument stands where
    // the test character's record passes its factory, so this class is only made directly by the
    // tests.
    SActorType* getActorType() override {
        static SActorType* type = [] {
            registerActorClasses();
            return registerActorType(&gTypeCTestMonster, "CTestMonster", nullptr,
                                     &gVersionCTestMonster, 1, &gTypeCEnemy);
        }();
        return type;
    }
};

// What the distance table holds for a pair of poses with no known route. The tests compare it with
// EXPECT_EQ, so it has to be the very float the table is filled with.
constexpr float NO_WAY = 1e10f;

class CharacterLook : public testing::Test {
protected:
    // The character list is global and outlives a test, so it is emptied here as well as in
    // TearDown. mNpc itself is not entered: it does the looking, and the tests add only the
    // candidates.
    void SetUp() override {
        chartest::freshStart();
        gSet.characters.clear();
        copyString(mNpc.name, sizeof mNpc.name, "npc1");
        chartest::placeAt(mNpc, CVector(0, 0, 0));
    }
    // Locals of a test body are already destroyed when this runs, so the list may still hold their
    // addresses; it is cleared before anything can walk it.
    void TearDown() override {
        gSet.characters.clear();
        gSet.resetRayQuery();
        gSit->init();
        freeAllSkeletons();
    }
    // The character in the set's character list at the point (feet), named.
    void enter(CCharacter& c, const char* name, const CVector& at) {
        // The list takes the address of the character, so the caller must keep it alive until the
        // list is cleared.
        copyString(c.name, sizeof c.name, name);
        c.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&c);
    }
    // A motion list of these motions (frames, frames per second), the model named npc.dfm.
    void useMotions(const std::vector<std::tuple<const char*, int, float>>& motions) {
        // The motions are laid end to end in the frame range: with ("m01", 10) and ("m12", 5) the
        // first starts at frame 0 and the second at 10. The model instance is handed the address
        // of mList, which is why the list is a fixture member and not a local.
        mList = CMotionList();
        skeltest::addState(mList, "idle");
        int32_t start = 0;
        for (const auto& [name, frames, fps] : motions) {
            skeltest::addMotion(mList, name, 0, start, frames, fps);
            start += frames;
        }
        mNpc.modelInstance.setModelName("npc.dfm");
        mNpc.modelInstance.setMotionList(&mList);
    }

    CTestNPC mNpc;
    CMotionList mList;
};

// --- Look-at ------------------------------------------------------------------------------------

TEST_F(CharacterLook, InterestOfEachCandidate) {
    enum EKind { eNpc, eMonster, eHunter, eDead, eDeadHunter };
    // The expected values show how the factors combine. A monster is worth 20 at distance 10 and
    // 15 at 20, and the spot (12, 16) is also 20 away, so an angle within the limits costs
    // nothing. The present target gets 15 x 1.1 = 16.5. A living character counts a third of a
    // monster (20 / 3). A dead one counts half, whichever kind it is: 20 / 2 = 10 and 15 / 2 =
    // 7.5, the latter showing that hunting adds nothing once the hunter is dead.
    const struct {
        const char* what;
        EKind kind;
        CVector at;
        bool current;
        float interest;
    } cases[] = {
        {"a monster at 10", eMonster, {0, 0, 10}, false, 20.0f},
        {"a monster at 20", eMonster, {0, 0, 20}, false, 15.0f},
        {"a monster hunting this one at 20", eHunter, {0, 0, 20}, false, 20.0f},
        {"a monster at 20 aside", eMonster, {12, 0, 16}, false, 15.0f},
        {"the present target gains a tenth", eMonster, {0, 0, 20}, true, 16.5f},
        {"a character at 10", eNpc, {0, 0, 10}, false, 20.0f / 3.0f},
        {"a dead character at least 15", eDead, {0, 0, 10}, false, 10.0f},
        {"directly behind", eNpc, {0, 0, -25}, false, 0.0f},
        {"beyond 30", eNpc, {0, 0, 30.5f}, false, 0.0f},
        {"85 degrees aside", eNpc, {10, 0, 0.875f}, false, 0.0f},
        {"56 degrees up", eNpc, {0, 15, 10}, false, 0.0f},
        {"a hunting monster that is dead", eDeadHunter, {0, 0, 20}, false, 7.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both kinds are made afresh for each row, so no victim or dead state carries over; only
        // the one the row asks for is entered.
        CTestMonster monster;
        CTestNPC npc;
        CCharacter& other =
            c.kind == eNpc || c.kind == eDead ? static_cast<CCharacter&>(npc) : monster;
        enter(other, "other", c.at);
        if (c.kind == eHunter || c.kind == eDeadHunter) monster.victim = &mNpc;
        if (c.kind == eDead) npc.wasCreated = 2;
        if (c.kind == eDeadHunter) monster.wasCreated = 2;
        // The bonus for the present target depends on this pointer, so it is set in each row and
        // never left from the row before.
        mNpc.lookAtTarget = c.current ? &other : nullptr;
        CVector point;
        EXPECT_NEAR(mNpc.lookInterest(&other, point), c.interest, 1e-4f);
        // The entered character goes out of scope at the end of this round.
        gSet.characters.clear();
    }
    CVector point;
    // A character has no interest in itself.
    EXPECT_EQ(mNpc.lookInterest(&mNpc, point), 0.0f);
}

TEST_F(CharacterLook, ChoosesTheMostInterestingInSight) {
    // With equal interest the later candidate wins: (0, 10) and (6, 8) are both 10 away. In the
    // wall row the line to (0, 10) crosses z = 5 at x = 0, inside the wall, while the line to (15,
    // 15) crosses it at x = 5, past the wall's end at 2, so the farther monster is taken.
    const struct {
        const char* what;
        std::vector<std::tuple<bool, CVector>> candidates; // hunting this one, feet
        bool wall;                                         // a wall across z = 5, x -10 .. 2
        int chosen;                                        // index, -1 none
    } cases[] = {
        {"the nearer of two monsters", {{false, {0, 0, 20}}, {false, {0, 0, 10}}}, false, 1},
        {"the hunter before a monster as far",
         {{true, {0, 0, 20}}, {false, {12, 0, 16}}},
         false,
         0},
        {"the later on equal interest", {{false, {0, 0, 10}}, {false, {6, 0, 8}}}, false, 1},
        {"nothing behind", {{false, {0, 0, -25}}}, false, -1},
        {"the nearer one behind a wall is skipped",
         {{false, {0, 0, 10}}, {false, {15, 0, 15}}},
         true,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.wall) {
            querytest::resetWorld([] {
                chartest::addRect(0.0f, -60.0f, 60.0f, -60.0f, 60.0f);
                chartest::addWall(5.0f, -10.0f, 2.0f);
            });
        }
        CTestMonster monsters[2];
        for (size_t i = 0; i < c.candidates.size(); ++i) {
            enter(monsters[i], i ? "m1" : "m0", std::get<1>(c.candidates[i]));
            if (std::get<0>(c.candidates[i])) monsters[i].victim = &mNpc;
        }
        // With no target and a spent timer a new choice is due in this very call. Afterwards the
        // timer is drawn between 1 and 2 seconds, even when nothing was chosen.
        mNpc.lookAtTarget = nullptr;
        mNpc.lookTimer = 0.0f;
        mNpc.findSomethingToLookAt(0.1f, 0);
        EXPECT_EQ(mNpc.lookAtTarget, c.chosen < 0 ? nullptr : &monsters[c.chosen]);
        EXPECT_GE(mNpc.lookTimer, 1.0f);
        EXPECT_LE(mNpc.lookTimer, 2.0f);
        gSet.characters.clear();
        // The wall stays in the world until it is rebuilt, and would block the sight lines of
        // later rows.
        if (c.wall) chartest::flatSet();
    }
}

TEST_F(CharacterLook, ChoiceIsKeptWhileTheTimerRunsAndForcedTargetsWinAtOnce) {
    CTestMonster near, far;
    enter(far, "far", CVector(0, 0, 20));
    mNpc.findSomethingToLookAt(0.1f, 0);
    ASSERT_EQ(mNpc.lookAtTarget, &far);
    const float timer = mNpc.lookTimer;
    enter(near, "near", CVector(0, 0, 10));
    // The near monster is worth 20 against 15 for the far one, but at least 1 second was drawn for
    // the timer and only 0.25 is taken off, so the earlier choice stands.
    mNpc.findSomethingToLookAt(0.25f, 0);
    EXPECT_EQ(mNpc.lookAtTarget, &far);
    EXPECT_FLOAT_EQ(mNpc.lookTimer, timer - 0.25f);

    CTestNPC forced;
    enter(forced, "forced", CVector(5, 0, 25));
    // A forced target is taken without waiting for the timer, which it holds at zero. That is why
    // the first call after the release chooses again at once, and the near monster wins.
    mNpc.setLookAtActor(&forced);
    mNpc.findSomethingToLookAt(0.1f, 0);
    EXPECT_EQ(mNpc.lookAtTarget, &forced);
    EXPECT_EQ(mNpc.lookTimer, 0.0f);

    mNpc.setLookAtActor(nullptr);
    mNpc.findSomethingToLookAt(0.1f, 0);
    EXPECT_EQ(mNpc.lookAtTarget, &near);
}

TEST_F(CharacterLook, WeightAndAnglesEaseInAndOut) {
    CTestMonster aside;
    enter(aside, "aside", CVector(10, 0, 10)); // 45 degrees to the right
    const float quarter = 0.785398f;
    // Each call of 0.125 s adds 0.25 to the weight and closes 40 percent of the gap that is left
    // to the angle. The yaw is thus 0.4 of 45 degrees after one call, 0.64 after two and about
    // 0.87 after four, when the weight is already full.
    for (int frame = 1; frame <= 4; ++frame) {
        mNpc.findSomethingToLookAt(0.125f, 0);
        EXPECT_FLOAT_EQ(mNpc.lookWeight, 0.25f * float(frame));
        EXPECT_NEAR(mNpc.lookYaw, (1.0f - std::pow(0.6f, float(frame))) * quarter, 1e-5f);
        EXPECT_NEAR(mNpc.lookPitch, 0.0f, 1e-6f);
    }
    // The weight stays at 1 and does not run past it.
    mNpc.findSomethingToLookAt(0.125f, 0);
    EXPECT_EQ(mNpc.lookWeight, 1.0f);

    // Turned away past 80 degrees, the target is dropped and the head goes back.
    mNpc.setOrientation(CVector(0, -1.2f, 0));
    // The target now lies 0.785 + 1.2 = 1.985 rad aside, about 114 degrees. It is dropped although
    // the timer has not run out: at least 1 second was drawn and five calls since have used 0.625.
    // This call already takes the first quarter off the weight, so three more bring it to zero.
    mNpc.findSomethingToLookAt(0.125f, 0);
    EXPECT_EQ(mNpc.lookAtTarget, nullptr);
    for (int frame = 0; frame < 3; ++frame) mNpc.findSomethingToLookAt(0.125f, 1);
    EXPECT_FLOAT_EQ(mNpc.lookWeight, 0.0f);
    // Easing alone would only come close to zero; once the weight is gone the yaw is set to
    // exactly 0.
    mNpc.findSomethingToLookAt(0.125f, 1);
    EXPECT_EQ(mNpc.lookWeight, 0.0f);
    EXPECT_EQ(mNpc.lookYaw, 0.0f);

    // A dying or dead character looks nowhere.
    mNpc.setOrientation(CVector(0, 0, 0));
    mNpc.wasCreated = 2;
    // The monster is back at 45 degrees, within reach, so only the dead state can keep the target
    // null.
    mNpc.findSomethingToLookAt(0.125f, 0);
    EXPECT_EQ(mNpc.lookAtTarget, nullptr);
}

TEST_F(CharacterLook, HeadTurnsByTheWeight) {
    // Bone 1 gets the name that setup looks for, which is how lookAtHeadBone becomes 1.
    chartest::writeModel("bip01 head");
    mNpc.modelInstance.setModelName("npc.dfm");
    mNpc.setup();
    ASSERT_EQ(mNpc.lookAtHeadBone, 1);
    mNpc.modelInstance.resetPose();
    mNpc.lookYaw = 0.5f;
    mNpc.lookPitch = -0.2f;
    mNpc.lookWeight = 0.0f;
    // At weight 0 the head keeps the identity of the reset pose, so the second call at weight 1
    // starts from an unturned bone.
    mNpc.applyLookAt();
    EXPECT_EQ(mNpc.modelInstance.boneRotations[1].w, 1.0f);
    mNpc.lookWeight = 1.0f;
    mNpc.applyLookAt();
    CQuat yaw, pitch;
    yaw.setRotationY(0.5f);
    pitch.setRotationX(-0.2f);
    // The order of the product matters, since pitch and yaw do not commute. A negative pitch looks
    // up, as the forward axis checked below shows.
    const CQuat want = CQuat::multiply(pitch, yaw);
    const CQuat& head = mNpc.modelInstance.boneRotations[1];
    EXPECT_NEAR(head.w, want.w, 1e-5f);
    EXPECT_NEAR(head.x, want.x, 1e-5f);
    EXPECT_NEAR(head.y, want.y, 1e-5f);
    EXPECT_NEAR(head.z, want.z, 1e-5f);
    // Looking up turns the forward axis up.
    CXform turned;
    turned.setIdentity();
    head.toXform(turned);
    CVector forward;
    turned.rotateVector(forward, CVector(0, 0, 1));
    EXPECT_GT(forward.y, 0.0f);
    EXPECT_GT(forward.x, 0.0f);
}

TEST_F(CharacterLook, AnimateTurnsTheHeadBeforeTheBoneMatrices) {
    chartest::writeModel("bip01 head");
    mNpc.modelInstance.setModelName("npc.dfm");
    mNpc.setup();
    mNpc.modelInstance.resetPose();
    mNpc.lookYaw = 0.5f;
    mNpc.lookWeight = 1.0f;
    mNpc.animate(0.1f);
    CVector forward;
    // The matrix of the head bone holds the yaw of 0.5, which it could not if the look were
    // applied after the matrices were computed. The character's box must likewise match the
    // finished pose.
    mNpc.modelInstance.boneTransforms[1].rotateVector(forward, CVector(0, 0, 1));
    EXPECT_NEAR(forward.x, std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(forward.z, std::cos(0.5f), 1e-5f);
    CBoundingBox3D posed;
    mNpc.modelInstance.getBoundingBox(posed);
    EXPECT_EQ(mNpc.boundingBox.maximum.x, posed.maximum.x);
    EXPECT_EQ(mNpc.boundingBox.minimum.z, posed.minimum.z);
}

// --- Gestures -----------------------------------------------------------------------------------

TEST_F(CharacterLook, GestureFadesAndEndsAtItsLastFrame) {
    useMotions({{"idle", 1, 30.0f}, {"Wave", 30, 15.0f}});
    // An unknown name returns 0 and starts nothing; motion -1 means no gesture. Names match
    // whatever their case, so "WAVE" finds "Wave" at index 1.
    EXPECT_EQ(mNpc.setScriptMotion("nope"), 0);
    EXPECT_EQ(mNpc.gestureMotion, -1);
    EXPECT_EQ(mNpc.gestureBlendWeight(), 0.0f);
    ASSERT_EQ(mNpc.setScriptMotion("WAVE"), 1);
    EXPECT_EQ(mNpc.gestureMotion, 1);
    // The weight climbs over the first 0.3 s, falls over the last 0.3 s and is capped at 0.85
    // between. At 15 frames per second 0.3 s is 4.5 frames: frame 2.25 gives 0.5, and so does
    // 27.75, which is 2.25 before the end at 30.
    const struct {
        float frame, weight;
    } table[] = {{0.0f, 0.0f},    {2.25f, 0.5f},  {3.83f, 0.85f}, {15.0f, 0.85f},
                 {26.17f, 0.85f}, {27.75f, 0.5f}, {30.0f, 0.0f}};
    for (const auto& row : table) {
        mNpc.gestureTime = row.frame;
        EXPECT_NEAR(mNpc.gestureBlendWeight(), row.weight, 1e-4f) << row.frame;
    }
    // Asking for the running gesture again starts it over from frame 0.
    mNpc.setScriptMotion("wave");
    EXPECT_EQ(mNpc.gestureTime, 0.0f);
    // 1.9 s x 15 = 28.5 frames, still short of 30; the next 0.1 s adds 1.5 and reaches the end,
    // which clears the gesture.
    mNpc.updateGesture(1.9f);
    EXPECT_NEAR(mNpc.gestureTime, 28.5f, 1e-4f);
    EXPECT_EQ(mNpc.gestureMotion, 1);
    mNpc.updateGesture(0.1f);
    EXPECT_EQ(mNpc.gestureMotion, -1);
    mNpc.updateGesture(1.0f); // nothing to advance
    EXPECT_EQ(mNpc.gestureMotion, -1);
}

TEST_F(CharacterLook, GestureBlendsOverItsBranch) {
    chartest::writeModel("bip01 head");
    mNpc.modelInstance.setModelName("npc.dfm");
    mNpc.setup();
    ASSERT_EQ(mNpc.setScriptMotion("all"), 1); // 4 frames at 30; bone a a quarter about z at 3
    mNpc.gestureTime = 3.0f;
    mNpc.gestureBranchRoot = 1;
    // One frame of four is left, 1/30 s out of the 0.3 s fade, hence 1/9.
    const float weight = mNpc.gestureBlendWeight();
    EXPECT_NEAR(weight, 1.0f / 9.0f, 1e-5f);
    mNpc.modelInstance.resetPose();
    // The root gets a rotation of its own, so a blend leaking out of the branch would show in it.
    mNpc.modelInstance.boneRotations[0].setRotationX(0.3f);
    mNpc.applyGesture();
    const CQuat& a = mNpc.modelInstance.boneRotations[1];
    // A ninth of the quarter turn is 10 degrees, and a quaternion holds half the angle.
    EXPECT_NEAR(a.w, std::cos(weight * 1.5707963f / 2.0f), 1e-4f);
    EXPECT_NEAR(a.z, std::sin(weight * 1.5707963f / 2.0f), 1e-4f);
    CQuat root;
    root.setRotationX(0.3f);
    EXPECT_EQ(mNpc.modelInstance.boneRotations[0].x, root.x); // outside the branch
}

// --- Layer actions ------------------------------------------------------------------------------

TEST_F(CharacterLook, DistanceTableAndTheStepsOfAnAction) {
    useMotions({{"m01", 10, 10.0f}, {"m12", 5, 10.0f}});
    mNpc.addLayerAction(0, 1, "m01", 1);
    mNpc.addLayerAction(1, 2, "m12", 0);
    // Durations are frames over rate: 1 s for m01 and 0.5 s for m12, so pose 0 to 2 costs 1.5. The
    // last argument is the direction: 1 is forward only, so 2 back to 0 has no way, while 0 allows
    // both and makes 2 to 1 cost 0.5. A pose costs 0 to itself even when no action uses it.
    mNpc.buildLayerDistanceTable();
    EXPECT_EQ(mNpc.layerActions[1].motion, 1);
    EXPECT_EQ(mNpc.layerActions[1].frames, 5);
    EXPECT_FLOAT_EQ(mNpc.layerActions[1].duration, 0.5f);
    EXPECT_FLOAT_EQ(mNpc.layerDistanceTable[0][2], 1.5f);
    EXPECT_FLOAT_EQ(mNpc.layerDistanceTable[2][1], 0.5f);
    EXPECT_EQ(mNpc.layerDistanceTable[2][0], NO_WAY);
    EXPECT_EQ(mNpc.layerDistanceTable[7][7], 0.0f);

    // The blend moves by time over duration. Action 1 lasts 0.5 s, so from 0.5 either end takes
    // 0.25 s and leaves 0.75 of 1 second. From blend 1 toward pose 1, staying at pose 2 costs 0 +
    // 0.5 and going back 0.5 + 0, the tie that turns back. Pose 9 is out of reach both ways, a tie
    // that goes forward by 0.1 / 0.5 = 0.2. The result is the pose reached, or -1 while under way.
    const struct {
        const char* what;
        int action;
        float blend, time;
        int wanted;
        int result;
        float timeLeft, blendAfter;
    } steps[] = {
        {"0.3 s to go, 0.5 s of time", 0, 0.7f, 0.5f, 1, 1, 0.2f, 1.0f},
        {"under way", 0, 0.2f, 0.3f, 1, -1, 0.0f, 0.5f},
        {"a forward-only action never goes back", 0, 0.5f, 0.2f, 0, -1, 0.0f, 0.7f},
        {"both ways: the cheaper way forward", 1, 0.5f, 1.0f, 2, 2, 0.75f, 1.0f},
        {"both ways: the cheaper way back", 1, 0.5f, 1.0f, 1, 1, 0.75f, 0.0f},
        {"both ways: a tie goes back when from is nearer", 1, 1.0f, 1.0f, 1, 1, 0.5f, 0.0f},
        {"both ways: any other tie goes forward", 1, 0.5f, 0.1f, 9, -1, 0.0f, 0.7f},
        {"a blend past the end is clamped first", 0, 1.5f, 0.0f, 1, 1, 0.0f, 1.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        mNpc.layerActionIndex = s.action;
        mNpc.layerBlend = s.blend;
        // The time is passed by reference and comes back as what is left after the end was
        // reached, so the row's value is copied.
        float time = s.time;
        EXPECT_EQ(mNpc.advanceLayerAction(time, s.wanted), s.result);
        EXPECT_NEAR(time, s.timeLeft, 1e-5f);
        EXPECT_NEAR(mNpc.layerBlend, s.blendAfter, 1e-5f);
    }

    mNpc.layerActionIndex = 0;
    mNpc.layerBlend = 0.25f;
    // The blend belongs to the action's to-pose and the rest to its from-pose; a pose outside the
    // current action weighs nothing.
    EXPECT_FLOAT_EQ(mNpc.getGestureWeight(1), 0.25f);
    EXPECT_FLOAT_EQ(mNpc.getGestureWeight(0), 0.75f);
    EXPECT_EQ(mNpc.getGestureWeight(2), 0.0f);
}

TEST_F(CharacterLook, ChoosingTheNextActionAtAnEnd) {
    // 0 -> 4 (a dead end), 0 -> 2, 2 -> 1, 1 -> 3, each 1 s and forward only.
    useMotions({{"m", 10, 10.0f}});
    mNpc.addLayerAction(0, 4, "m", 1);
    mNpc.addLayerAction(0, 2, "m", 1);
    mNpc.addLayerAction(2, 1, "m", 1);
    mNpc.addLayerAction(1, 3, "m", 1);
    mNpc.buildLayerDistanceTable();
    // The one relaxation pass does not find a route that climbs to pose 2 before pose 1.
    EXPECT_EQ(mNpc.layerDistanceTable[0][3], NO_WAY);
    EXPECT_FLOAT_EQ(mNpc.layerDistanceTable[2][3], 2.0f);
    EXPECT_FLOAT_EQ(mNpc.layerDistanceTable[0][1], 2.0f);

    // Between the ends nothing is chosen.
    mNpc.layerActionIndex = 0;
    mNpc.layerBlend = 0.5f;
    mNpc.chooseNextLayerAction(3);
    EXPECT_EQ(mNpc.layerActionIndex, 0);
    EXPECT_EQ(mNpc.layerBlend, 0.5f);
    // At the wanted pose nothing is chosen either.
    mNpc.layerBlend = 0.0f;
    mNpc.chooseNextLayerAction(0);
    EXPECT_EQ(mNpc.layerActionIndex, 0);
    // From pose 0 toward 3 the first hop is added to the table: 0 -> 2 it is.
    mNpc.chooseNextLayerAction(3);
    EXPECT_EQ(mNpc.layerActionIndex, 1);
    EXPECT_EQ(mNpc.layerBlend, 0.0f);
    // At the far end of 1 -> 3 (pose 3) toward 1: only a backward action could go, none does.
    mNpc.layerActionIndex = 3;
    mNpc.layerBlend = 1.0f;
    mNpc.chooseNextLayerAction(1);
    EXPECT_EQ(mNpc.layerActionIndex, 3);
}

TEST_F(CharacterLook, BackwardActionsAreChosenAtTheirToEnd) {
    useMotions({{"m", 10, 10.0f}});
    mNpc.addLayerAction(0, 1, "m", 1);
    mNpc.addLayerAction(2, 1, "m", -1); // may only be played from 1 back to 2
    mNpc.buildLayerDistanceTable();
    EXPECT_FLOAT_EQ(mNpc.layerDistanceTable[1][2], 1.0f);
    EXPECT_EQ(mNpc.layerDistanceTable[2][1], NO_WAY);
    mNpc.layerActionIndex = 0;
    mNpc.layerBlend = 1.0f; // at pose 1
    // Pose 1 is the to-end of action 1, so that action begins at blend 1 and runs down to 0,
    // reaching its from-pose 2 after 1 of the 2 seconds.
    mNpc.chooseNextLayerAction(2);
    EXPECT_EQ(mNpc.layerActionIndex, 1);
    EXPECT_EQ(mNpc.layerBlend, 1.0f);
    float time = 2.0f;
    EXPECT_EQ(mNpc.advanceLayerAction(time, 2), 2);
    EXPECT_FLOAT_EQ(time, 1.0f);
}

TEST_F(CharacterLook, WithoutAModelTheTableIsLeftAlone) {
    mNpc.addLayerAction(0, 1, "missing", 1);
    // With no model set the build does nothing at all: even the diagonal keeps its starting value,
    // and the missing motion is not reported.
    mNpc.buildLayerDistanceTable();
    EXPECT_EQ(mNpc.layerDistanceTable[0][0], NO_WAY);
}

// --- Fatal texts --------------------------------------------------------------------------------

TEST_F(CharacterLook, ProgrammingErrorsStop) {
    // The cases count on getting mNpc as SetUp left it. The 21 actions of one case, for instance,
    // must not still be there when the next tests an invalid pose.
    const struct {
        const char* text;
        std::function<void(CTestNPC&)> body;
    } cases[] = {
        {"CCharacter::applyLookAt - never set lookAtHeadBone for actor npc1",
         [](CTestNPC& n) {
             n.lookWeight = 0.5f;
             n.applyLookAt();
         }},
        {"CCharacter::findSomethingToLookAt - Should be a character",
         [](CTestNPC& n) {
             static CTestItem lamp;
             copyString(lamp.name, sizeof lamp.name, "lamp");
             n.setLookAtActor(&lamp);
             n.findSomethingToLookAt(0.1f, 0);
         }},
        {"CCharacter::applyGesture - never set gestureBranchRoot for actor npc1",
         [](CTestNPC& n) {
             // Any motion but -1 counts as a running gesture, so the branch root is really needed.
             n.gestureMotion = 0;
             n.gestureBranchRoot = -2;
             n.applyGesture();
         }},
        {"CCharacter::addLayerAction - too many",
         [](CTestNPC& n) {
             for (int i = 0; i < 21; ++i) n.addLayerAction(0, 1, "m", 1);
         }},
        {"CCharacter::addLayerAction - invalid pose",
         [](CTestNPC& n) { n.addLayerAction(0, 20, "m", 1); }},
        {"CCharacter::advanceLayerAction - invalid layerActionIndex",
         [](CTestNPC& n) {
             float time = 1.0f;
             n.advanceLayerAction(time, 0);
         }},
        {"CCharacter::chooseNextLayerAction - invalid layerActionIndex",
         [](CTestNPC& n) {
             n.addLayerAction(0, 1, "m", 1);
             n.layerActionIndex = 1;
             n.chooseNextLayerAction(0);
         }},
        {"Can't find motion \"missing\" in motion list",
         [this](CTestNPC& n) {
             // Here a model and a motion list are set, so unlike in the test before, the unknown
             // motion name stops the program.
             useMotions({{"m", 10, 10.0f}});
             n.addLayerAction(0, 1, "missing", 1);
             n.buildLayerDistanceTable();
         }},
        {"CCharacter::pickupObjectNow - invalid hand index",
         [](CTestNPC& n) {
             CTestItem item;
             n.pickupObjectNow(2, &item, 0.0f);
         }},
        {"CCharacter::pickupObjectNow - invalid bone!",
         [](CTestNPC& n) {
             static CTestItem item;
             n.pickupObjectNow(1, &item, 0.0f);
         }},
        {"CCharacter::computePickup - invalid bone!",
         [](CTestNPC& n) { n.computePickup(0, 0.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(testhome::fatalTextOf([&] { c.body(mNpc); }).find(c.text), std::string::npos);
    }
}

} // namespace
