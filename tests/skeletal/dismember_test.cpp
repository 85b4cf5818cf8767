// dismember_test.cpp - cutting parts of a skinned model into a body part, the exact ray test on
// the visible skin and shattering into glass shards (read from the fire system's glass ring).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/mission.h"
#include "skeletal/bodypart.h"
#include "skeletal/deformable.h"
#include "skeletal/modelmanager.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/testhome.h"
#include "weapons/firesystem.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// One glass shard the fire system was asked for.
struct SShard {
    CVector c0, c1, c2;
    float u[3], v[3];
    STextureRef* texture;
    int32_t shade;
};
// The shards the fire system's glass ring took since its last reset (none advanced yet, so each
// still sits at its centre).
std::vector<SShard> shards() {
    std::vector<SShard> out;
    for (int32_t i = 0; i < gFire.glassNext; ++i) {
        const CGlassParticle& g = gFire.glass[i];
        SShard s{vecAdd(g.position, g.corners[0]),
                 vecAdd(g.position, g.corners[1]),
                 vecAdd(g.position, g.corners[2]),
                 {},
                 {},
                 g.texture,
                 g.shade};
        for (int k = 0; k < 3; ++k) {
            s.u[k] = float(g.u[k]);
            s.v[k] = float(g.v[k]);
        }
        out.push_back(s);
    }
    return out;
}

// 24.8 points of the test model's six LOD-0 vertices, given in world units.
struct SPoints {
    int32_t p[6][3];
};
SPoints pointsOf(const std::vector<CVector>& world) {
    SPoints out{};
    for (size_t i = 0; i < world.size(); ++i) world[i].toFixedPoint(out.p[i]);
    return out;
}
const std::vector<CVector> kFlat = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1},
                                    {0, 1, 0}, {1, 1, 0}, {0, 1, 1}};

class Dismember : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        gSit->init();
        dfmtest::fillModel(mModel);
        gFire.reset();
    }
    void TearDown() override {
        gSit->init();
        freeAllSkeletons();
    }
    CDeformableModel mModel;
};

TEST_F(Dismember, TwoPartsAppendAndSharedVerticesAreCopiedTwice) {
    const SPoints pts = pointsOf(kFlat);
    CBodyPart part;
    mModel.dismember(0, &part, 0, pts.p, 1); // Body: triangle 0,1,2 and its cap 0,1,3
    ASSERT_EQ(part.vertexCount, 4);
    ASSERT_EQ(part.triCount, 2);
    mModel.dismember(0, &part, 1, pts.p, 1); // Head: triangle 3,4,5
    ASSERT_EQ(part.vertexCount, 7) << "vertex 3 belongs to both and is copied twice";
    ASSERT_EQ(part.triCount, 3);
    // Vertex order is kept: the Head's vertices 3, 4, 5 follow the Body's four.
    EXPECT_EQ(part.vertices[3][1], 256);
    EXPECT_EQ(part.vertices[4][1], 256);
    EXPECT_EQ(part.vertices[5][0], 256);
    EXPECT_EQ(part.triangles[2].corner(0), 4);
    EXPECT_EQ(part.triangles[2].corner(2), 6);
    EXPECT_EQ(part.triangles[1].corner(2), 3) << "the cap's third corner is the Body's copy";
    EXPECT_EQ(part.triangles[0].u(1), 4 * 256);
    EXPECT_EQ(part.triangles[0].v(0), 4 * 256);
    EXPECT_EQ(part.triangles[0].words[1], 3);
    // Texture set 1: skin2.raw for the Body's textures 0, face2.tga.raw for the Head's 1.
    ASSERT_EQ(part.textureCount, 2);
    EXPECT_STREQ(part.textures[0].name, "skin2.raw");
    EXPECT_STREQ(part.textures[1].name, "face2.tga.raw");
    EXPECT_EQ(part.triangleTextures[1], 0);
    EXPECT_EQ(part.triangleTextures[2], 1);
}

