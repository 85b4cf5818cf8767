// keyframedtools_test.cpp - the keyframed model tools: the part checks, removal of repeated and
// broken polygons and unused vertices, vertex welding across frames, triangle merging, the
// placements, and texture packing through a recording double of the texture packer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/failreason.h"
#include "scene/models/keyframedmanager.h"
#include "scene/models/keyframedmodel.h"
#include "shape/cram.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_headless.h"
#include "ui/edtools.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using kfmtest::SModel;
using testing::ElementsAre;
using testing::HasSubstr;

class KfmTools : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        edtest::useHeadlessToolkit(); // the tools show status lines and progress windows
    }
    void TearDown() override { freeAllKeyFramedModels(); }
    // Writes the model as version-8 text and loads it into m.
    static void load(CKeyFramedModel& m, const SModel& model) {
        testhome::writeFile("models/t.kfm", kfmtest::text(model, 8));
        m.load("t.kfm");
    }
    static std::vector<int32_t> cornersOf(const CKeyFramedModel& m, int32_t poly) {
        std::vector<int32_t> v;
        for (int k = 0; k < m.polys[poly].cornerCount; ++k) v.push_back(m.polys[poly].corner[k][0]);
        return v;
    }
    static std::array<int32_t, 3> position(const CKeyFramedModel& m, int32_t frame, int32_t v) {
        const int32_t* p = m.positions + (int64_t(frame) * m.vertexCount + v) * 3;
        return {p[0], p[1], p[2]};
    }
};

// One frame of points in the plane z = 0 (world units x 256), polygons in one part.
SModel flat(const std::vector<std::array<float, 2>>& points,
            const std::vector<kfmtest::SPoly>& polys) {
    SModel m;
    m.vertices = int32_t(points.size());
    for (const auto& p : points)
        m.positions.push_back({int32_t(p[0] * 256), int32_t(p[1] * 256), 0});
    m.polys = polys;
    m.textures = {"a.raw", "b.raw"};
    m.parts = {{m.vertices, int32_t(polys.size())}};
    return m;
}

// ---------------------------------------------------------------------------------------------
// Merging triangles
// ---------------------------------------------------------------------------------------------

TEST_F(KfmTools, TrianglePairsMergeOnlyWhenFlatConvexAndFacingAlike) {
    using kfmtest::poly;
    const std::vector<std::array<float, 2>> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<std::array<float, 2>> concave = {{0, 0}, {2, 0}, {2, 2}, {-2, -0.5f}};
    const struct {
        const char* what;
        std::vector<std::array<float, 2>> points;
        std::vector<kfmtest::SPoly> polys;
        int32_t polysAfter;
    } cases[] = {
        {"a flat convex pair", square, {poly(0, {0, 1, 2}), poly(0, {0, 2, 3})}, 1},
        {"a flipped pair (the edge in the same direction)",
         square,
         {poly(0, {0, 1, 2}), poly(0, {0, 3, 2})},
         2},
        {"a concave pair", concave, {poly(0, {0, 1, 2}), poly(0, {0, 2, 3})}, 2},
        {"two textures", square, {poly(0, {0, 1, 2}), poly(1, {0, 2, 3})}, 2},
    };
    for (const auto& c : cases) {
        CKeyFramedModel m;
        load(m, flat(c.points, c.polys));
        m.reducePolygons(4.0f * 3.14159265f / 180.0f);
        EXPECT_EQ(m.polyCount, c.polysAfter) << c.what;
        EXPECT_EQ(m.parts[0].polyCount, c.polysAfter) << c.what;
    }
    // The merged quad: t1's corner k, t2's far corner, t1's k + 1 and k + 2, with their u and v.
    CKeyFramedModel m;
    SModel model = flat(square, {poly(0, {0, 1, 2}), poly(0, {0, 2, 3})});
    model.polys[1].corner[2][1] = 12345; // the far corner's own u
    load(m, model);
    m.reducePolygons(0.1f);
    ASSERT_EQ(m.polyCount, 1);
    EXPECT_THAT(cornersOf(m, 0), ElementsAre(2, 3, 0, 1));
    EXPECT_EQ(m.polys[0].corner[1][1], 12345);
}

