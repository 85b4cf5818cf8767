// strangerpose_test.cpp - the player character's upper-body pose on its rig: the spine's share
// of a steep aim, the draw layer's weight rules, a hurt state silencing the layer, the arms
// turning to their aim, and the fatal stop of a draw motion out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/eventlist.h"
#include "characters/stranger.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"
#include "tests/support/strangerrig.h"
#include "weapons/gore.h"

// Sets the hero's draw layer, its blend and its arm aims by hand, then checks the weight that
// results and whether the final pose departs from the body's motion. The fixture gives each test a
// fresh world and rig, and its hero starts in a chosen motion state. Pose tests compute the
// motion's pose first and let the draw decision work on top of it, the order the comparison relies
// on.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

class StrangerPose : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        strangerrig::write();
        gEventList.init();
        gGore->reset();
        gFrameSeconds = 0.05f;
        *gGame = CGame();
    }
    void TearDown() override {
        // Clears the table through a reference before the actors it points to are deleted; the
        // skeletons are freed last, after their users.
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        *gGame = CGame();
        freeAllSkeletons();
    }
    CStranger* hero(int32_t state) {
        CStranger* s = new (__FILE__, __LINE__) CStranger();
        copyString(s->name, sizeof s->name, "hero");
        s->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        gSit->addActor(s);
        s->setup();
        // Follows setup(), which prepares the model instance that the motion is set on.
        s->modelInstance.setMotion(state, 0.0f);
        gHeros[0] = s;
        gHeroCount = 1;
        return s;
    }
    // Whether any bone's orientation differs from the motion's own pose.
    static bool differsFromMotion(CStranger& s) {
        const int32_t bones = s.modelInstance.getSkeleton()->boneCount;
        CQuat after[MAX_BONES];
        // The finished pose must be copied first, because computePose() below overwrites the same
        // array with the plain motion. After a call the instance holds the motion's pose, not the
        // one that was tested.
        for (int32_t b = 0; b < bones; ++b) after[b] = s.modelInstance.boneRotations[b];
        s.modelInstance.computePose();
        for (int32_t b = 0; b < bones; ++b) {
            const CQuat& p = s.modelInstance.boneRotations[b];
            const CQuat& q = after[b];
            // Compares component by component, so a quaternion and its negative, though the same
            // rotation, would count as different.
            if (std::fabs(p.w - q.w) > 1e-6f || std::fabs(p.x - q.x) > 1e-6f ||
                std::fabs(p.y - q.y) > 1e-6f || std::fabs(p.z - q.z) > 1e-6f)
                return true;
        }
        return false;
    }
};

TEST_F(StrangerPose, TheSpineJoinsOnlyASteepAim) {
    struct SCase {
        float pitch;
        float k; // <= 0: no bend
    };
    // The values fit a straight line on either side, reaching 0.6 at the limits of 70 and -60
    // degrees. The positive side starts at 15 degrees, so 40 gives 0.6 x 25 / 55 = 0.2727; the
    // negative side starts at 20, so -45 gives 0.6 x 25 / 40 = 0.375. The pitches 0.26 and -0.349
    // lie just inside the starts.
    for (const SCase& c : {SCase{0.6981317f, 0.2727f}, SCase{-0.7853982f, 0.375f},
                           SCase{1.22173f, 0.6f}, SCase{-1.047198f, 0.6f}, SCase{0.0f, 0.0f},
                           SCase{0.26f, 0.0f}, SCase{-0.349f, 0.0f}, SCase{0.1f, 0.0f}}) {
        SCOPED_TRACE(c.pitch);
        const float k = strangerSpineBend(c.pitch);
        if (c.k > 0.0f) {
            EXPECT_NEAR(k, c.k, 1e-4f);
        } else {
            // Within the dead zone the result may be negative as well as zero, so a caller has to
            // test for more than 0.
            EXPECT_LE(k, 0.0f);
        }
    }
}

TEST_F(StrangerPose, TheLayerWeightFollowsTheActionAndTheBody) {
    struct SCase {
        int32_t action;
        float t;
        int32_t state;
        float weight;
    };
    // Action 0 runs from pose 0, 7 ends at pose 0, 1 touches neither; 36 hurts, 34 grabs.
    for (const SCase& c : {SCase{0, 0.25f, 0, 0.25f}, SCase{7, 0.25f, 0, 0.75f},
                           SCase{1, 0.25f, 0, 1.0f}, SCase{1, 1.0f, 36, 0.0f},
                           SCase{1, 1.0f, 34, 0.0f}, SCase{0, 0.0f, 0, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.t << " " << c.state);
        CStranger* s = hero(c.state);
        s->layerActionIndex = c.action;
        s->layerBlend = c.t;
        EXPECT_NEAR(s->drawLayerWeight(), c.weight, 1e-6f);
        gSit->removeActor(s, 1);
    }
}

TEST_F(StrangerPose, AHurtBodyPlaysItsMotionAloneButAnAimedOneTurnsItsArms) {
    // Both states get the same layer and the same aims, so the body's state alone accounts for the
    // different outcome.
    for (const int32_t state : {36, 0}) {
        SCOPED_TRACE(state);
        CStranger* s = hero(state);
        s->layerActionIndex = 1;
        s->layerBlend = 1.0f;
        s->leftAim.pitch = s->rightAim.pitch = 0.9f;
        s->leftAim.yaw = 0.3f;
        s->leftAim.aimBlend = s->rightAim.aimBlend = 1.0f;
        s->modelInstance.computePose();
        // Works on the pose computed just before. With the order reversed, the motion would
        // overwrite the arms and the comparison would find no difference.
        s->makeDrawDecision();
        EXPECT_EQ(differsFromMotion(*s), state != 36);
        gSit->removeActor(s, 1);
    }
}

TEST_F(StrangerPose, ADrawMotionOutOfRangeStops) {
    // The hero is made inside the closure because the call ends in a fatal stop; the captured text
    // is what remains to check.
    const std::string text = testhome::fatalTextOf([&] {
        CStranger* s = hero(0);
        s->layerActionIndex = 17;
        s->makeDrawDecision();
    });
    EXPECT_NE(text.find("CStranger::makeDrawDecision - draw motion out of range!"),
              std::string::npos);
}

} // namespace
