// characterdrawgolden_test.cpp - golden images of a character's overlays: a body glowing where
// its fires burn (half of it burning) and the electric shock drawn over it with a test bolt.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <string>

#include "actors/simrandom.h"
#include "foundation/crandom.h"
#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "game/game.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/charactertest.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/support/golden.h"

namespace {

using chartest::CTestNPC;

// "Body", a quad x -1..1, y 0..1 on the root bone, and "Head", a quad x -0.6..0.6, y 1..2 on bone
// a (whose origin is 1 above the root), both in stone.
void fillFigure(CDeformableModel& m) {
    m.allocMemory(1, 1, 1, 2);
    m.setSkeletonName("rig.skl");
    m.allocLOD(0, 8, 4, 0);
    const float xy[8][2] = {{-1, 0},    {-1, 1}, {1, 1},    {1, 0},
                            {-0.6f, 0}, {-0.6f, 1}, {0.6f, 1}, {0.6f, 0}};
    for (int i = 0; i < 8; ++i)
        dfmtest::setVert(m.vertexList[0][i], i < 4 ? 0 : 1, CVector(xy[i][0], xy[i][1], 0));
    for (int q = 0; q < 2; ++q) drawtest::setQuadUV(&m.triList[0][2 * q], 4 * q);
    for (int p = 0; p < 2; ++p) {
        m.partList[p] = CDeformableModel::SPart();
        copyString(m.partList[p].name, PART_NAME_SIZE, p == 0 ? "Body" : "Head");
        m.partList[p].triCount[0] = 2;
    }
    copyString(m.textureSets[0][0].name, TEXTURE_NAME_SIZE, "stone.raw");
    m.boneOrigins[0] = CVector(0, 0, 0);
    m.boneOrigins[1] = CVector(0, 1, 0);
    m.boneOrigins[2] = CVector(0, 1, 0);
}

class CharacterDrawGolden : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        // The shock pass picks its bolt texture at random: the generators as a fresh process has
        // them.
        grimSrand(1);
        setSimRandomSeed(0);
        CDrawingTest::SetUp();
        freeAllSkeletons();
        kfmtest::writeTexture("stone", 4, 200, 190, 170);
        kfmtest::writeTexture("char2", 2, 255, 120, 20);
        kfmtest::writeTexture("headlite", 8, 255, 255, 200);
        for (int i = 1; i <= 6; ++i)
            kfmtest::writeTexture("bolt" + std::to_string(i), 1 + i, 90, 120, 255);
        testhome::writeFile("data/rig.skl", dfmtest::rigText());
        CDeformableModel m;
        fillFigure(m);
        testhome::writeFile("models/figure.dfm", dfmtest::modelText(m));
        chartest::npcType();
        copyString(mNpc.name, sizeof mNpc.name, "npc1");
        mNpc.modelInstance.setModelName("figure.dfm");
        mNpc.modelInstance.preCache();
        mNpc.modelInstance.computeBoneMatrices();
        gRenderer->setCameraPosition(CVector(0, 1, -5));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        gSet.lightingOverride = 1;
        clearFrameBuffer();
        clearZRows();
    }
    void TearDown() override {
        gSet.lightingOverride = 0;
        freeAllSkeletons();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    CTestNPC mNpc;
};

TEST_F(CharacterDrawGolden, HalfBurntBodyGlowsWhereItsFiresBurn) {
    mNpc.fireCount = 1;
    mNpc.fires[0].bone = 0; // the body's bone: the body glows, the head does not
    mNpc.fires[0].part = 0;
    mNpc.fires[0].size = 1.5f;
    mNpc.drawCharacter();
    pagePresent();
    golden::expectImage("skeletal/character_glow", 160, 160, shownRect(240, 160, 399, 319));
    EXPECT_GT(countShownNot(0, 240, 160, 399, 319), 2000);
}

TEST_F(CharacterDrawGolden, ShockPassDrawsTheBoltOverTheBody) {
    mNpc.shockTimer = 1.0f;
    mNpc.drawCharacter();
    pagePresent();
    golden::expectImage("skeletal/character_shock", 160, 160, shownRect(240, 160, 399, 319));
}

TEST_F(CharacterDrawGolden, DebugViewShowsProbesCylinderAndFloorDisc) {
    for (int row = 0; row < CHARACTER_PROBE_ROWS; ++row) {
        const float y = 0.3f * float(row);
        mNpc.sweepProbes[row][0] = CVector(-1.5f, y, 0.5f);
        mNpc.sweepProbes[row][1] = CVector(-1.5f, y + 0.25f, 0.5f);
        mNpc.sweepProbes[row][2] = CVector(-1.0f, y, 0.5f);
    }
    mNpc.collisionRadius = 0.5f;
    mNpc.stepHeight = 0.0f;
    mNpc.bodyHeight = 1.5f;
    mNpc.floorRadius = 1.0f;
    mNpc.modelInstance.setModelName(""); // the debug view alone
    gGame->debugDisplay = 1;
    mNpc.drawCharacter();
    gGame->debugDisplay = 0;
    pagePresent();
    golden::expectImage("skeletal/character_probes", 160, 160, shownRect(240, 160, 399, 319));
    EXPECT_GT(countShownNot(0, 240, 160, 399, 319), 500);
}

} // namespace
