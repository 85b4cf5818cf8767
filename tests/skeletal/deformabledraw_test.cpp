// deformabledraw_test.cpp - drawing deformable models: the LOD choice by projected size, the
// triangle drawing against a recording route (caps, texture sets, texture runs, normal-coloured
// shadow LODs), the flat light, the fatal stop before skinning, and golden images of a two-part
// model with its wound closed and of its skeleton.
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

// Records what renderPolygons asks of its route, one line each.
class CRecordingRoute : public CModelDrawRoute {
public:
    explicit CRecordingRoute(const CDeformableModel& model) : mModel(model) {}
    void selectTexture(STextureRef* texture) override {
        calls.push_back(std::string("texture ") + texture->name);
    }
    void drawLitTriangles(const SPackedTriangle* triangles, int32_t count, int32_t flags) override {
        calls.push_back("draw " + std::to_string(triangles - mModel.triList[mLod]) + " x" +
                        std::to_string(count) + " flags " + std::to_string(flags));
    }
    void drawColouredFace(const int32_t* face, int red, int green, int blue) override {
        calls.push_back("face " + std::to_string(face[FACE_CORNERS]) + " colour " +
                        std::to_string(red) + "," + std::to_string(green) + "," +
                        std::to_string(blue));
    }
    void onLod(int32_t lod) { mLod = lod; }
    std::vector<std::string> calls;

private:
    const CDeformableModel& mModel;
    int32_t mLod = 0;
};

using Calls = std::vector<std::string>;

// renderPolygons of the model on a recording route.
Calls record(const CDeformableModel& model, int32_t lod, std::vector<int32_t> visible,
             std::vector<int32_t> sets, int32_t flags = -1, int32_t keep = 0) {
    visible.resize(INSTANCE_PARTS, 1);
    sets.resize(INSTANCE_PARTS, 0);
    CRecordingRoute route(model);
    route.onLod(lod);
    model.renderPolygons(lod, visible.data(), sets.data(), flags, keep, route);
    return route.calls;
}

// The golden model on the rig, every vertex on the root: "Body" a quad x -1..1, y 0..1 in stone
// with two cap triangles (stone, set back to z 0.3) over the place of "Head", a quad x -0.6..0.6,
// y 1..2 in moss.
void fillDrawModel(CDeformableModel& m) {
    m.allocMemory(1, 1, 2, 2);
    m.setSkeletonName("rig.skl");
    m.allocLOD(0, 12, 4, 2);
    const float xy[12][3] = {{-1, 0, 0},          {-1, 1, 0},         {1, 1, 0},
                             {1, 0, 0},           {-0.6f, 1, 0},      {-0.6f, 2, 0},
                             {0.6f, 2, 0},        {0.6f, 1, 0},       {-0.6f, 1, 0.3f},
                             {-0.6f, 1.8f, 0.3f}, {0.6f, 1.8f, 0.3f}, {0.6f, 1, 0.3f}};
    for (int i = 0; i < 12; ++i)
        dfmtest::setVert(m.vertexList[0][i], 0, CVector(xy[i][0], xy[i][1], xy[i][2]));
    for (int q = 0; q < 3; ++q) {
        const int b = 4 * q;
        const int tri = q == 2 ? 4 : 2 * q;
        drawtest::setQuadUV(&m.triList[0][tri], b);
        m.triTexture[0][tri] = m.triTexture[0][tri + 1] = q == 1 ? 1 : 0;
    }
    m.capTriPart[0][0] = m.capTriPart[0][1] = 1;
    m.lodSwitch[0] = {0, 0};
    for (int p = 0; p < 2; ++p) {
        m.partList[p] = CDeformableModel::SPart();
        copyString(m.partList[p].name, PART_NAME_SIZE, p == 0 ? "Body" : "Head");
        m.partList[p].triCount[0] = 2;
    }
    m.partList[0].capTriCount[0] = 2;
    copyString(m.textureSets[0][0].name, TEXTURE_NAME_SIZE, "stone.raw");
    copyString(m.textureSets[0][1].name, TEXTURE_NAME_SIZE, "moss.raw");
    m.boneOrigins[0] = CVector(0, 0, 0);
    m.boneOrigins[1] = CVector(0, 1, 0);
    m.boneOrigins[2] = CVector(0, 1, 0);
}

} // namespace

