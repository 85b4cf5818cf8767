// raytrace_build_test.cpp - building the world geometry: the building list and its bounds, the
// cube order, the grid that crunch sizes, and cutting generated levels into cubes (the pieces
// keep every ground type's area and stay in their cube's box).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <array>
#include <cmath>

#include "scene/world/raytrace.h"
#include "shape/design.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"

// These tests fill the one global gRaytrace, either through geotest::build or by hand with init
// and addTriangle, and then read back its bounds, grid counts and cubes. Each test starts from its
// own init or build, so what an earlier test left behind does not matter. The two expect helpers
// take no grid argument and look at whatever was built last, so they must come after the build.
// Inputs that end the program run inside EXPECT_EXIT, whose child process takes the exit and
// leaves the parent's gRaytrace as it was.
GRIM_TEST_PROGRAM_FOLDER();

using geotest::STri;

namespace {

// Every cube keeps V and T both zero or both positive, voxel bits exactly when it has
// triangles, and its triangles inside its box.
void expectCubesConsistent(float tolerance) {
    const int64_t cells = gRaytrace.cellCount();
    for (int64_t i = 0; i < cells; ++i) {
        const CMorvexCube& c = gRaytrace.cubes[i];
        ASSERT_EQ(c.vertexCount == 0, c.triangleCount == 0) << "cube " << i;
        EXPECT_EQ(c.voxelBits != nullptr, c.triangleCount > 0) << "cube " << i;
        CVector origin;
        gRaytrace.getCellOrigin(origin, int32_t(i));
        // Compared without tolerance: the box stored in the cube and the origin worked out from
        // its index must be the same floats.
        EXPECT_EQ(origin.x, c.minimum.x);
        EXPECT_EQ(origin.z, c.minimum.z);
        for (int32_t v = 0; v < c.vertexCount; ++v) {
            const CVector& p = c.vertices[v];
            // The tolerance absorbs float rounding in corners that the cutting computed on a cube
            // face.
            EXPECT_TRUE(p.x >= c.minimum.x - tolerance && p.x <= c.maximum.x + tolerance &&
                        p.y >= c.minimum.y - tolerance && p.y <= c.maximum.y + tolerance &&
                        p.z >= c.minimum.z - tolerance && p.z <= c.maximum.z + tolerance)
                << "cube " << i << " vertex " << v;
        }
    }
}

void expectAreasKept(const std::vector<STri>& level) {
    const std::map<int, double> in = geotest::inputAreas(level);
    const std::map<int, double> out = geotest::cubeAreas();
    // Equal sizes, together with every input type being found below, mean that the cubes hold no
    // ground type the level lacks.
    ASSERT_EQ(in.size(), out.size());
    for (const auto& [ground, a] : in) {
        ASSERT_TRUE(out.count(ground)) << ground;
        // The tolerance is relative: a ground type covering 180 square units may be off by 0.018.
        EXPECT_NEAR(out.at(ground), a, 1e-4 * a) << "ground type " << ground;
    }
}

} // namespace

TEST(RaytraceBuild, InitAndBounds) {
    gRaytrace.init();
    // The bounds start inside out, so the first triangle's corners replace both ends.
    for (float v : {gRaytrace.minimum.x, gRaytrace.minimum.y, gRaytrace.minimum.z})
        EXPECT_EQ(v, 99999.8984375f);
    for (float v : {gRaytrace.maximum.x, gRaytrace.maximum.y, gRaytrace.maximum.z})
        EXPECT_EQ(v, -99999.8984375f);
    gRaytrace.addTriangle(CVector(0, 0, 0), CVector(1, 2, 3), CVector(-1, 5, 0), 300);
    EXPECT_EQ(gRaytrace.minimum.x, -1.0f);
    EXPECT_EQ(gRaytrace.minimum.y, 0.0f);
    EXPECT_EQ(gRaytrace.minimum.z, 0.0f);
    EXPECT_EQ(gRaytrace.maximum.x, 1.0f);
    EXPECT_EQ(gRaytrace.maximum.y, 5.0f);
    EXPECT_EQ(gRaytrace.maximum.z, 3.0f);
    EXPECT_EQ(gRaytrace.triangleCount, 1);
    // Only the low byte of the ground type is kept: 300 becomes 44.
    EXPECT_EQ(gRaytrace.groundTypes[0], 300 & 0xFF);
    // No build follows to release the list, so the test frees it itself.
    gRaytrace.freeTriList();
}

