// keyframedmodel_test.cpp - keyframed models in memory: the manager (names without regard to
// case, the full table), allocation limits, vertex normals, the collision list with its segment,
// cylinder and floor tests, instances and the lists of files a model needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "raster/texturecache.h"
#include "scene/models/keyframedinstance.h"
#include "scene/models/keyframedmanager.h"
#include "scene/models/keyframedmodel.h"
#include "scene/world/raytrace.h"
#include "sets/cylinderquery.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/testhome.h"
#include "tests/support/written.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using kfmtest::SModel;

constexpr float PI = 3.14159265358979f;

class KfmModel : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        freeAllKeyFramedModels();
    }
    void TearDown() override { freeAllKeyFramedModels(); }
    // Writes the model as version-8 text and loads it into m.
    void load(CKeyFramedModel& m, const SModel& model, const char* name = "m.kfm") {
        testhome::writeFile(std::string("models/") + name, kfmtest::text(model, 8));
        m.load(name);
    }
};

// A quad in the plane y = 0 over 0..1 on x and z whose stored normal points down (a floor), and
// a wall in the plane x = 2 over 0..1 on y and z whose stored normal points along +x; `frames`
// frames, frame f moved by f along x.
SModel floorAndWall(int32_t frames) {
    SModel m;
    m.frames = frames;
    m.vertices = 8;
    for (int32_t f = 0; f < frames; ++f) {
        const int32_t x = 256 * f;
        for (auto p : std::vector<std::array<int32_t, 3>>{{0, 0, 0},
                                                          {0, 0, 256},
                                                          {256, 0, 256},
                                                          {256, 0, 0},
                                                          {512, 0, 0},
                                                          {512, 0, 256},
                                                          {512, 256, 256},
                                                          {512, 256, 0}})
            m.positions.push_back({p[0] + x, p[1], p[2]});
    }
    m.polys = {kfmtest::poly(0, {0, 1, 2, 3}), kfmtest::poly(0, {4, 5, 6, 7})};
    m.textures = {"stone.raw"};
    m.parts = {{8, 2}};
    m.collision = 1;
    return m;
}

} // namespace

TEST_F(KfmModel, ManagerFindsNamesWithoutRegardToCase) {
    testhome::writeFile("models/Crate.kfm", kfmtest::text(kfmtest::quadModel(), 8));
    CKeyFramedModel* first = getKeyFramedModel("crate.kfm");
    EXPECT_EQ(getKeyFramedModel("CRATE.KFM"), first);
    EXPECT_EQ(keyFramedModelCount(), 1);
    EXPECT_EQ(first->polyCount, 1);
    freeAllKeyFramedModels();
    EXPECT_EQ(keyFramedModelCount(), 0);
    EXPECT_EQ(first->polyCount, 0);
    EXPECT_EQ(first->positions, nullptr);
}

TEST_F(KfmModel, ManagerPreloadsTextures) {
    allocTextureCache();
    testhome::writeFile("art/stone.raw", std::string(1024, '\x05'));
    testhome::writeFile("models/crate.kfm", kfmtest::text(kfmtest::quadModel(), 8));
    getKeyFramedModel("crate.kfm");
    EXPECT_GE(gTextureCache->find(-1, "stone.raw"), 0);
    freeTextureCache();
}

TEST_F(KfmModel, TheTwoHundredFiftySeventhModelStops) {
    const std::string quad = kfmtest::text(kfmtest::quadModel(), 8);
    for (int i = 0; i <= KFM_MANAGER_SIZE; ++i)
        testhome::writeFile("models/m" + std::to_string(i) + ".kfm", quad);
    auto loadAll = [] {
        for (int i = 0; i <= KFM_MANAGER_SIZE; ++i)
            getKeyFramedModel(("m" + std::to_string(i) + ".kfm").c_str());
    };
    EXPECT_EXIT(loadAll(), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Can't load m256.kfm because keyFrame model manager is "
                                   "full.  (Size is 256)\n"));
    // 256 fit, and a name already loaded is found in a full table.
    for (int i = 0; i < KFM_MANAGER_SIZE; ++i)
        getKeyFramedModel(("m" + std::to_string(i) + ".kfm").c_str());
    EXPECT_EQ(keyFramedModelCount(), 256);
    EXPECT_NE(getKeyFramedModel("M17.KFM"), nullptr);
}