TEST_F(KfmTools, APairFlatInOneFrameButFoldedInAnotherStaysApart) {
    using kfmtest::poly;
    SModel m = flat({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {poly(0, {0, 1, 2}), poly(0, {0, 2, 3})});
    m.frames = 2;
    m.positions.push_back({0, 0, 0});
    m.positions.push_back({512, 0, 0});
    m.positions.push_back({512, 512, 0});
    m.positions.push_back({0, 512, 300}); // vertex 3 lifted: the quad is folded in frame 1
    CKeyFramedModel model;
    load(model, m);
    model.reducePolygons(3.0f); // any normal angle passes: only the angle sum refuses
    EXPECT_EQ(model.polyCount, 2);
}

// ---------------------------------------------------------------------------------------------
// Welding vertices
// ---------------------------------------------------------------------------------------------

TEST_F(KfmTools, VerticesWeldOnlyWhenTogetherInEveryFrameOfOnePart) {
    using kfmtest::poly;
    // Two triangles, each with vertices of its own; four frames. Vertex 3 lies on vertex 0 in
    // every frame, vertex 4 on vertex 1 in frames 0..2 but apart in frame 3, vertex 5 lies 128
    // units (0.5 world units) from vertex 2 in every frame.
    SModel m;
    m.frames = 4;
    m.vertices = 6;
    for (int32_t f = 0; f < 4; ++f) {
        const int32_t lift = f * 64;
        m.positions.push_back({0, lift, 0});
        m.positions.push_back({512, lift, 0});
        m.positions.push_back({512, 512 + lift, 0});
        m.positions.push_back({0, lift, 0});
        m.positions.push_back({512, lift, f == 3 ? 200 : 0});
        m.positions.push_back({512 + 128, 512 + lift, 0});
    }
    m.polys = {poly(0, {0, 1, 2}), poly(0, {3, 4, 5})};
    m.textures = {"a.raw"};
    m.parts = {{6, 2}};
    const struct {
        float tolerance;
        std::vector<int32_t> secondAfter;
    } cases[] = {
        {0.1f, {0, 3, 4}},  // vertex 3 welds into 0; 4 and 5 stay (renumbered 3 and 4)
        {0.5f, {0, 3, 2}},  // 128 units is exactly 0.5: vertex 5 welds into 2 as well
        {0.49f, {0, 3, 4}}, // 128 units is beyond 0.49
    };
    for (const auto& c : cases) {
        CKeyFramedModel model;
        load(model, m);
        model.reduceVertices(c.tolerance);
        EXPECT_THAT(cornersOf(model, 1), testing::ElementsAreArray(c.secondAfter)) << c.tolerance;
        EXPECT_EQ(model.vertexCount, 6 - int32_t(c.secondAfter[2] == 2) - 1) << c.tolerance;
        EXPECT_EQ(model.parts[0].vertexCount, model.vertexCount);
        // The kept vertices keep their positions in every frame.
        EXPECT_EQ(position(model, 3, 3), (std::array<int32_t, 3>{512, 192, 200}));
    }
    // The same vertices in two parts never weld.
    m.parts = {{3, 1}, {3, 1}};
    CKeyFramedModel model;
    load(model, m);
    model.reduceVertices(1.0f);
    EXPECT_EQ(model.vertexCount, 6);
}

TEST_F(KfmTools, LargeModelsReduceUnderAProgressWindow) {
    CKeyFramedModel m;
    // 50 x 50 quads of two triangles: 2,601 vertices, 5,000 triangles in the plane y = 0 apart
    // from small bumps; every triangle shares its vertices with its neighbours.
    SModel grid = kfmtest::gridModel(50, 1, 1, true);
    for (auto& p : grid.positions) p[1] = 0;
    load(m, grid);
    m.reduce(0.01f, 0.1f);
    EXPECT_EQ(gEdToolsState.windowCount, 0);
    EXPECT_EQ(m.vertexCount, 2601);
    EXPECT_EQ(m.polyCount, 2500); // every pair of a cell became its quad
    for (int32_t i = 0; i < m.polyCount; ++i) ASSERT_EQ(m.polys[i].cornerCount, 4) << i;
}

// ---------------------------------------------------------------------------------------------
// Removing polygons and vertices
// ---------------------------------------------------------------------------------------------

TEST_F(KfmTools, DuplicatesAreTheSameCycleInTheSamePart) {
    using kfmtest::poly;
    SModel m;
    m.vertices = 16;
    for (int32_t v = 0; v < 16; ++v) m.positions.push_back({v * 256, (v % 3) * 256, v % 2});
    m.polys = {poly(0, {6, 7, 5}),      poly(1, {5, 6, 7}),   poly(1, {5, 7, 6}),
               poly(0, {5, 5, 6}),      poly(0, {9, 10, 11}), poly(1, {10, 11, 12, 9}),
               poly(1, {9, 10, 11, 12})};
    m.opacity = {1, 2, 3, 4, 5, 6, 7};
    m.textures = {"a.raw", "b.raw"};
    m.parts = {{8, 4}, {8, 3}}; // polygons 4..6 (vertices 9..12) are the second part's
    CKeyFramedModel model;
    load(model, m);
    model.removeDuplicatePolys();
    // (5, 6, 7) goes after (6, 7, 5); (5, 7, 6) stays; the quad in another start order goes.
    ASSERT_EQ(model.polyCount, 5);
    EXPECT_EQ(model.parts[0].polyCount, 3);
    EXPECT_EQ(model.parts[1].polyCount, 2);
    EXPECT_THAT(cornersOf(model, 1), ElementsAre(5, 7, 6));
    EXPECT_EQ(model.polyTexture[1], 1);
    EXPECT_EQ(model.envMapOpacity[1], 3); // opacities move with their polygons
    EXPECT_EQ(model.envMapOpacity[4], 6);
    model.removeDegeneratePolys();
    ASSERT_EQ(model.polyCount, 4);
    EXPECT_EQ(model.parts[0].polyCount, 2);
    EXPECT_EQ(model.envMapOpacity[2], 5);
}

TEST_F(KfmTools, UnusedVerticesGoFromEveryFrameAndAnEmptyPartKeepsNone) {
    using kfmtest::poly;
    SModel m;
    m.frames = 2;
    m.vertices = 8;
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t v = 0; v < 8; ++v) m.positions.push_back({v * 256, f * 1000 + v, 0});
    // Part 0: vertices 0..3, uses 1..3; part 1: vertices 4..5, no polygons; part 2: 6..7.
    m.polys = {poly(0, {1, 2, 3}), poly(0, {6, 7, 6})};
    m.textures = {"a.raw"};
    m.parts = {{4, 1}, {2, 0}, {2, 1}};
    CKeyFramedModel model;
    load(model, m);
    model.removeDegeneratePolys(); // part 2 loses its only polygon
    model.removeUnusedVertices();
    EXPECT_EQ(model.vertexCount, 3);
    EXPECT_EQ(model.parts[0].vertexCount, 3);
    EXPECT_EQ(model.parts[1].vertexCount, 0);
    EXPECT_EQ(model.parts[2].vertexCount, 0);
    EXPECT_THAT(cornersOf(model, 0), ElementsAre(0, 1, 2));
    EXPECT_EQ(position(model, 1, 2), (std::array<int32_t, 3>{768, 1003, 0}));
    model.validateParts();
}

