// reduce_test.cpp - the shape editor's workspace helpers and its silent batch tools: planes and
// normals, vertex welding, triangle merging and the clean-up of duplicates and degenerates.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "shape/design.h"
#include "shape/reduce.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

void clearWorkspace() {
    gDesignModel.pointCount = 0;
    gDesignModel.polygonCount = 0;
}

int32_t addPoint(float x, float y, float z) {
    gDesignModel.point[gDesignModel.pointCount] = {x, y, z, 0, 0};
    return gDesignModel.pointCount++;
}

// An emptied workspace holding these points.
void setPoints(std::initializer_list<std::array<float, 3>> points) {
    clearWorkspace();
    for (const std::array<float, 3>& p : points) addPoint(p[0], p[1], p[2]);
}

SDesignPolygon& addPolygon(std::initializer_list<int32_t> vertices, const char* source = "") {
    SDesignPolygon& p = gDesignModel.polygon[gDesignModel.polygonCount++];
    std::memset(&p, 0, sizeof p);
    p.kind = 1;
    std::strcpy(p.sourceTexture, source);
    for (int32_t v : vertices) p.vertex[p.vertexCount++] = v;
    return p;
}

// A unit square in y = 0 split along its diagonal, both triangles facing the same way.
void splitSquare(const char* first, const char* second) {
    setPoints({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
    addPolygon({0, 1, 2}, first);
    addPolygon({0, 2, 3}, second);
    designComputeNormals();
}

} // namespace

TEST(DesignWorkspace, PlanesAndNormals) {
    clearWorkspace();
    addPoint(0, 0, 0);
    addPoint(1, 0, 0);
    addPoint(0, 0, 1);
    addPoint(5, 5, 5); // used by no polygon: keeps its normal
    gDesignModel.normal[3] = {0.25f, 0.5f, 0.75f, 0, 0};
    addPolygon({0, 1, 2});
    addPolygon({0, 0, 1}); // coincident points: plane (0, 0, 0, 0)
    designComputeNormals();
    const float* plane = gDesignModel.polygon[0].plane;
    EXPECT_FLOAT_EQ(plane[0], 0.0f);
    EXPECT_FLOAT_EQ(std::fabs(plane[1]), 1.0f);
    EXPECT_FLOAT_EQ(plane[3], 0.0f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(gDesignModel.polygon[1].plane[k], 0.0f);
    EXPECT_FLOAT_EQ(std::fabs(gDesignModel.normal[2].y), 1.0f);
    EXPECT_EQ(gDesignModel.normal[3].x, 0.25f);

    // Two opposite faces on one point: the sum is below 0.001, the normal becomes zero.
    clearWorkspace();
    addPoint(0, 0, 0);
    addPoint(1, 0, 0);
    addPoint(0, 0, 1);
    addPolygon({0, 1, 2});
    addPolygon({0, 2, 1});
    designComputeNormals();
    EXPECT_EQ(gDesignModel.normal[0].y, 0.0f);
}

TEST(DesignWorkspace, RemovingUnusedVerticesRenumbers) {
    clearWorkspace();
    for (int i = 0; i < 6; ++i) addPoint(float(i), 0, 0);
    addPolygon({5, 1, 3});
    designRemoveUnusedVertices();
    ASSERT_EQ(gDesignModel.pointCount, 3);
    EXPECT_EQ(gDesignModel.point[0].x, 1.0f);
    EXPECT_EQ(gDesignModel.point[2].x, 5.0f);
    EXPECT_EQ(gDesignModel.polygon[0].vertex[0], 2);
    EXPECT_EQ(gDesignModel.polygon[0].vertex[1], 0);
    EXPECT_EQ(gDesignModel.polygon[0].vertex[2], 1);
    designRemoveUnusedVertices(); // every point used: nothing changes
    EXPECT_EQ(gDesignModel.pointCount, 3);
}

TEST(ReduceVertices, WeldsStrictlyWithinTheToleranceIntoTheLowerX) {
    struct SCase {
        float gap;
        int32_t points;
    };
    for (const SCase& c : {SCase{0.05f, 3}, SCase{0.1f, 4}, SCase{0.0f, 3}}) {
        SCOPED_TRACE(c.gap);
        clearWorkspace();
        addPoint(c.gap, 0, 0); // index 0, the higher x
        addPoint(0.0f, 0, 0);
        addPoint(3, 1, 0);
        addPoint(4, 0, 1);
        addPolygon({0, 2, 3});
        addPolygon({1, 3, 2});
        reduceVertices(0.1f, -1.0f, -1);
        EXPECT_EQ(gDesignModel.pointCount, c.points);
        if (c.points == 3) {
            EXPECT_EQ(gDesignModel.polygon[0].vertex[0], gDesignModel.polygon[1].vertex[0]);
            EXPECT_EQ(gDesignModel.point[gDesignModel.polygon[0].vertex[0]].x, 0.0f);
        }
    }
}

TEST(ReduceVertices, DropsTrianglesThatCollapse) {
    setPoints({{0, 0, 0}, {0.001f, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    addPolygon({0, 1, 2}); // collapses when 0 and 1 weld
    addPolygon({0, 2, 3});
    reduceVertices(0.01f, -1.0f, -1);
    EXPECT_EQ(gDesignModel.polygonCount, 1);
    EXPECT_EQ(gDesignModel.pointCount, 3);
}

TEST(MergePolygons, SquareBecomesOneQuadOnlyWithEqualSecondNames) {
    splitSquare("a", "a");
    mergePolygons(1.0f, 0, -1);
    ASSERT_EQ(gDesignModel.polygonCount, 1);
    EXPECT_EQ(gDesignModel.polygon[0].vertexCount, 4);
    EXPECT_STREQ(gDesignModel.polygon[0].sourceTexture, "a");
    designComputePlane(gDesignModel.polygon[0]);
    EXPECT_NEAR(std::fabs(gDesignModel.polygon[0].plane[1]), 1.0f, 1e-6f);

    splitSquare("a", "b");
    mergePolygons(1.0f, 0, -1);
    EXPECT_EQ(gDesignModel.polygonCount, 2);
}

TEST(MergePolygons, ConcaveQuadStaysTwoTriangles) {
    // An arrow: (0,0), (2,1), (0,2) and the dent (1,1), all in y = 0.
    setPoints({{0, 0, 0}, {2, 0, 1}, {0, 0, 2}, {1, 0, 1}});
    addPolygon({0, 1, 2, 3});
    EXPECT_LT(designAngleSum(gDesignModel.polygon[0]), 359.5);
    gDesignModel.polygonCount = 0;
    addPolygon({0, 1, 3}, "a");
    addPolygon({3, 1, 2}, "a");
    designComputeNormals();
    mergePolygons(1.0f, 0, -1);
    EXPECT_EQ(gDesignModel.polygonCount, 2);
}

TEST(MergePolygons, OnlyTrianglesMergeAndDuplicatesGo) {
    // A fan of three triangles around point 0: the first two merge into a quad, the third is not
    // joined to the quad.
    setPoints({{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 2}, {-1, 0, 2}});
    addPolygon({0, 1, 2}, "a");
    addPolygon({0, 2, 3}, "a");
    addPolygon({0, 3, 4}, "a");
    addPolygon({0, 3, 4}, "a"); // a duplicate of the third
    designComputeNormals();
    mergePolygons(1.0f, 0, -1);
    ASSERT_EQ(gDesignModel.polygonCount, 2);
    EXPECT_EQ(gDesignModel.polygon[0].vertexCount + gDesignModel.polygon[1].vertexCount, 7);
}

TEST(DesignCleanUp, DegeneratesLoseTheirRepeatedIndex) {
    clearWorkspace();
    for (int i = 0; i < 5; ++i) addPoint(float(i), float(i * i), 0);
    addPolygon({0, 1, 1, 2}); // becomes (0, 1, 2)
    addPolygon({3, 3, 4});    // left with two vertices: deleted
    addPolygon({2, 3, 4});
    designRemoveDegenerates();
    ASSERT_EQ(gDesignModel.polygonCount, 2);
    EXPECT_EQ(gDesignModel.polygon[0].vertexCount, 3);
    EXPECT_EQ(gDesignModel.polygon[0].vertex[2], 2);
    EXPECT_EQ(gDesignModel.polygon[1].vertex[0], 2);
    EXPECT_EQ(designShareEdge(gDesignModel.polygon[0].vertex, 3, gDesignModel.polygon[1].vertex, 3),
              0);
    EXPECT_DOUBLE_EQ(designSafeAcos(2.0), 0.0);
    EXPECT_NEAR(designSafeAcos(-3.0), 3.14159265, 1e-8);
}
