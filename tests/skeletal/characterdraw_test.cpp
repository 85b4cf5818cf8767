// characterdraw_test.cpp - the character's drawing passes against a recording route (the burnt
// body only through the burn pass, the glow of a burning one, the shock pass), voice spacing,
// footsteps on motion events and visible breath (smoke read from the fire system's ring, sound
// names watched by their hook).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "sets/water.h"
#include "skeletal/modelmanager.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "weapons/firesystem.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestNPC;

// The flags of every lit triangle run the character's passes draw.
class CFlagRoute : public CModelDrawRoute {
public:
    void selectTexture(STextureRef*) override {}
    void drawLitTriangles(const SPackedTriangle*, int32_t, int32_t flags) override {
        flags_.push_back(flags);
    }
    void drawColouredFace(const int32_t*, int, int, int) override {}
    std::vector<int32_t> flags_;
};

std::vector<std::string> sSounds;
SfxHandle hookPlayAt(const void*, const char* sound, const CVector&) {
    sSounds.push_back(sound);
    return 0;
}
std::vector<float> sPuffTimes;
float sClock = 0.0f;
// Notes the breath puffs the fire system's smoke ring took since the ring position from.
void notePuffs(int32_t from) {
    for (int32_t i = from; i != gFire.smokeNext; i = (i + 1) % FIRE_SMOKE_COUNT) {
        const CSmokeParticle& puff = gFire.smoke[i];
        if (puff.size == 0.5f && puff.opacity == 32768 && puff.velocity.length() > 0.0f)
            sPuffTimes.push_back(sClock);
    }
}

// A character that records its footsteps.
class CWalker : public CTestNPC {
public:
    int footstepAt(const CVector& localPoint, float volume) override {
        points.push_back(localPoint);
        volumes.push_back(volume);
        return 0;
    }
    std::vector<CVector> points;
    std::vector<float> volumes;
};

class CharacterDraw : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        sSounds.clear();
        sPuffTimes.clear();
        setSoundPlayAtTestHook(hookPlayAt);
        gFire.reset();
        setCharacterDrawRoute(&mRoute);
    }
    void TearDown() override {
        setCharacterDrawRoute(nullptr);
        setSoundPlayAtTestHook(nullptr);
        gWater.height = 0.0f;
        gSit->deleteAllActors();
        gSit->init();
        freeAllSkeletons();
    }
    // The test model with its rig's second bone named as given, bound to the character.
    static void bind(CTestNPC& npc, const char* bone) {
        chartest::writeModel(bone);
        copyString(npc.name, sizeof npc.name, "npc1");
        npc.modelInstance.setModelName("npc.dfm");
        npc.modelInstance.preCache();
        npc.modelInstance.computeBoneMatrices();
        npc.updateBoundingBox();
    }
    CFlagRoute mRoute;
};

TEST_F(CharacterDraw, ABurntBodyIsDrawnOnlyByTheBurnPass) {
    CTestNPC npc;
    bind(npc, "a");
    npc.drawCharacter();
    EXPECT_EQ(mRoute.flags_, (std::vector<int32_t>{-1, -1})) << "the model, one run per part";

    mRoute.flags_.clear();
    npc.fireCount = 1;
    npc.fires[0].bone = 1;
    npc.fires[0].part = 1;
    npc.fires[0].size = 1.0f;
    npc.drawCharacter();
    EXPECT_EQ(mRoute.flags_, (std::vector<int32_t>{-1, -1, 355, 355})) << "the glow over it";
    EXPECT_EQ(npc.burnt, 0);

    mRoute.flags_.clear();
    npc.burnt = 1;
    npc.drawCharacter();
    EXPECT_EQ(mRoute.flags_, (std::vector<int32_t>{201, 201}));

    mRoute.flags_.clear();
    npc.ethereal = 1;
    npc.drawCharacter();
    EXPECT_TRUE(mRoute.flags_.empty()) << "an ethereal burnt body draws nothing";

    mRoute.flags_.clear();
    npc.ethereal = 0;
    npc.burnt = 0;
    npc.fireCount = 0;
    npc.shockTimer = 1.0f;
    npc.drawCharacter();
    EXPECT_EQ(mRoute.flags_, (std::vector<int32_t>{-1, -1, 615, 615}));
    EXPECT_EQ(gRaster.additiveFlag, 0) << "additive drawing ends with the pass";
}

TEST_F(CharacterDraw, VoiceLinesAreSpacedByATenthOfASecond) {
    CTestNPC npc;
    copyString(npc.name, sizeof npc.name, "npc1");
    npc.say("hello.wav");
    npc.say("again.wav");
    EXPECT_EQ(sSounds, (std::vector<std::string>{"hello.wav"}));
    npc.voiceTimer = 0.0f;
    npc.say("later.wav");
    EXPECT_EQ(sSounds.size(), 2u);
    EXPECT_FLOAT_EQ(npc.voiceTimer, 0.1f);
}

TEST_F(CharacterDraw, FootstepsOnTheGroundByEventCode) {
    CWalker walker;
    bind(walker, "Bip01 L Foot");
    walker.onGround = 1;
    walker.playFootEvent(31);
    ASSERT_EQ(walker.volumes.size(), 1u);
    EXPECT_FLOAT_EQ(walker.volumes[0], 1.7f);
    const CVector foot = walker.modelInstance.boneTransforms[1].getTranslation();
    EXPECT_FLOAT_EQ(walker.points[0].y, foot.y);
    walker.playFootEvent(1);
    EXPECT_FLOAT_EQ(walker.volumes[1], 1.0f);
    walker.playFootEvent(37); // no right foot in this skeleton
    walker.playFootEvent(5);
    EXPECT_EQ(walker.volumes.size(), 2u);
    walker.onGround = 0;
    walker.playFootEvent(31);
    EXPECT_EQ(walker.volumes.size(), 2u) << "nothing in the air";
}

TEST_F(CharacterDraw, BreathPuffsInColdSetsAndHoldsItsPhaseUnderWater) {
    CTestNPC npc;
    bind(npc, "Bip01 head");
    ASSERT_NE(npc.modelInstance.getMotionList(), nullptr);
    npc.drawn = 1;
    const auto breathe = [&](float seconds) {
        for (int i = 0; i < int(seconds / 0.05f + 0.5f); ++i) {
            sClock += 0.05f;
            const int32_t from = gFire.smokeNext;
            npc.updateBreath(0.05f);
            notePuffs(from);
        }
    };
    gSet.currentFog.temperature = 40.0f;
    breathe(3.0f);
    EXPECT_TRUE(sPuffTimes.empty());

    gSet.currentFog.temperature = 20.0f;
    sClock = 0.0f;
    breathe(4.5f);
    // Out at once, in from 0.05 s to 1.55 s, out again to 3.05 s, in after.
    ASSERT_FALSE(sPuffTimes.empty());
    int outside = 0, second = 0;
    for (float t : sPuffTimes) {
        if (t > 0.1f && t < 1.5f) ++outside;
        if (t > 3.1f) ++outside;
        if (t > 1.5f && t < 3.1f) ++second;
    }
    EXPECT_EQ(outside, 0);
    EXPECT_GE(second, 7);
    EXPECT_LE(second, 8);

    const int32_t phase = npc.breathPhase;
    gWater.height = 1000.0f;
    breathe(3.0f);
    EXPECT_EQ(npc.breathPhase, phase) << "under water the phase holds";
}

} // namespace