TEST_F(KfmTools, ValidatePartsNamesOverlapsAndCountMismatches) {
    using kfmtest::poly;
    SModel m = flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {poly(0, {0, 1, 2}), poly(0, {2, 3, 2})});
    m.parts = {{2, 1}, {2, 1}};
    m.polys[0] = poly(0, {0, 1, 0});
    CKeyFramedModel model;
    load(model, m);
    model.validateParts();
    model.polys[1].corner[0][0] = 1; // part 1's polygon uses part 0's vertex
    EXPECT_EXIT(model.validateParts(), testing::ExitedWithCode(1),
                "CKeyFramedModel part vertex overlap detected!");
    model.polys[1].corner[0][0] = 2;
    model.parts[1].vertexCount = 1;
    model.polys[1].corner[2][0] = 2;
    model.polys[1].corner[1][0] = 2;
    EXPECT_EXIT(model.validateParts(), testing::ExitedWithCode(1),
                "CKeyFramedModel partList/mastercount mismatch detected\\.");
}

// ---------------------------------------------------------------------------------------------
// Placement
// ---------------------------------------------------------------------------------------------

TEST_F(KfmTools, ReorientSnapsEachAngleToAQuarterTurn) {
    const struct {
        CVector angles;
        std::array<int32_t, 3> point; // (0, 256, 512) afterwards
    } cases[] = {
        {CVector(0.7f, 0, 0), {0, 256, 512}},   // snaps to 0: unchanged
        {CVector(1.0f, 0, 0), {0, 512, -256}},  // a quarter turn about x
        {CVector(-1.0f, 0, 0), {0, -512, 256}}, // three quarters about x
        {CVector(0, 1.0f, 0), {-512, 256, 0}},  // a quarter turn about y
        {CVector(0, 0, 1.0f), {256, 0, 512}},   // a quarter turn about z
        {CVector(3.0f, 0, 0), {0, -256, -512}}, // half a turn
    };
    for (const auto& c : cases) {
        SModel m;
        m.vertices = 1;
        m.positions = {{0, 256, 512}};
        m.parts = {{1, 0}};
        CKeyFramedModel model;
        load(model, m);
        model.reorient(c.angles);
        EXPECT_EQ(position(model, 0, 0), c.point)
            << c.angles.x << " " << c.angles.y << " " << c.angles.z;
        EXPECT_EQ(model.bounds.minimum.z, float(c.point[2]) / 256.0f);
    }
}