TEST_F(KfmModel, AllocateLimitsAndClears) {
    CKeyFramedModel m;
    m.allocate(5, 2, 300, 30, 3);
    EXPECT_EQ(m.vertexNormals, nullptr);
    EXPECT_EQ(m.positions[3 * 5 * 3 - 1], 0);
    EXPECT_EQ(m.polys[1].cornerCount, 0);
    m.allocate(5, 2, 1, 1, 1);
    ASSERT_NE(m.vertexNormals, nullptr);
    m.transparentPixelFlag = 1;
    std::snprintf(m.name, sizeof m.name, "kept");
    m.freeMemory();
    EXPECT_EQ(m.transparentPixelFlag, 0);
    EXPECT_EQ(m.vertexNormals, nullptr);
    EXPECT_STREQ(m.name, "kept");
    EXPECT_EXIT(m.allocate(1, 1, 301, 1, 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too many materials!\n"));
    EXPECT_EXIT(m.allocate(1, 1, 1, 31, 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too many parts!\n"));
    // A negative count cannot be allocated.
    EXPECT_EXIT(m.allocate(-1, 1, 1, 1, 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Out of memory in CKeyFramedModel::allocate.  "
                                   "frameCount=1, vertexCount=-1, polyCount=1\n"));
}

// The frame boxes over models of every vertex count around the vectorised step of eight points,
// against the box of a two-vertex model of the lowest and the highest coordinates: the same
// floats, whichever lanes held the extremes.
TEST_F(KfmModel, FrameBoxesHoldEveryVertex) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return int32_t(seed) / 16;
    };
    for (int32_t vertices : {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 100}) {
        SCOPED_TRACE(vertices);
        CKeyFramedModel m;
        m.allocate(vertices, 0, 0, 0, 3);
        for (int64_t i = 0; i < int64_t(vertices) * 9; ++i) m.positions[i] = next();
        m.computeBounds();
        for (int32_t f = 0; f < 3; ++f) {
            const int32_t* p = m.getFrameVertices(f);
            int32_t low[3] = {p[0], p[1], p[2]}, high[3] = {p[0], p[1], p[2]};
            for (int32_t v = 1; v < vertices; ++v)
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], p[3 * v + a]);
                    high[a] = std::max(high[a], p[3 * v + a]);
                }
            CKeyFramedModel two;
            two.allocate(2, 0, 0, 0, 1);
            for (int a = 0; a < 3; ++a) {
                two.positions[a] = low[a];
                two.positions[3 + a] = high[a];
            }
            two.computeBounds();
            const CBoundingBox3D& box = m.frameBounds[f];
            EXPECT_EQ(box.minimum.x, two.bounds.minimum.x) << "frame " << f;
            EXPECT_EQ(box.minimum.y, two.bounds.minimum.y) << "frame " << f;
            EXPECT_EQ(box.minimum.z, two.bounds.minimum.z) << "frame " << f;
            EXPECT_EQ(box.maximum.x, two.bounds.maximum.x) << "frame " << f;
            EXPECT_EQ(box.maximum.y, two.bounds.maximum.y) << "frame " << f;
            EXPECT_EQ(box.maximum.z, two.bounds.maximum.z) << "frame " << f;
        }
    }
}

