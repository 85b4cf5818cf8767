// morph_test.cpp - morphs between two models: faces split into fans (and reversed while
// mirroring), the fatal stops, pairing by relative position (also of a flat model), the blend
// factor's clamp and the weight under which a model is not drawn, the shade of a weight, and a
// golden image of two models blended half way.
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/strutil.h"
#include "raster/backend.h"
#include "raster/displaylist.h"
#include "raster/fixedmath.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "skeletal/morph.h"
#include "tests/raster/renderer_testutil.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

// A face of the keyframed layout over the given vertices (u, v one texel per corner number).
SKeyFramedPoly face(std::vector<int32_t> corners) {
    SKeyFramedPoly p{};
    p.cornerCount = int32_t(corners.size());
    for (size_t k = 0; k < corners.size(); ++k) {
        p.corner[k][0] = corners[k];
        p.corner[k][1] = int32_t(k) << 16;
        p.corner[k][2] = int32_t(k) << 17;
    }
    return p;
}

std::array<STextureRef, 2> textureList() {
    std::array<STextureRef, 2> list{};
    copyString(list[0].name, TEXTURE_NAME_SIZE, "stone.raw");
    copyString(list[1].name, TEXTURE_NAME_SIZE, "moss.raw");
    for (STextureRef& t : list) t.type = TEXTURE_REF_TYPE;
    return list;
}

// Points (world units) as the integers x 256 the models deliver.
std::vector<int32_t> fixedPoints(const std::vector<CVector>& points) {
    std::vector<int32_t> out;
    for (const CVector& p : points) {
        out.push_back(int32_t(std::lround(p.x * 256.0f)));
        out.push_back(int32_t(std::lround(p.y * 256.0f)));
        out.push_back(int32_t(std::lround(p.z * 256.0f)));
    }
    return out;
}

// A quad x0..x1, y0..y1 at depth z facing the camera at -z, textured by texture 0 or 1, as
// model n of the morph.
void setupQuad(CMorph& morph, int n, float x0, float x1, float y0, float y1, float z,
               int32_t texture) {
    const std::vector<int32_t> points =
        fixedPoints({{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}});
    const SKeyFramedPoly quad = face({0, 1, 2, 3});
    const std::array<STextureRef, 2> textures = textureList();
    morph.setupFromFaces(n, 4, points.data(), 1, &quad, textures.data(), &texture);
}

std::vector<std::array<int32_t, 3>> corners(const CMorphModel& m) {
    std::vector<std::array<int32_t, 3>> out;
    for (int32_t i = 0; i < m.triangleCount; ++i)
        out.push_back({m.triangles[i].corner[0][0], m.triangles[i].corner[1][0],
                       m.triangles[i].corner[2][0]});
    return out;
}

using Corners = std::vector<std::array<int32_t, 3>>;

} // namespace