TEST(DeformableDraw, RenderPolygonsTakesTheRouteTheFlagsAndTexturesAsk) {
    CDeformableModel m;
    dfmtest::fillModel(m);
    // Both parts visible: a run per part, its texture selected first; Body's cap stays away.
    EXPECT_EQ(record(m, 0, {1, 1}, {}), (Calls{"texture skin.raw", "draw 0 x1 flags -1",
                                               "texture face", "draw 1 x1 flags -1"}));
    // Head hidden: Body's cap closes the wound, in its own call with its texture.
    EXPECT_EQ(record(m, 0, {1, 0}, {}), (Calls{"texture skin.raw", "draw 0 x1 flags -1",
                                               "texture skin.raw", "draw 2 x1 flags -1"}));
    // Body hidden: its cap is not drawn though Head shows.
    EXPECT_EQ(record(m, 0, {0, 1}, {}), (Calls{"texture face", "draw 1 x1 flags -1"}));
    // Texture set 1 for Body: the second set's textures.
    EXPECT_EQ(record(m, 0, {1, 0}, {1}), (Calls{"texture skin2.raw", "draw 0 x1 flags -1",
                                                "texture skin2.raw", "draw 2 x1 flags -1"}));
    // keepTexture and the shadow pass select nothing; a shadow-only LOD in the shadow pass
    // loses bit 0 of the flags.
    EXPECT_EQ(record(m, 0, {1, 1}, {}, 7, 1), (Calls{"draw 0 x1 flags 7", "draw 1 x1 flags 7"}));
    gRenderer->setShadowMode(1);
    EXPECT_EQ(record(m, 1, {1, 1}, {}, 7), (Calls{"draw 0 x1 flags 6"}));
    gRenderer->setShadowMode(0);
    EXPECT_EQ(gRenderer->clipping, 1);

    // Three triangles of textures 0, 0, 1 in one part: two runs, two selections.
    CDeformableModel runs;
    runs.allocMemory(1, 1, 2, 1);
    runs.allocLOD(0, 3, 3, 0);
    for (int i = 0; i < 3; ++i) {
        dfmtest::setVert(runs.vertexList[0][i], 0, CVector(float(i), 0, 0));
        dfmtest::setTri(runs.triList[0][i], 0, 1, 2);
    }
    runs.triTexture[0][2] = 1;
    runs.partList[0] = CDeformableModel::SPart();
    runs.partList[0].triCount[0] = 3;
    copyString(runs.textureSets[0][0].name, TEXTURE_NAME_SIZE, "t0");
    copyString(runs.textureSets[0][1].name, TEXTURE_NAME_SIZE, "t1");
    EXPECT_EQ(record(runs, 0, {1}, {}),
              (Calls{"texture t0", "draw 0 x2 flags -1", "texture t1", "draw 2 x1 flags -1"}));
}

TEST(DeformableDraw, AShadowLodDrawnNormallyShowsItsNormalsAsColours) {
    CDeformableModel m;
    dfmtest::fillModel(m); // LOD 1 is shadow-only: Body's triangle 0, 1, 2
    gView.matrix = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x10000};
    const int32_t corners[3][3] = {{0, 0, 100}, {0x10000, 0, 100}, {0x10000, 0x10000, 100}};
    for (int k = 0; k < 3; ++k) {
        gVertexPool[k].x = corners[k][0];
        gVertexPool[k].y = corners[k][1];
        gVertexPool[k].z = corners[k][2];
    }
    // (1, 0, 0) then (0, 1, 0): the normal (0, 0, 1) gives 127, 127, 254.
    EXPECT_EQ(record(m, 1, {1, 1}, {}, 7), (Calls{"face 0 colour 127,127,254"}));
    // The reverse winding, and a triangle without area.
    std::swap(gVertexPool[1], gVertexPool[2]);
    EXPECT_EQ(record(m, 1, {1, 1}, {}), (Calls{"face 0 colour 127,127,0"}));
    gVertexPool[1] = gVertexPool[0];
    EXPECT_EQ(record(m, 1, {1, 1}, {}), (Calls{"face 0 colour 127,127,127"}));
}