TEST_F(Dismember, NothingWithoutABodyPartAndTheShadowLodIsRefused) {
    const SPoints pts = pointsOf(kFlat);
    mModel.dismember(0, nullptr, 0, pts.p, 0);
    const testhome::SChildRun run = testhome::runForked([&] {
        CBodyPart part;
        mModel.dismember(1, &part, 0, pts.p, 0);
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("CDeformableModel::dismember - can't dismember shadow LOD."),
              std::string::npos);
}

TEST_F(Dismember, InstanceCutsFromTheFinestNonShadowLodAndAlwaysHides) {
    freeAllSkeletons();
    testhome::writeFile("data/rig.skl", dfmtest::rigText());
    testhome::writeFile("models/two.dfm", dfmtest::testModelText());
    testhome::writeFile("models/one.dfm", dfmtest::testModelV2Text());
    for (const char* name : {"two.dfm", "one.dfm"}) {
        CDeformableModelInstance instance;
        instance.setModelName(name);
        instance.preCache();
        CBodyPart part;
        instance.dismemberPart(&part, 1);
        EXPECT_EQ(instance.pointsLOD, 0) << name;
        EXPECT_EQ(part.vertexCount, 3) << name;
        EXPECT_EQ(instance.partVisible[1], 0) << name;
        instance.dismemberPart(nullptr, 0);
        EXPECT_EQ(instance.partVisible[0], 0) << name << ": hidden without a body part too";
        EXPECT_EQ(part.vertexCount, 3);
    }
}

TEST_F(Dismember, ExactRayTraceFindsTheNearestVisibleTriangle) {
    const SPoints pts = pointsOf(kFlat);
    int32_t visible[INSTANCE_PARTS];
    for (int32_t& v : visible) v = 1;
    // Body's triangle lies in y = 0 with its stored normal up: only upward segments count.
    float t = mModel.exactRayTrace(0, CVector(0.2f, -1, 0.2f), CVector(0.2f, 3, 0.2f), pts.p,
                                   visible);
    EXPECT_NEAR(t, 0.25f, 1e-6f);
    EXPECT_EQ(gExactRayHit.part, 0);
    EXPECT_EQ(gExactRayHit.triangle, 0);
    EXPECT_EQ(gExactRayHit.lod, 0);
    EXPECT_NEAR(gExactRayHit.normal.y, -1.0f, 1e-6f) << "against the segment";

    // Ending exactly on the triangle counts.
    t = mModel.exactRayTrace(0, CVector(0.2f, -2, 0.2f), CVector(0.2f, 0, 0.2f), pts.p, visible);
    EXPECT_FLOAT_EQ(t, 1.0f);

    // A miss leaves the last hit as it was.
    gExactRayHit.triangle = 77;
    t = mModel.exactRayTrace(0, CVector(5, -1, 5), CVector(5, 3, 5), pts.p, visible);
    EXPECT_FLOAT_EQ(t, EXACT_RAY_MISS);
    EXPECT_EQ(gExactRayHit.triangle, 77);

    // A hidden part is never hit: the Head's triangle (y = 1) behind it is.
    visible[0] = 0;
    t = mModel.exactRayTrace(0, CVector(0.2f, -1, 0.2f), CVector(0.2f, 3, 0.2f), pts.p, visible);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(gExactRayHit.part, 1);
    visible[1] = 0;
    t = mModel.exactRayTrace(0, CVector(0.2f, -1, 0.2f), CVector(0.2f, 3, 0.2f), pts.p, visible);
    EXPECT_FLOAT_EQ(t, EXACT_RAY_MISS);
}

TEST_F(Dismember, ShatterMakesShardsOfVisibleTrianglesAndOpenWounds) {
    const SPoints pts = pointsOf(kFlat);
    const int32_t sets[INSTANCE_PARTS] = {1, 0};
    struct SCase {
        int32_t body, head;
        size_t shards;
    };
    for (const SCase& c : {SCase{1, 1, 2}, SCase{1, 0, 2}, SCase{0, 1, 1}, SCase{0, 0, 0}}) {
        gFire.reset();
        int32_t visible[INSTANCE_PARTS] = {c.body, c.head};
        mModel.shatter(CVector(10, 0, 0), CVector(0, 0, 0), 0, pts.p, visible, sets);
        EXPECT_EQ(shards().size(), c.shards) << c.body << c.head;
    }
    // The open wound's cap: u and v x 256; the regular triangle's as stored, in the world.
    gFire.reset();
    int32_t visible[INSTANCE_PARTS] = {1, 0};
    mModel.shatter(CVector(10, 0, 0), CVector(0, 0, 0), 0, pts.p, visible, sets);
    const std::vector<SShard> made = shards();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FLOAT_EQ(made[0].u[0], 3.0f);
    EXPECT_FLOAT_EQ(made[0].c1.x, 11.0f);
    EXPECT_EQ(made[0].texture, &mModel.textureSets[1][0]);
    EXPECT_EQ(made[0].shade, 65535);
    EXPECT_FLOAT_EQ(made[1].u[1], 256.0f);
    EXPECT_FLOAT_EQ(made[1].v[0], 4.0f * 256.0f);
}

TEST_F(Dismember, TheScratchTablesTakeTheLargestLodTheModelFileAllows) {
    // One triangle on the last three of MAX_LOD_VERTICES vertices, its part visible.
    const int32_t n = MAX_LOD_VERTICES;
    CDeformableModel big;
    big.allocMemory(1, 1, 1, 1);
    big.allocLOD(0, n, 1, 0);
    dfmtest::setTri(big.triList[0][0], n - 3, n - 2, n - 1);
    big.partList[0] = CDeformableModel::SPart();
    big.partList[0].triCount[0] = 1;
    std::vector<int32_t> points(size_t(n) * 3, 0);
    const auto at = [&](int32_t v) { return &points[size_t(v) * 3]; };
    at(n - 2)[0] = 256; // (1, 0, 0)
    at(n - 1)[2] = 256; // (0, 0, 1)
    const auto* corners = reinterpret_cast<const int32_t(*)[3]>(points.data());
    int32_t visible[INSTANCE_PARTS] = {1};
    const int32_t sets[INSTANCE_PARTS] = {};

    CBodyPart part;
    big.dismember(0, &part, 0, corners, 0);
    EXPECT_EQ(part.vertexCount, 3);
    EXPECT_EQ(part.triCount, 1);
    EXPECT_EQ(part.vertices[1][0], 256);
    const float hit =
        big.exactRayTrace(0, CVector(0.25f, -1, 0.25f), CVector(0.25f, 1, 0.25f), corners, visible);
    EXPECT_FLOAT_EQ(hit, 0.5f);
    big.shatter(CVector(0, 0, 0), CVector(0, 0, 0), 0, corners, visible, sets);
    const std::vector<SShard> made = shards();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FLOAT_EQ(made[0].c1.x, 1.0f);
}

} // namespace