TEST_F(KfmTools, PlacementsMoveEveryFrame) {
    SModel m;
    m.frames = 2;
    m.vertices = 2;
    // Frame 0's box: x 2..4, y -1..3; frame 1 lies elsewhere.
    m.positions = {{512, -256, 0}, {1024, 768, 0}, {5000, 100, 7}, {6000, 200, 9}};
    m.parts = {{2, 0}};
    CKeyFramedModel model;
    load(model, m);
    model.recenter(0);
    EXPECT_EQ(position(model, 0, 0), (std::array<int32_t, 3>{-256, -512, 0}));
    EXPECT_EQ(position(model, 1, 1), (std::array<int32_t, 3>{6000 - 768, 200 - 256, 9}));
    EXPECT_EQ(model.frameBounds[0].minimum.x, -1.0f);
    model.groundBias(0);
    EXPECT_EQ(model.frameBounds[0].minimum.y, 0.0f);
    EXPECT_EQ(position(model, 1, 0), (std::array<int32_t, 3>{5000 - 768, 100 - 256 + 512, 7}));
    // translate rounds each offset x 256 from + 0.5 down; scale rounds halves up.
    model.translate(CVector(0.001f, -0.003f, 1.0f / 512.0f));
    EXPECT_EQ(position(model, 0, 0), (std::array<int32_t, 3>{-256, -1, 1}));
    model.scale(CVector(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(position(model, 0, 0), (std::array<int32_t, 3>{-128, 0, 1}));
    model.scaleToHeight(2.0f);
    EXPECT_FLOAT_EQ(model.frameBounds[0].maximum.y - model.frameBounds[0].minimum.y, 2.0f);
    // Far beyond 32 bits, positions stay at the limit instead of wrapping.
    model.scaleUniform(1e12f);
    EXPECT_EQ(position(model, 1, 1)[0], INT32_MAX);
}

// ---------------------------------------------------------------------------------------------
// Texture packing
// ---------------------------------------------------------------------------------------------

// The recording double of the texture packer.
struct SCramRecord {
    int mode = -1, nameLength = -1;
    std::vector<std::string> added;
    std::vector<std::array<int32_t, 4>> extents;
    SCramOptions options{};
    int pages = 2;
    int written = 1;  // what the packing answers: 0 abandoned
    std::string full; // a name the list has no room for
};
SCramRecord sRecord;

const SKfmCramCalls RECORDING = {
    [](int mode) { sRecord.mode = mode; },
    [](int length) { sRecord.nameLength = length; },
    [](const char* name, int32_t minU, int32_t minV, int32_t maxU, int32_t maxV) {
        if (sRecord.full == name) return -1;
        sRecord.added.push_back(name);
        sRecord.extents.push_back({minU, minV, maxU, maxV});
        return int(sRecord.added.size()) - 1;
    },
    [](SCramOptions* options) {
        std::memset(options, 0, sizeof *options);
        options->pageSize = 7;
    },
    [](const SCramOptions* options) {
        sRecord.options = *options;
        return sRecord.written;
    },
    [] { return sRecord.pages; },
    [](const char* name) {
        for (size_t i = 0; i < sRecord.added.size(); ++i)
            if (sRecord.added[i] == name) return int(i);
        return -1;
    },
    [](int index, float* u, float* v) {
        *u = *u * 0.5f + 100.0f * float(index);
        *v = *v * 0.25f + 1.0f;
    },
    [](int index) { return index == 0 ? 1 : 0; }, // texture a.raw on page 1, b.raw on page 0
    [](int page) { return page == 0 ? "pack0" : "pack1"; },
};

TEST_F(KfmTools, PackingMapsCoordinatesOntoPagesAndSortsByPage) {
    using kfmtest::poly;
    SModel m = flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 2}},
                    {poly(0, {0, 1, 2}, 65536 * 64), poly(1, {0, 2, 3}, 65536 * 16),
                     poly(-1, {1, 2, 4}, 65536 * 32)});
    m.polys[1].corner[1][1] = 65536 * 300; // beyond the texture: taken as 255.999
    m.opacity = {10, 20, 30};
    CKeyFramedModel model;
    load(model, m);
    sRecord = SCramRecord{};
    setKfmCramCalls(&RECORDING);
    EXPECT_EQ(model.packTexturePages("base", 2, 128), 1);
    setKfmCramCalls(nullptr);

    EXPECT_EQ(sRecord.mode, 1);
    EXPECT_EQ(sRecord.nameLength, 64);
    EXPECT_THAT(sRecord.added, ElementsAre("a.raw", "b.raw"));
    // a.raw: polygons 0 and 2 (a negative index is texture 0); b.raw: polygon 1.
    EXPECT_EQ(sRecord.extents[0], (std::array<int32_t, 4>{0, 0, 65536 * 64, 65536 * 64}));
    EXPECT_EQ(sRecord.extents[1], (std::array<int32_t, 4>{0, 0, 65536 * 300, 65536 * 16}));
    EXPECT_STREQ(sRecord.options.baseName, "base");
    EXPECT_EQ(sRecord.options.pageCount, 2);
    EXPECT_EQ(sRecord.options.pageSize, 128);

    ASSERT_EQ(model.textureCount, 2);
    EXPECT_STREQ(model.textures[0].name, "pack0");
    EXPECT_STREQ(model.textures[1].name, "pack1");
    // b.raw's polygon went to page 0 and moved first, with its opacity.
    EXPECT_THAT(std::vector<int32_t>(model.polyTexture, model.polyTexture + 3),
                ElementsAre(0, 1, 1));
    EXPECT_EQ(model.envMapOpacity[0], 20);
    EXPECT_EQ(model.envMapOpacity[1], 10);
    EXPECT_THAT(cornersOf(model, 0), ElementsAre(0, 2, 3));
    // u x 0.5 + 100 x list index, v x 0.25 + 1, in 16.16.
    const float mappedU = 255.999f * 0.5f + 100.0f; // 300 texels are taken as 255.999
    EXPECT_EQ(model.polys[0].corner[1][1], int32_t(double(mappedU) * 65536.0));
    EXPECT_EQ(model.polys[0].corner[2][2], int32_t((16.0f * 0.25f + 1.0f) * 65536.0f));
    EXPECT_EQ(model.polys[1].corner[1][1], 32 * 65536);
    EXPECT_EQ(model.polys[1].corner[1][2], 65536);
}