TEST(DeformableDraw, ChooseLodByProjectedSize) {
    screentest::CMappedScreen screen(160, 120, 32);
    screentest::resetRenderer();
    gRenderer->setCameraPosition(CVector(0, 0, -10));
    gRenderer->setCameraAngles(CVector(0, 0, 0));
    gRenderer->translate(CVector(0, 0, 0));
    CDeformableModel m;
    m.allocMemory(3, 1, 0, 0);
    m.lodSwitch[0] = {0, 0};
    m.lodSwitch[1] = {100, 0};
    m.lodSwitch[2] = {50, 0};
    // A box of height h at the origin projects to h times the unit's height.
    const auto box = [](float h) {
        CBoundingBox3D b;
        b.minimum = CVector(-0.5f, -h / 2, -0.5f);
        b.maximum = CVector(0.5f, h / 2, 0.5f);
        return b;
    };
    const float unit = box(1).getScreenHeight();
    ASSERT_GT(unit, 1.0f);
    const auto sized = [&](float pixels) { return box((pixels + 0.5f) / unit); };
    const struct {
        float size;
        int32_t lod;
    } cases[] = {{40, 2}, {70, 1}, {120, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(int(sized(c.size).getScreenHeight()), int(c.size));
        EXPECT_EQ(m.chooseLOD(sized(c.size)), c.lod) << c.size;
        gRenderer->setShadowMode(1);
        EXPECT_EQ(m.chooseLOD(sized(c.size)), 2);
        gRenderer->setShadowMode(0);
    }
    // A shadow-only LOD is never chosen by size.
    m.lodSwitch[2].shadowOnlyFlag = 1;
    EXPECT_EQ(m.chooseLOD(sized(40)), 1);
}

class DeformableDrawInstance : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        CDrawingTest::SetUp();
        freeAllSkeletons();
        kfmtest::writeTexture("stone", 4, 200, 190, 170);
        kfmtest::writeTexture("moss", 8, 60, 200, 80);
        testhome::writeFile("data/rig.skl", dfmtest::rigText());
        CDeformableModel m;
        fillDrawModel(m);
        testhome::writeFile("models/draw.dfm", dfmtest::modelText(m));
        mInstance.setModelName("draw.dfm");
        mInstance.preCache();
        gRenderer->setCameraPosition(CVector(0, 1, -7));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        // The pictures show the models in their own colours: every vertex at full light.
        gSet.lightingOverride = 1;
    }
    void TearDown() override {
        gSet.lightingOverride = 0;
        freeAllSkeletons();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    void clear() {
        clearFrameBuffer();
        clearZRows();
    }
    CDeformableModelInstance mInstance;
};