TEST_F(KfmModel, SingleFrameModelsHaveVertexNormals) {
    // Two quads meeting at a right angle along the edge of vertices 1 and 2.
    SModel m;
    m.vertices = 6;
    m.positions = {{0, 0, 0},   {256, 0, 0},   {256, 256, 0},
                   {0, 256, 0}, {256, 0, 256}, {256, 256, 256}};
    m.polys = {kfmtest::poly(0, {0, 1, 2, 3}), kfmtest::poly(0, {1, 4, 5, 2})};
    m.textures = {"a.raw"};
    m.parts = {{6, 2}};
    testhome::writeFile("models/one.kfm", kfmtest::binary(m, 3));
    CKeyFramedModel model;
    model.load("one.kfm");
    ASSERT_NE(model.vertexNormals, nullptr);
    // The first quad's face normal (stored in its record) and the normals of its own corners.
    EXPECT_EQ(model.polys[0].normal[2], 65535);
    EXPECT_EQ(model.vertexNormals[0 * 3 + 2], 65535);
    EXPECT_EQ(model.vertexNormals[3 * 3 + 0], 0);
    // The shared corners: the two face normals summed and scaled to 65535, truncated.
    EXPECT_EQ(model.polys[1].normal[0], -65535);
    EXPECT_EQ(model.vertexNormals[1 * 3 + 0], -46340);
    EXPECT_EQ(model.vertexNormals[1 * 3 + 2], 46340);

    m.frames = 2;
    m.positions.insert(m.positions.end(), m.positions.begin(), m.positions.end());
    testhome::writeFile("models/two.kfm", kfmtest::binary(m, 3));
    model.load("two.kfm");
    EXPECT_EQ(model.vertexNormals, nullptr);
    EXPECT_EXIT(model.calcNormals(), testing::ExitedWithCode(1),
                testing::HasSubstr(
                    "Fatal: CKeyFramedModel::calcNormals() - vertexNormalList not allocated!\n"));
}

TEST_F(KfmModel, CollisionListHoldsEveryFanTriangleOfEveryFrame) {
    CKeyFramedModel m;
    SModel quad = kfmtest::quadModel(3);
    quad.collision = 1;
    load(m, quad);
    EXPECT_EQ(m.collisionTriangleCount, 2);
    // Frame 2's second triangle: corners 0, 2, 3 of the quad moved by 2 along x.
    const CMorvexTriangle& t = m.collisionTriangles[2 * 2 + 1];
    EXPECT_FLOAT_EQ(t.corner[0].x, 2.0f);
    EXPECT_FLOAT_EQ(t.corner[1].x, 3.0f);
    EXPECT_FLOAT_EQ(t.corner[1].y, 1.0f);
    EXPECT_FLOAT_EQ(t.corner[2].x, 2.0f);
    EXPECT_FLOAT_EQ(t.corner[2].y, 1.0f);

    SModel ten = kfmtest::gridModel(1, 5, 1, true);
    ten.polys.resize(2);
    for (int i = 2; i < 10; ++i) ten.polys.push_back(ten.polys[size_t(i % 2)]);
    ten.parts = {{ten.vertices, 10}};
    load(m, ten);
    EXPECT_EQ(m.collisionTriangles, nullptr);
    m.buildCollisionTriList();
    EXPECT_EQ(m.collisionTriangleCount, 10);
    // The last of the 50 is frame 4's last triangle.
    const CMorvexTriangle& last = m.collisionTriangles[49];
    EXPECT_FLOAT_EQ(last.corner[2].y, float(ten.positions[4 * 4 + 2][1]) / 256.0f);
}

TEST_F(KfmModel, SegmentTestRejectsByTheFrameBoxFirst) {
    CKeyFramedModel m;
    load(m, kfmtest::quadModel(2));
    const CVector start(0.25f, 0.5f, 1.0f), end(0.25f, 0.5f, -1.0f);
    CVector normal(9, 9, 9);
    // Down through frame 0's quad along the triangles' stored normal: halfway.
    EXPECT_FLOAT_EQ(m.intersectSegment(0, start, end, &normal), 0.5f);
    EXPECT_FLOAT_EQ(normal.z, 1.0f);
    // Against the stored normal, or through frame 1 (moved by 1 along x): no hit.
    EXPECT_EQ(m.intersectSegment(0, end, start, nullptr), 2.0f);
    EXPECT_EQ(m.intersectSegment(1, start, end, nullptr), 2.0f);
    EXPECT_FLOAT_EQ(m.intersectSegment(-4, start, end, nullptr), 0.5f);
    EXPECT_EQ(m.intersectSegment(99, start, end, nullptr), 2.0f);
    // A box that the segment misses rejects it although its triangles would answer.
    m.frameBounds[0].minimum = CVector(5, 5, 5);
    m.frameBounds[0].maximum = CVector(6, 6, 6);
    normal = CVector(9, 9, 9);
    EXPECT_EQ(m.intersectSegment(0, start, end, &normal), 2.0f);
    EXPECT_FLOAT_EQ(normal.x, 9.0f);
    m.computeBounds();
    // The collision list gives the same answers.
    m.buildCollisionTriList();
    EXPECT_FLOAT_EQ(m.intersectSegment(0, start, end, &normal), 0.5f);
    EXPECT_FLOAT_EQ(normal.z, 1.0f);
    EXPECT_EQ(m.intersectSegment(1, start, end, nullptr), 2.0f);
}

