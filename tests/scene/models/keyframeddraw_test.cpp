// keyframeddraw_test.cpp - drawing keyframed models through the set and the renderer: the frame
// an instance draws, part switches, texture runs, a texture index outside the list, the culling
// switches, and golden images of a two-part textured model at 32 bits per pixel.
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/models/keyframedinstance.h"
#include "scene/models/keyframedmanager.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/rasterstate.h"

namespace {

using kfmtest::SModel;
using screentest::CMappedScreen;

constexpr int WIDTH = 96;
constexpr int HEIGHT = 72;
constexpr int32_t UV = 65536 * 256; // the whole texture (256.0 spans it)

// Two parts side by side in the plane z = 0, facing a camera on -z: part 0 a quad of "stone"
// over x -2..0, part 1 a quad of two triangles over x 0.5..2.5 with "moss" on the first and
// "stone" on the second. y runs 0..2.
SModel twoParts() {
    SModel m;
    m.vertices = 8;
    m.positions = {{-512, 0, 0}, {-512, 512, 0}, {0, 512, 0},   {0, 0, 0},
                   {128, 0, 0},  {128, 512, 0},  {640, 512, 0}, {640, 0, 0}};
    m.polys = {kfmtest::poly(0, {0, 1, 2, 3}, UV), kfmtest::poly(1, {4, 5, 6}, UV),
               kfmtest::poly(0, {4, 6, 7}, UV)};
    // The second triangle's corners 6 and 7 take the quad's texture corners (1, 1) and (0, 1).
    m.polys[2].corner[1][1] = UV, m.polys[2].corner[1][2] = UV;
    m.polys[2].corner[2][1] = 0, m.polys[2].corner[2][2] = UV;
    m.textures = {"stone.raw", "moss.raw"};
    m.parts = {{4, 1}, {4, 2}};
    return m;
}

class KfmDraw : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        freeAllKeyFramedModels();
        rastertest::resetRasterState();
        mScreen = std::make_unique<CMappedScreen>(WIDTH, HEIGHT, 32);
        screentest::resetRenderer();
        allocTextureCache();
        kfmtest::writeTexture("stone", 4, 200, 190, 170);
        kfmtest::writeTexture("moss", 8, 60, 200, 80);
        gRenderer->setCameraPosition(CVector(0.25f, 1.0f, -3.0f));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        // The pictures show the models' own texture colours: every vertex at full light.
        gSet.lightingOverride = 1;
    }
    void TearDown() override {
        gSet.lightingOverride = 0;
        freeAllKeyFramedModels();
        freeTextureCache();
        mScreen.reset();
    }
    void clear() {
        std::fill(mScreen->pixels().begin(), mScreen->pixels().end(), 0);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) gScreen.zRowTable[y][x] = 0;
    }
    // The instance of the model, written as text under name.
    void bind(CKeyFramedModelInstance& instance, const SModel& m, const char* name) {
        testhome::writeFile(std::string("models/") + name, kfmtest::text(m, 8));
        instance.setModelName(name);
        instance.preCache();
    }
    uint32_t at(int x, int y) const { return mScreen->pixel(x, y) & 0xFFFFFF; }
    // Pixels of the left (part 0) and right (part 1) halves that are not black.
    int lit(int x0, int x1) const {
        int n = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) != 0;
        return n;
    }
    std::unique_ptr<CMappedScreen> mScreen;
};

} // namespace

TEST_F(KfmDraw, TwoPartModelWholeAndWithoutItsSecondPart) {
    CKeyFramedModelInstance instance;
    bind(instance, twoParts(), "two.kfm");
    clear();
    instance.draw(0.0f, -1);
    EXPECT_GT(lit(0, WIDTH / 2), 300);
    EXPECT_GT(lit(WIDTH / 2, WIDTH), 300);
    golden::expectImage("scene/keyframed_two_parts_32", WIDTH, HEIGHT, mScreen->rgb());
    // Both textures show in part 1: its triangles are runs of their own.
    int moss = 0, stone = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = WIDTH / 2; x < WIDTH; ++x) {
            const int r = int(at(x, y) >> 16), g = int(at(x, y) >> 8 & 255);
            moss += g > r + 40;
            stone += r > g && r > 0;
        }
    EXPECT_GT(moss, 100);
    EXPECT_GT(stone, 100);

    instance.partVisible[1] = 0;
    clear();
    instance.draw(0.0f, -1);
    EXPECT_GT(lit(0, WIDTH / 2), 300);
    EXPECT_EQ(lit(WIDTH / 2 + 8, WIDTH), 0);
    golden::expectImage("scene/keyframed_part1_hidden_32", WIDTH, HEIGHT, mScreen->rgb());
    // The renderer's switches afterwards: screen culling off, clipping on.
    EXPECT_EQ(gRenderer->clipping, 1);
    EXPECT_EQ(gRenderer->faceCulling, 1);
}