TEST_F(DeformableDrawInstance, TheFlatLightFollowsTheFlagsAndPointsMustExist) {
    gSet.fixedColour[0] = 1, gSet.fixedColour[1] = 2, gSet.fixedColour[2] = 3;
    mInstance.partVisible[0] = mInstance.partVisible[1] = 0; // nothing reaches the screen
    const struct {
        int32_t flags;
        int32_t shade;
    } cases[] = {{201, 1}, {355, 77}, {-1, 1}};
    for (const auto& c : cases) {
        for (int i = 0; i < 12; ++i) gVertexPool[i].shade = 77;
        mInstance.draw(0, c.flags, 0, 0);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(gVertexPool[i].shade, c.shade) << c.flags;
        if (c.shade == 1) {
            EXPECT_EQ(gVertexPool[11].lightBlue, 3);
        }
    }
    gSet.fixedColour[0] = gSet.fixedColour[1] = gSet.fixedColour[2] = 0;
    EXPECT_EQ(mInstance.pointsLOD, 0);

    const testhome::SChildRun run = testhome::runForked([&] {
        mInstance.computeBoneMatrices();
        mInstance.renderPolygons(-1, 0);
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(
        run.err,
        testing::HasSubstr("CDeformableModelInstance::renderPolygons called but LOD is not set!"));
}

TEST_F(DeformableDrawInstance, TwoPartsWholeThenWithTheWoundClosedGolden) {
    clear();
    mInstance.draw(-1, -1, 1, 0);
    pagePresent();
    golden::expectImage("skeletal/deformable_whole", 160, 160, shownRect(240, 160, 399, 319));
    const int whole = countShownNot(0, 0, 0, 639, 479);
    EXPECT_GT(whole, 2000);

    mInstance.partVisible[1] = 0;
    clear();
    mInstance.draw(-1, -1, 1, 0);
    pagePresent();
    golden::expectImage("skeletal/deformable_capped", 160, 160, shownRect(240, 160, 399, 319));
    // The caps cover less than the head did, and only in stone.
    const int capped = countShownNot(0, 0, 0, 639, 479);
    EXPECT_GT(capped, whole / 2);
    EXPECT_LT(capped, whole);
}

TEST_F(DeformableDrawInstance, TheSkeletonWithCrossesAndNamesGolden) {
    clear();
    mInstance.drawSkeleton(250, 3);
    mInstance.drawBoneNames();
    pagePresent();
    golden::expectImage("skeletal/deformable_skeleton", 160, 160, shownRect(240, 160, 399, 319));
    EXPECT_GT(countShownNot(0, 0, 0, 639, 479), 100);
}

TEST(DeformableDrawUVs, CylindricalMappingAroundTheYAxis) {
    testhome::startWithEmptyProgramFolder();
    freeAllSkeletons();
    testhome::writeFile("data/rig.skl", dfmtest::rigText());
    testhome::writeFile("models/hero.dfm", dfmtest::testModelText());
    CDeformableModelInstance d;
    d.setModelName("hero.dfm");
    d.preCache();
    d.computeBoneMatrices();
    const struct {
        std::function<void()> call;
        const char* text;
    } stops[] = {
        {[&] { d.computeCylindricalUVs(0, 0); },
         "CDeformableModelInstance::computeCylindricalUVs - points not generated"},
        {[&] { d.outlinePolygons(); },
         "CDeformableModelInstance::outlinePolygons called but LOD is not set!"},
    };
    for (const auto& stop : stops) {
        const testhome::SChildRun run = testhome::runForked([&] {
            stop.call();
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, testing::HasSubstr(stop.text));
    }
    d.deformVerticies(0);
    d.computeCylindricalUVs(100, -7);
    int32_t lowest = d.pointList[0][1], highest = lowest;
    for (int i = 0; i < 6; ++i) {
        lowest = std::min(lowest, d.pointList[i][1]);
        highest = std::max(highest, d.pointList[i][1]);
    }
    ASSERT_GT(highest, lowest);
    int checked = 0;
    for (int i = 0; i < 6; ++i) {
        const int32_t* p = d.pointList[i];
        const SVertex48& v = gVertexPool[i];
        // On the axis or straight ahead (+z): no turn; to the right (+x): a quarter turn.
        if (p[0] == 0) {
            EXPECT_EQ(v.u, 100) << i;
        }
        if (p[0] > 0 && p[2] == 0) {
            EXPECT_EQ(v.u, 100 + (1 << 22)) << i;
        }
        if (p[1] == lowest) {
            EXPECT_EQ(v.v, -7) << i;
        }
        if (p[1] == highest) {
            EXPECT_EQ(v.v, -7 + (1 << 24)) << i;
        }
        checked += (p[0] > 0 && p[2] == 0) + (p[1] == highest);
    }
    EXPECT_GE(checked, 2);
    freeAllSkeletons();
}