TEST_F(KfmModel, SegmentTestKeepsTheModelsFrameWhenTheListIsTurned) {
    CKeyFramedModel m;
    load(m, floorAndWall(1));
    const CVector start(0.5f, 1.0f, 0.5f), end(0.5f, -1.0f, 0.5f);
    CVector normal;
    EXPECT_FLOAT_EQ(m.intersectSegment(0, start, end, &normal), 0.5f);
    EXPECT_FLOAT_EQ(normal.y, 1.0f);
    // The floor query turns the list a quarter turn about y: its triangles move ...
    float height = -1e30f;
    m.getFloorHeight(0, CVector(0.5f, 0.5f, 0.5f), 0.1f, height, CVector(0, PI / 2, 0));
    EXPECT_FLOAT_EQ(m.collisionAngles.y, PI / 2);
    EXPECT_NEAR(m.collisionTriangles[2].corner[0].z, -2.0f, 1e-5f);
    // ... but a segment and its normal stay in the model's own frame.
    EXPECT_FLOAT_EQ(m.intersectSegment(0, start, end, &normal), 0.5f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(normal.x, 0.0f, 1e-6f);
    const CVector wallStart(1.0f, 0.5f, 0.5f), wallEnd(3.0f, 0.5f, 0.5f);
    EXPECT_NEAR(m.intersectSegment(0, wallStart, wallEnd, &normal), 0.5f, 1e-6f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-6f);
}

TEST_F(KfmModel, FloorAndCylinderTestsUseTheFrameAndTheAngles) {
    CKeyFramedModel m;
    load(m, floorAndWall(2));
    const CVector zero(0, 0, 0);
    // Floor under a point above frame 0's floor; frame 1's floor lies from 1 to 2 on x.
    float height = -1e30f;
    EXPECT_TRUE(m.getFloorHeight(0, CVector(0.5f, 0.5f, 0.5f), 0.1f, height, zero));
    EXPECT_FLOAT_EQ(height, 0.0f);
    height = -1e30f;
    EXPECT_FALSE(m.getFloorHeight(0, CVector(5.5f, 0.5f, 0.5f), 0.1f, height, zero));
    EXPECT_TRUE(m.getFloorHeight(7, CVector(1.5f, 0.5f, 0.5f), 0.1f, height, zero));

    // A cylinder of radius 0.5 moving 4 along x from x = 0 meets frame 0's wall at x = 2.
    auto sweep = [&m](int32_t frame, const CVector& angles) {
        SIntersectXZCylinder q{};
        CMorvexRaytrace::setupCylinderQuery(q, 0.0f, 0.5f, 4.0f, 0.0f, 0.5f, 0.2f, 0.8f);
        m.intersectCylinderXZ(frame, q, angles);
        return q.t;
    };
    EXPECT_NEAR(sweep(0, zero), 0.375f, 1e-6f);
    EXPECT_NEAR(sweep(-3, zero), 0.375f, 1e-6f); // a negative frame is frame 0
    EXPECT_NEAR(sweep(1, zero), 0.625f, 1e-6f);  // frame 1's wall stands at x = 3
    EXPECT_NEAR(sweep(50, zero), 0.625f, 1e-6f);
    // Turned half round about y the wall stands at x = -2, behind the cylinder.
    EXPECT_FLOAT_EQ(sweep(0, CVector(0, PI, 0)), 1.01f);
    EXPECT_FLOAT_EQ(m.collisionAngles.y, PI);
    EXPECT_NEAR(sweep(0, zero), 0.375f, 1e-6f);
}

TEST_F(KfmModel, FloorAndCylinderTestsNeedTheList) {
    CKeyFramedModel m;
    SModel quad = kfmtest::quadModel();
    load(m, quad, "plain.kfm");
    SIntersectXZCylinder q{};
    float height = 0;
    EXPECT_EXIT(m.intersectCylinderXZ(0, q, CVector(0, 0, 0)), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Tried to call CKeyFramedModel::intersectCylinderXZ for "
                                   "model plain.kfm but this model does not have a collision "
                                   "triangle list!\n"));
    EXPECT_EXIT(m.getFloorHeight(0, CVector(0, 0, 0), 1, height, CVector(0, 0, 0)),
                testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Tried to call CKeyFramedModel::getFloorHeight for "
                                   "model plain.kfm but this model does not have a collision "
                                   "triangle list!\n"));
}