TEST_F(KfmDraw, TextureIndexOutsideTheListDrawsTextureZero) {
    SModel m = twoParts();
    CKeyFramedModelInstance reference, damaged;
    bind(reference, m, "ref.kfm");
    m.polys[1].texture = 7;
    m.polys[2].texture = -3;
    bind(damaged, m, "bad.kfm");
    m.polys[1].texture = 0;
    CKeyFramedModelInstance stone;
    bind(stone, m, "stone.kfm");
    clear();
    damaged.draw(0.0f, -1);
    const std::vector<uint32_t> drawn = mScreen->rgb();
    clear();
    stone.draw(0.0f, -1);
    EXPECT_EQ(mScreen->rgb(), drawn);
    clear();
    reference.draw(0.0f, -1);
    EXPECT_NE(mScreen->rgb(), drawn);
}

TEST_F(KfmDraw, InstanceDrawsTheWholeFrameClamped) {
    // Four frames, frame f moved up by f.
    SModel m = twoParts();
    m.frames = 4;
    const auto first = m.positions;
    for (int32_t f = 1; f < 4; ++f)
        for (auto p : first) m.positions.push_back({p[0], p[1] + 256 * f, p[2]});
    CKeyFramedModelInstance instance;
    bind(instance, m, "frames.kfm");
    const CKeyFramedModel& model = *instance.getModelPtr();
    // The pool slot of vertex 5 after drawing at frame, against that frame's projection.
    auto drawnAs = [&](float frame, int32_t expected) {
        instance.draw(frame, -1);
        SVertex48 want;
        projectPoint(&want, model.getFrameVertices(expected) + 5 * 3);
        EXPECT_EQ(gVertexPool[5].y, want.y) << frame;
        EXPECT_EQ(gVertexPool[5].z, want.z) << frame;
    };
    drawnAs(2.9f, 2);
    drawnAs(0.99f, 0);
    drawnAs(3.0f, 3);
    drawnAs(11.5f, 3);
    drawnAs(-2.5f, 0);
    drawnAs(1e30f, 3);
    EXPECT_NE(gVertexPool[5].y, [&] {
        SVertex48 v;
        projectPoint(&v, model.getFrameVertices(2) + 5 * 3);
        return v.y;
    }());
}

TEST_F(KfmDraw, BackFacesDrawOnlyWithCullingDisabled) {
    // The model turned round: its polygons face away from the camera.
    SModel m = twoParts();
    for (auto& p : m.polys) std::swap(p.corner[1], p.corner[2]);
    CKeyFramedModelInstance away, both;
    bind(away, m, "away.kfm");
    m.backface = 1;
    bind(both, m, "both.kfm");
    clear();
    away.draw(0.0f, -1);
    EXPECT_EQ(lit(0, WIDTH), 0);
    clear();
    both.draw(0.0f, -1);
    EXPECT_GT(lit(0, WIDTH), 600);
    EXPECT_EQ(gRenderer->clipping, 1);
}

TEST_F(KfmDraw, ModelsWithoutPolygonsDrawNothing) {
    CKeyFramedModelInstance instance;
    bind(instance, SModel{}, "empty.kfm");
    clear();
    gRenderer->setClipping(0);
    instance.draw(0.0f, -1);
    EXPECT_EQ(lit(0, WIDTH), 0);
    EXPECT_EQ(gRenderer->clipping, 0);
}

TEST_F(KfmDraw, OverrideOneLightsEveryVertexFully) {
    for (int i = 0; i < 3; ++i) gVertexPool[i].shade = gVertexPool[i].fog = 7;
    gSet.lightVerticies(2, 0, nullptr, nullptr, 4, nullptr);
    EXPECT_EQ(gVertexPool[1].shade, 0xFFFF);
    EXPECT_EQ(gVertexPool[1].lightGreen, 0xFFFF);
    EXPECT_EQ(gVertexPool[1].lightBlue, 0xFFFF);
    EXPECT_EQ(gVertexPool[1].fog, 0);
    EXPECT_EQ(gVertexPool[2].shade, 7);
    // Nothing is lit while a shadow is drawn.
    gRenderer->setShadowMode(1);
    gVertexPool[0].shade = 7;
    gSet.lightVerticies(1, 0, nullptr, nullptr, 4, nullptr);
    EXPECT_EQ(gVertexPool[0].shade, 7);
    gRenderer->setShadowMode(0);
    gSet.lightVerticies(GLOBAL_VERTEX_COUNT, 0, nullptr, nullptr, 4, nullptr);
    EXPECT_EXIT(gSet.lightVerticies(GLOBAL_VERTEX_COUNT + 1, 0, nullptr, nullptr, 4, nullptr),
                testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CMorvexSet::lightVerticies - tried to light 20001 "
                                   "vertices, but GLOBAL_VERTEX_COUNT = 20000\n"));
    std::vector<int32_t> points(size_t(GLOBAL_VERTEX_COUNT + 1) * 3, 0);
    EXPECT_EXIT(gSet.rotateVerticies(GLOBAL_VERTEX_COUNT + 1, points.data()),
                testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CMorvexSet::rotateVerticies - tried to rotate 20001 "
                                   "vertices, but GLOBAL_VERTEX_COUNT = 20000\n"));
}