TEST_F(KfmTools, APackerThatMadeNoPageLeavesTheModel) {
    using kfmtest::poly;
    SModel m = flat({{0, 0}, {1, 0}, {1, 1}}, {poly(1, {0, 1, 2})});
    CKeyFramedModel model;
    load(model, m);
    sRecord = SCramRecord{};
    sRecord.pages = 0;
    setKfmCramCalls(&RECORDING);
    model.packTexturePages("base", 1, 64);
    EXPECT_THAT(sRecord.added, ElementsAre("b.raw"));
    EXPECT_EQ(model.textureCount, 2);
    EXPECT_STREQ(model.textures[1].name, "b.raw");
    EXPECT_EQ(model.polyTexture[0], 1);
    // An abandoned cram keeps the model too, whatever page count an earlier cram left.
    sRecord = SCramRecord{};
    sRecord.written = 0;
    EXPECT_EQ(model.packTexturePages("base", 1, 64), 1);
    setKfmCramCalls(nullptr);
    EXPECT_EQ(model.textureCount, 2);
    EXPECT_STREQ(model.textures[1].name, "b.raw");
    // The texture packer itself (until it is built) makes no page either.
    model.packTexturePages("base", 1, 64);
    EXPECT_EQ(model.textureCount, 2);
    EXPECT_EQ(model.polys[0].corner[1][1], 65536 * 32);
}

// A used texture the packer's list has no room for: the model stays as it was and the reason
// names the texture (the editor shows it).
TEST_F(KfmTools, ATextureTheListCannotHoldLeavesTheModelAndSaysWhy) {
    using kfmtest::poly;
    SModel m = flat({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {poly(0, {0, 1, 2}), poly(1, {0, 2, 3})});
    CKeyFramedModel model;
    load(model, m);
    const int32_t u = model.polys[1].corner[1][1];
    sRecord = SCramRecord{};
    sRecord.full = "b.raw";
    setKfmCramCalls(&RECORDING);
    clearFailReason();
    EXPECT_EQ(model.packTexturePages("base", 1, 64), 0);
    setKfmCramCalls(nullptr);
    EXPECT_THAT(pendingFailReason(),
                HasSubstr("texture b.raw does not fit the packer's list of 250 textures"));
    clearFailReason();
    EXPECT_EQ(model.textureCount, 2);
    EXPECT_STREQ(model.textures[1].name, "b.raw");
    EXPECT_EQ(model.polyTexture[1], 1);
    EXPECT_EQ(model.polys[1].corner[1][1], u);
}

} // namespace