namespace {

// Adds 199,999 triangles, reports it, and adds one more.
void addOneTooMany() {
    gRaytrace.init();
    const CVector a(0, 0, 0), b(1, 0, 0), c(0, 0, 1);
    for (int i = 0; i < MAX_BUILD_TRIANGLES - 1; ++i) gRaytrace.addTriangle(a, b, c, 1);
    // The line on stderr shows that the 199,999th triangle was accepted. The death test matches it
    // together with the fatal message, so the stop has to come from the very next add.
    std::fprintf(stderr, "added %d\n", gRaytrace.triangleCount);
    gRaytrace.addTriangle(a, b, c, 1);
}

} // namespace

TEST(RaytraceBuildDeathTest, TheTwoHundredThousandthTriangleStops) {
    EXPECT_EXIT(addOneTooMany(), testing::ExitedWithCode(1),
                testing::HasSubstr("added 199999\nFatal: CMorvexRaytrace::addTriangle - Too many "
                                   "triangles!"));
}

TEST(RaytraceBuild, CubeOrderAndLookUp) {
    std::vector<STri> level;
    geotest::addQuad(level, 1, 0.0f, 0.0f, 25.0f, 0.0f, 35.0f, 1, 1); // x 0..35, z 0..25
    // This upright triangle raises the level to y = 15, which gives the second layer of cubes.
    level.push_back({{CVector(0, 0, 0), CVector(0, 15, 0), CVector(1, 0, 0)}, 1});
    geotest::build(level);
    ASSERT_EQ(gRaytrace.nx, 4);
    ASSERT_EQ(gRaytrace.ny, 2);
    ASSERT_EQ(gRaytrace.nz, 3);
    // z runs fastest, then y, then x: the index is x * ny * nz + y * nz + z. With 4 x 2 x 3 cubes
    // a step in x is 6 and a step in y is 3, and cube (3, 1, 2) is 18 + 3 + 2 = 23, the last of
    // 24.
    EXPECT_EQ(gRaytrace.getCube(1, 0, 0) - gRaytrace.getCube(0, 0, 0), gRaytrace.ny * gRaytrace.nz);
    EXPECT_EQ(gRaytrace.getCube(0, 1, 0) - gRaytrace.getCube(0, 0, 0), gRaytrace.nz);
    EXPECT_EQ(gRaytrace.getCube(3, 1, 2), &gRaytrace.cubes[gRaytrace.cellCount() - 1]);
    // Each axis needs its own range check. Cube (0, 2, 0) would otherwise give index 6, which is
    // the valid cube (1, 0, 0).
    for (const auto& c :
         {std::array<int, 3>{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {4, 0, 0}, {0, 2, 0}, {0, 0, 3}})
        EXPECT_EQ(gRaytrace.getCube(c[0], c[1], c[2]), nullptr);
    CVector origin;
    // Index 11 is cube (1, 1, 2), so the look-up has to undo the same order.
    gRaytrace.getCellOrigin(origin, 1 * 6 + 1 * 3 + 2);
    EXPECT_FLOAT_EQ(origin.x, gRaytrace.cellSize.x);
    EXPECT_FLOAT_EQ(origin.y, gRaytrace.cellSize.y);
    EXPECT_FLOAT_EQ(origin.z, 2 * gRaytrace.cellSize.z);
}

TEST(RaytraceBuild, CrunchSizesTheGrid) {
    struct SCase {
        float xMax;
        int32_t nx;
        float cell;
    };
    // The counts fit one cube per whole 10 units plus one, with the extent then shared out evenly:
    // 25 gives 3 cubes of 8.33, and exactly 10 already gives 2 cubes of 5.
    for (const SCase& c :
         {SCase{25.0f, 3, 25.0f / 3.0f}, SCase{9.0f, 1, 9.0f}, SCase{10.0f, 2, 5.0f}}) {
        SCOPED_TRACE(c.xMax);
        geotest::build({{{CVector(0, 0, 0), CVector(c.xMax, 0, 0), CVector(0, 1, 1)}, 1}});
        EXPECT_EQ(gRaytrace.nx, c.nx);
        EXPECT_FLOAT_EQ(gRaytrace.cellSize.x, c.cell);
        EXPECT_FLOAT_EQ(gRaytrace.voxelSize.x, c.cell / 8);
        EXPECT_EQ(gRaytrace.triangles, nullptr); // the building list is gone
    }
    // A flat level: one layer of height 0.
    geotest::build({{{CVector(0, 4, 0), CVector(30, 4, 0), CVector(0, 4, 12)}, 7}});
    EXPECT_EQ(gRaytrace.ny, 1);
    EXPECT_EQ(gRaytrace.cellSize.y, 0.0f);
    EXPECT_EQ(gRaytrace.minimum.y, gRaytrace.maximum.y);
    // The triangle lies on the bottom and top planes of its cubes at once. Its 180 square units
    // survive only if the cutting counts points on a plane as inside.
    expectAreasKept({{{CVector(0, 4, 0), CVector(30, 4, 0), CVector(0, 4, 12)}, 7}});
    // Nothing at all: one empty cube at the origin.
    geotest::build({});
    // With no triangle to move them, the inside-out bounds from init must not reach the grid; they
    // end up as zeros.
    EXPECT_EQ(gRaytrace.cellCount(), 1);
    EXPECT_EQ(gRaytrace.cubes[0].triangleCount, 0);
    EXPECT_EQ(gRaytrace.cubes[0].minimum.x, 0.0f);
    EXPECT_EQ(gRaytrace.cubes[0].maximum.y, 0.0f);
    EXPECT_EQ(gRaytrace.maximum.z, 0.0f);
}

TEST(RaytraceBuild, GeneratedLevelsKeepTheirAreaPerGroundType) {
    for (uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        const std::vector<STri> level = geotest::randomTriangles(1500, 0, 60, 6, seed);
        geotest::build(level);
        // Cutting changes the number of triangles, so the area per ground type is what can be
        // compared.
        expectAreasKept(level);
        expectCubesConsistent(1e-4f);
    }
    const std::vector<STri> rooms = geotest::roomLevel(40, 3);
    geotest::build(rooms);
    EXPECT_EQ(gRaytrace.nx, 10);
    EXPECT_EQ(gRaytrace.ny, 4);
    expectAreasKept(rooms);
    expectCubesConsistent(1e-4f);
}

namespace {

// count small triangles, all in one cube.
std::vector<STri> crowdedCube(int count) {
    std::vector<STri> tris;
    for (int i = 0; i < count; ++i) {
        // Rows of 50: x stays below 5 and z reaches 3.99 at i = 6666, so the level is under 10
        // units on each axis and makes a single cube. Nothing is cut, and each triangle stays one
        // piece with three points.
        const float x = float(i % 50) * 0.1f, z = float(i / 50) * 0.03f;
        tris.push_back({{CVector(x, 0, z), CVector(x + 0.05f, 0, z), CVector(x, 0.05f, z)}, 1});
    }
    return tris;
}

} // namespace

TEST(RaytraceBuild, SixThousandSixHundredSixtySixPiecesFitInOneCube) {
    geotest::build(crowdedCube(6666)); // 19,998 points
    ASSERT_EQ(gRaytrace.cellCount(), 1);
    EXPECT_EQ(gRaytrace.cubes[0].triangleCount, 6666);
}

TEST(RaytraceBuildDeathTest, OnePieceMoreStops) {
    // One more triangle takes the points from 19,998 to 20,001, the two numbers in the message
    // being points and pieces.
    EXPECT_EXIT(geotest::build(crowdedCube(6667)), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too many! 20001, 6667"));
}

TEST(RaytraceBuildDeathTest, AGridBeyondTheIntegerRangeStops) {
    // An extent of 180,000 asks for about 18,000 cubes per axis, some 5.8 trillion in all, far
    // beyond 32 bits. The corners stay within the 99,999.9 that init starts the bounds from, so
    // the bounds still follow them.
    EXPECT_EXIT(geotest::build({{{CVector(-90000, -90000, -90000), CVector(90000, 90000, 90000),
                                  CVector(0, 1, 2)},
                                 1}}),
                testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CMorvexRaytrace::allocNewCubeList - Out of memory!"));
}