TEST(Morph, FacesSplitIntoFansAndTheMirrorReversesThem) {
    const std::array<STextureRef, 2> textures = textureList();
    const SKeyFramedPoly faces[2] = {face({0, 1, 2, 3}), face({4, 5, 6})};
    const int32_t faceTextures[2] = {0, 1};
    const struct {
        int32_t mirror;
        Corners expected;
    } cases[] = {{0, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}}}, {1, {{2, 1, 0}, {3, 2, 0}, {6, 5, 4}}}};
    for (const auto& c : cases) {
        CMorphModel m;
        gMorphMirror = c.mirror;
        m.addPart(7, nullptr, 2, faces, MORPH_FACE_RECORD, textures.data(), faceTextures);
        gMorphMirror = 0;
        EXPECT_EQ(corners(m), c.expected) << "mirror " << c.mirror;
        ASSERT_EQ(m.triangleCount, 3);
        EXPECT_EQ(m.triangles[0].cornerCount, 3);
        EXPECT_EQ(m.triangles[0].texture, 0);
        EXPECT_EQ(m.triangles[2].texture, 1);
        EXPECT_EQ(m.texturesUsed, 2);
        // Each corner keeps its u and v.
        const int32_t k = c.mirror ? 2 : 0;
        EXPECT_EQ(m.triangles[0].corner[k][1], 0);
        EXPECT_EQ(m.triangles[0].corner[1][2], 1 << 17);
    }
    // A second part's corners follow its first vertex, and the same texture name is found
    // again without regard to case.
    CMorphModel m;
    const SKeyFramedPoly tri = face({0, 1, 2});
    STextureRef upper = textures[1];
    copyString(upper.name, TEXTURE_NAME_SIZE, "MOSS.RAW");
    const int32_t zero = 0;
    m.addPart(3, nullptr, 1, &tri, MORPH_FACE_RECORD, textures.data(), &faceTextures[1]);
    m.addPart(3, nullptr, 1, &tri, MORPH_FACE_RECORD, &upper, &zero);
    EXPECT_EQ(corners(m), (Corners{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(m.texturesUsed, 1);
    EXPECT_EQ(m.parts[1].firstVertex, 3);
    EXPECT_EQ(m.parts[1].firstTriangle, 1);
}

TEST(Morph, PackedTrianglesShiftTheirTextureCoordinates) {
    SPackedTriangle t{};
    t.index[0] = 0, t.index[1] = 1, t.index[2] = 2;
    t.u[1] = 3, t.v[2] = 5;
    const std::array<STextureRef, 2> textures = textureList();
    const int32_t texture = 1;
    for (const int32_t mirror : {0, 1}) {
        CMorphModel m;
        gMorphMirror = mirror;
        m.addPartFromTriangles(3, nullptr, 1, &t, textures.data(), &texture);
        gMorphMirror = 0;
        EXPECT_EQ(corners(m), mirror ? (Corners{{2, 1, 0}}) : (Corners{{0, 1, 2}}));
        EXPECT_EQ(m.triangles[0].corner[1][1], 3 << 8);
        EXPECT_EQ(m.triangles[0].corner[mirror ? 0 : 2][2], 5 << 8);
    }
}

TEST(Morph, FatalStopsNameTheOperation) {
    const std::array<STextureRef, 2> textures = textureList();
    const struct {
        const char* name;
        std::function<void()> body;
        const char* message;
    } cases[] = {
        {"6th part",
         [] {
             CMorphModel m;
             for (int i = 0; i < 6; ++i) m.addPart(1, nullptr, 0, nullptr, 72, nullptr, nullptr);
         },
         "CMorphModel::addPart - too many parts!"},
        {"21st texture",
         [] {
             CMorphModel m;
             for (int i = 0; i < 21; ++i) m.findOrAddTexture(("t" + std::to_string(i)).c_str());
         },
         "CMorphModel::findOrAddTexture - too many textures!"},
        {"model of 2 points",
         [] {
             CMorph morph;
             const std::vector<int32_t> points = fixedPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
             morph.setupFromFaces(0, 3, points.data(), 0, nullptr, nullptr, nullptr);
             morph.setupFromFaces(1, 2, points.data(), 0, nullptr, nullptr, nullptr);
             morph.getReady();
         },
         "CMorph::getReady - can't do this unless we have setup both models!"},
        {"animate part",
         [] {
             CMorphModel m;
             const int32_t p[3] = {};
             m.animate(0, p, 0, 1);
         },
         "CMorphModel::animate - invalid part index"},
        {"animate range",
         [] {
             CMorphModel m;
             m.addPart(2, nullptr, 0, nullptr, 72, nullptr, nullptr);
             const int32_t p[9] = {};
             m.animate(0, p, 1, 2);
         },
         "CMorphModel::animate - invalid vertex range"},
        {"face list part",
         [&] {
             CMorphModel m;
             const SKeyFramedPoly f = face({0, 1, 2});
             m.setFaceList(0, &f, 72, textures.data(), nullptr, 0, 1);
         },
         "CMorphModel::setFaceList - invalid part index"},
        {"face list range",
         [&] {
             CMorphModel m;
             const SKeyFramedPoly f = face({0, 1, 2, 3});
             m.addPart(4, nullptr, 1, &f, 72, textures.data(), nullptr);
             m.setFaceList(0, &f, 72, textures.data(), nullptr, 1, 1);
         },
         "CMorphModel::setFaceList - invalid vertex range"},
        {"too many points drawn",
         [] {
             CMorphModel m;
             m.addPart(2001, nullptr, 0, nullptr, 72, nullptr, nullptr);
             m.rotatePoints(1.0f, nullptr, 0);
         },
         "CMorphModel::rotatePoints - too many points!"},
    };
    for (const auto& c : cases) {
        const testhome::SChildRun run = testhome::runForked([&] {
            c.body();
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_THAT(run.err, testing::HasSubstr(c.message)) << c.name;
    }
}

TEST(Morph, PairingStretchesEachBoxOntoTheOther) {
    // A short post (y 0..1) and a tall one (y 0..4), each of three points up its middle.
    CMorph morph;
    const std::vector<int32_t> shortPost = fixedPoints({{0, 0, 0}, {0, 0.5f, 0.1f}, {0, 1, 0}});
    const std::vector<int32_t> tallPost =
        fixedPoints({{0, 0, 0}, {0, 1, 0.1f}, {0, 2, 0}, {0, 3, 0.1f}, {0, 4, 0}});
    morph.setupFromFaces(0, 3, shortPost.data(), 0, nullptr, nullptr, nullptr);
    morph.setupFromFaces(1, 5, tallPost.data(), 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(morph.fitBoxes, 1);
    morph.getReady();
    // The top of the short post pairs with the top of the tall one, its middle with the middle.
    EXPECT_EQ(morph.models[0].points[2].match, 4);
    EXPECT_EQ(morph.models[0].points[1].match, 2);
    EXPECT_EQ(morph.models[0].points[0].match, 0);
    EXPECT_EQ(morph.models[1].points[4].match, 2);
    EXPECT_EQ(morph.models[1].points[0].match, 0);

    // A flat model (no extent in x or z) pairs onto the middle of the other's extent.
    const std::vector<int32_t> flat = fixedPoints({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}});
    const std::vector<int32_t> box = fixedPoints({{-1, 0, -1}, {1, 0, 1}, {0, 2, 0}, {1, 2, -1}});
    morph.setupFromFaces(0, 3, flat.data(), 0, nullptr, nullptr, nullptr);
    morph.setupFromFaces(1, 4, box.data(), 0, nullptr, nullptr, nullptr);
    morph.getReady();
    // Each flat point goes to the box's middle at its height: (0, 0, 0) lies nearest the first
    // corner (the first of two at distance sqrt 2), (0, 1, 0) and (0, 2, 0) nearest the point
    // (0, 2, 0).
    const int32_t flatMatches[3] = {0, 2, 2};
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(morph.models[0].points[i].match, flatMatches[i]) << i;
    // The box squeezed onto the flat line: its points at heights 0 and 2 meet the line's ends.
    const int32_t boxMatches[4] = {0, 0, 2, 2};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(morph.models[1].points[i].match, boxMatches[i]) << i;
    CBoundingBox3D from, to;
    from.minimum = CVector(0, 0, 0), from.maximum = CVector(0, 2, 0);
    to.minimum = CVector(-1, 0, -3), to.maximum = CVector(1, 4, 5);
    const CVector q = mapBetweenBoxes(CVector(0, 1, 0), from, to);
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.y, 2.0f);
    EXPECT_FLOAT_EQ(q.z, 1.0f);
}

TEST(Morph, NearestPointKeepsTheFirstOfEqualDistances) {
    CMorphModel m;
    const std::vector<int32_t> points = fixedPoints({{1, 0, 0}, {-1, 0, 0}, {0, 3, 0}});
    m.addPart(3, points.data(), 0, nullptr, 72, nullptr, nullptr);
    EXPECT_EQ(m.findNearestPoint(CVector(0, 0, 0)), 0);
    EXPECT_EQ(m.findNearestPoint(CVector(-0.1f, 0, 0)), 1);
    EXPECT_EQ(m.findNearestPoint(CVector(0, 2, 0)), 2);
    CMorphModel empty;
    EXPECT_EQ(empty.findNearestPoint(CVector(0, 0, 0)), -1);
}

TEST(Morph, ShadeOfAWeight) {
    const struct {
        float t;
        int32_t fog;
        int32_t shade;
    } cases[] = {
        {0.5f, 0, int32_t((int64_t(49151) * 65535) >> 16)}, // 0.75 of full, then the fog factor
        {1.0f, 0, int32_t((int64_t(65535) * 65535) >> 16)},
        {0.5f, 32768, int32_t((int64_t(49151) * 32767) >> 16)},
        {1.0f, 65535, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMorphModel::blendShade(c.t, c.fog), c.shade) << c.t << " " << c.fog;
    EXPECT_EQ(int32_t(0.5f * 65535.0f * 1.5f), 49151);
}

class MorphDraw : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        CDrawingTest::SetUp();
        kfmtest::writeTexture("stone", 4, 200, 190, 170);
        kfmtest::writeTexture("moss", 8, 60, 200, 80);
        gRenderer->setCameraPosition(CVector(0, 1, -7));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        gSet.lightingOverride = 1;
        gObjectFogLevel = 0;
        // Model 0 one quad (two triangles) on the left, model 1 two quads (four) on the right.
        setupQuad(mMorph, 0, -1.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0);
        const std::vector<int32_t> points = fixedPoints(
            {{0.5f, 0, 0}, {0.5f, 1, 0}, {1.5f, 1, 0}, {1.5f, 0, 0}, {0.5f, 2, 0}, {1.5f, 2, 0}});
        const SKeyFramedPoly quads[2] = {face({0, 1, 2, 3}), face({1, 4, 5, 2})};
        const std::array<STextureRef, 2> textures = textureList();
        const int32_t which[2] = {1, 1};
        mMorph.setupFromFaces(1, 6, points.data(), 2, quads, textures.data(), which);
        mMorph.getReady();
    }
    void TearDown() override {
        gSet.lightingOverride = 0;
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    // Polygons the rasteriser filled for a blend.
    int32_t drawn(float x) {
        clearFrameBuffer();
        clearZRows();
        gRaster.polygonCount = 0;
        mMorph.blend(x);
        return gRaster.polygonCount;
    }
    CMorph mMorph;
};

TEST_F(MorphDraw, TheFactorIsClampedAndALightModelIsNotDrawn) {
    const int32_t first = drawn(0.0f), second = drawn(1.0f);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_NE(first, second);
    const struct {
        float x;
        int32_t polygons;
    } cases[] = {
        {-0.5f, first}, {2.0f, second}, {0.005f, first}, {0.995f, second}, {0.5f, first + second}};
    for (const auto& c : cases) EXPECT_EQ(drawn(c.x), c.polygons) << c.x;
}

TEST_F(MorphDraw, TwoModelsBlendedHalfWayGolden) {
    clearFrameBuffer();
    clearZRows();
    mMorph.blend(0.5f);
    pagePresent();
    golden::expectImage("skeletal/morph_half", 200, 160, shownRect(220, 140, 419, 299));
    EXPECT_GT(countShownNot(0, 0, 0, 639, 479), 1000);
}