TEST_F(KfmModel, InstancesBindThroughTheManager) {
    testhome::writeFile("models/box.kfm", kfmtest::text(kfmtest::quadModel(), 8));
    CKeyFramedModelInstance instance;
    EXPECT_EQ(instance.model, nullptr);
    EXPECT_STREQ(instance.modelName, "");
    instance.setModelName("box.kfm");
    EXPECT_EXIT(instance.getModelPtr(), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Tried to do something with model box.kfm, but "
                                   "modelPtr not set.  (CKeyFramedModelInstance::preCache not "
                                   "called.\n"));
    instance.preCache();
    EXPECT_EQ(instance.getModelPtr(), getKeyFramedModel("BOX.kfm"));
    instance.partVisible[3] = 0;
    instance.showAllParts();
    EXPECT_EQ(instance.partVisible[3], 1);
    instance.partVisible[29] = 0;
    instance.setModelName("other.kfm");
    EXPECT_EQ(instance.model, nullptr);
    EXPECT_EQ(instance.partVisible[29], 1);
    const std::string tooLong(256, 'x');
    EXPECT_EXIT(instance.setModelName(tooLong.c_str()), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Can't open keyframed model " + tooLong + "\n"));
}

TEST_F(KfmModel, FileListsNameTheModelAndItsTextures) {
    SModel model = kfmtest::quadModel();
    model.textures = {"stone.raw", "dir\\moss.bmp.raw", "plain"};
    testhome::writeFile("models/box.kfm", kfmtest::text(model, 8));
    SModel empty;
    testhome::writeFile("models/empty.kfm", kfmtest::text(empty, 8));

    CKeyFramedModelInstance instance;
    instance.setModelName("box.kfm");
    EXPECT_EQ(written::textOf([&](std::FILE* f) { instance.writeRefs(f); }),
              "MODELS\\box.kfm\nART\\stone.RAW\nART\\stone.ACT\nART\\dir\\moss.bmp.RAW\n"
              "ART\\dir\\moss.bmp.ACT\nART\\plain.RAW\nART\\plain.ACT\n");
    EXPECT_NE(instance.model, nullptr);
    instance.setModelName("empty.kfm");
    EXPECT_EQ(written::textOf([&](std::FILE* f) { instance.writeRefs(f); }), "");

    EXPECT_EQ(
        written::textOf([](std::FILE* f) { getKeyFramedModel("box.kfm")->writeTextureRefs(f, 1); }),
        "ART\\stone.ACT\nART\\dir\\moss.bmp.ACT\nART\\plain.ACT\n");
    // By name: a model of its own, outside the manager.
    const int32_t before = keyFramedModelCount();
    EXPECT_EQ(written::textOf([](std::FILE* f) { writeModelRefsByName(f, "box.kfm"); }),
              "models\\box.kfm\nART\\stone.RAW\nART\\stone.ACT\nART\\dir\\moss.bmp.RAW\n"
              "ART\\dir\\moss.bmp.ACT\nART\\plain.RAW\nART\\plain.ACT\n");
    EXPECT_EQ(keyFramedModelCount(), before);
}
