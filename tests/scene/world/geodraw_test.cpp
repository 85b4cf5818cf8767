// geodraw_test.cpp - drawing the world geometry through the renderer's camera: colours by normal
// and by ground type, the visible range of a camera outside the grid, cubes hidden behind a wall
// culled by the face-visibility test, the visible-cube lists (PVS), the fatal limits, the voxel
// and display-part debug views, and golden images of a small level.
#include "tests/raster/screen_testutil.h"
#include "tests/raster/renderer_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "foundation/debugmem.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "scene/world/cubepart.h"
#include "scene/world/raytrace.h"
#include "sets/groundtypes.h"
#include "tests/scene/world/geometry_testutil.h"

using geotest::STri;
using screentest::CMappedScreen;

namespace {

constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

// A small level: a floor of ground type 2 over 0..40 on x and z, a box of ground type 6, a wall
// of ground type 7 and a sloped roof of type 12. Every face is seen from the camera's side: its
// stored normal points away from the camera (a segment from the camera moving along it hits).
std::vector<STri> smallLevel() {
    std::vector<STri> level;
    geotest::addQuad(level, 1, 0.0f, 0.0f, 40.0f, 0.0f, 40.0f, -1, 2);
    // The box: 12..20 on x, 0..6 on y, 14..22 on z; faces seen from outside.
    geotest::addQuad(level, 0, 12.0f, 0.0f, 6.0f, 14.0f, 22.0f, 1, 6);
    geotest::addQuad(level, 0, 20.0f, 0.0f, 6.0f, 14.0f, 22.0f, -1, 6);
    geotest::addQuad(level, 2, 14.0f, 12.0f, 20.0f, 0.0f, 6.0f, 1, 6);
    geotest::addQuad(level, 2, 22.0f, 12.0f, 20.0f, 0.0f, 6.0f, -1, 6);
    geotest::addQuad(level, 1, 6.0f, 14.0f, 22.0f, 12.0f, 20.0f, -1, 6);
    // A wall across the back.
    geotest::addQuad(level, 2, 34.0f, 2.0f, 38.0f, 0.0f, 12.0f, 1, 7);
    // A roof leaning over the left.
    level.push_back({{CVector(2, 9, 4), CVector(2, 9, 30), CVector(9, 3, 30)}, 12});
    level.push_back({{CVector(2, 9, 4), CVector(9, 3, 30), CVector(9, 3, 4)}, 12});
    return level;
}

class GeoDraw : public testing::Test {
protected:
    void SetUp() override { start(32); }
    void start(int bits) {
        mScreen.reset();
        rastertest::resetRasterState();
        mScreen = std::make_unique<CMappedScreen>(WIDTH, HEIGHT, bits);
        screentest::resetRenderer();
        camera(CVector(20, 14, -16), CVector(0.45f, 0.0f, 0.0f));
    }
    void TearDown() override { mScreen.reset(); }
    // The camera, and the top-level frame at the origin (the eye follows the camera).
    void camera(const CVector& position, const CVector& angles) {
        gRenderer->setCameraPosition(position);
        gRenderer->setCameraAngles(angles);
        gRenderer->translate(CVector(0, 0, 0));
    }
    void clearFrame() {
        std::fill(mScreen->pixels().begin(), mScreen->pixels().end(), 0);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) gScreen.zRowTable[y][x] = 0;
    }
    std::unique_ptr<CMappedScreen> mScreen;
};

// The renderer's line colour: drawLine3D makes it the screen's current colour before anything
// else (the two ends lie outside one plane, so nothing is drawn).
int32_t lineColour() {
    SVertex48 off{};
    off.screenX = int32_t(OUTCODE_OUTSIDE | OUTCODE_BEHIND);
    gRenderer->drawLine3D(off, off);
    return gScreen.currentColor;
}

// getPVS into an array of its own (which it leaks: the callers stop).
void getPVSOnce() {
    int32_t count = 0;
    int32_t* indices = nullptr;
    gRaytrace.getPVS(count, indices);
}

std::set<int32_t> drawnIndices() {
    std::set<int32_t> out;
    for (int32_t i = 0; i < gDrawnCubes.count; ++i)
        out.insert(int32_t(gDrawnCubes.cube[i] - gRaytrace.cubes));
    return out;
}

} // namespace

TEST_F(GeoDraw, ColoursByNormalAndByGroundType) {
    std::vector<STri> floor;
    geotest::addQuad(floor, 1, 0.0f, 0.0f, 40.0f, 0.0f, 40.0f, -1, 6);
    geotest::build(floor);
    gRaytrace.drawMode = 0;
    gRaytrace.draw(200.0f, 0);
    // (0, -127, 0) taken modulo 256: (0, 129, 0).
    EXPECT_EQ(uint32_t(gScreen.currentColor), packPixel32(0, 129, 0));
    EXPECT_EQ(mScreen->pixel(30, 75) & 0xFFFFFF, packPixel32(0, 129, 0));
    EXPECT_GT(gGeometryDrawCounters.rendered, 0);

    gRaytrace.drawMode = 3;
    gRaytrace.draw(200.0f, 0);
    EXPECT_EQ(lineColour(), 4); // ground type 6
    EXPECT_EQ(mScreen->pixel(30, 75) & 0xFFFFFF, 0xFFFFFFu);

    // The colour codes of the ground types.
    const int32_t codes[15] = {253, 5, 248, 2, 250, 248, 4, 3, 6, 1, 249, 1, 252, 7, 253};
    for (int32_t g = 0; g < 15; ++g) EXPECT_EQ(groundTypeRenderCode(g), codes[g]) << g;
    EXPECT_EQ(groundTypeRenderCode(-1), 253);

    gRaytrace.drawMode = 9;
    gRaytrace.draw(200.0f, 0);
    EXPECT_EQ(gRaytrace.drawMode, 1);
}

TEST_F(GeoDraw, ACameraOutsideTheGridGetsAClampedRange) {
    geotest::build(smallLevel());
    camera(CVector(-60, 10, 20), CVector(0.1f, 1.5708f, 0.0f)); // looking along +x
    gRaytrace.draw(300.0f, 0);
    const int32_t n[3] = {gRaytrace.nx, gRaytrace.ny, gRaytrace.nz};
    int64_t inRange = 1;
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(gRaytrace.visibleRange[k], 0);
        EXPECT_LE(gRaytrace.visibleRange[3 + k], n[k] - 1);
        inRange *= gRaytrace.visibleRange[3 + k] - gRaytrace.visibleRange[k] + 1;
    }
    EXPECT_EQ(gRaytrace.visibleRange[3], n[0] - 1);
    // The slabs from the camera's cell to the grid are visited too.
    EXPECT_GT(gGeometryDrawCounters.visited, inRange);
    EXPECT_GT(gGeometryDrawCounters.rendered, 0);
    int64_t empty = 0;
    for (int64_t i = 0; i < gRaytrace.cellCount(); ++i)
        empty += gRaytrace.cubes[i].voxelBits == nullptr;
    EXPECT_GT(empty, 0);
    EXPECT_LE(gGeometryDrawCounters.rotated, gRaytrace.cellCount() - empty);
    for (int32_t i = 0; i < gDrawnCubes.count; ++i)
        EXPECT_GT(gDrawnCubes.cube[i]->triangleCount, 0);
}

TEST_F(GeoDraw, CubesBehindAWallAreVisitedButNotDrawn) {
    // A wall at z = 3 filling the view of a camera at z = 1, boxes behind it from z = 20 on.
    std::vector<STri> level;
    geotest::addQuad(level, 2, 3.0f, 0.0f, 60.0f, 0.0f, 60.0f, 1, 2);
    for (int i = 0; i < 4; ++i) {
        const float x = 10.0f + 12.0f * float(i);
        geotest::addQuad(level, 2, 22.0f + 4.0f * float(i), x, x + 6, 20.0f, 40.0f, 1, 5);
    }
    level.push_back({{CVector(0, 0, 0), CVector(0, 0, 40), CVector(1, 0, 40)}, 1});
    geotest::build(level);
    camera(CVector(30, 30, 1), CVector(0, 0, 0));
    gRaytrace.draw(100.0f, 0);
    int32_t cameraCell[3];
    gRaytrace.pointToCell(cameraCell, CVector(30, 30, 1));
    const std::set<int32_t> drawn = drawnIndices();
    EXPECT_FALSE(drawn.empty());
    for (int32_t index : drawn) {
        CVector origin;
        gRaytrace.getCellOrigin(origin, index);
        int32_t cell[3];
        gRaytrace.pointToCell(cell, CVector(origin.x + 0.1f, origin.y + 0.1f, origin.z + 0.1f));
        EXPECT_LT(cell[2] - cameraCell[2], 2) << "cube " << index;
    }
    // Cubes behind passed the view volume but showed no face.
    EXPECT_GT(gGeometryDrawCounters.depthChecked, gGeometryDrawCounters.rendered);
    EXPECT_GT(gGeometryDrawCounters.visited, gGeometryDrawCounters.depthChecked);

    // Without the wall the boxes behind are drawn.
    level.erase(level.begin(), level.begin() + 2);
    geotest::build(level);
    clearFrame();
    gRaytrace.draw(100.0f, 0);
    EXPECT_GT(gGeometryDrawCounters.rendered, 2);
}

TEST_F(GeoDraw, VisibleCubeLists) {
    geotest::build(smallLevel());
    const std::vector<int32_t> list = {5, 0, 17, 3, int32_t(gRaytrace.cellCount() - 1)};
    gRaytrace.setPVS(int32_t(list.size()), list.data());
    EXPECT_EQ(gDrawnCubes.pvsValid, 1);
    int32_t count = 0;
    int32_t* indices = nullptr;
    gRaytrace.getPVS(count, indices);
    ASSERT_EQ(count, int32_t(list.size()));
    EXPECT_EQ(std::vector<int32_t>(indices, indices + count), list);
    CVector origin;
    gRaytrace.getCellOrigin(origin, 17);
    EXPECT_EQ(gDrawnCubes.origin[2].x, origin.x);
    EXPECT_EQ(gDrawnCubes.origin[2].y, origin.y);
    EXPECT_EQ(gDrawnCubes.origin[2].z, origin.z);

    // An index outside this grid: no PVS.
    const int32_t outside[2] = {1, int32_t(gRaytrace.cellCount())};
    gRaytrace.setPVS(2, outside);
    EXPECT_EQ(gDrawnCubes.pvsValid, 0);
    // A full draw makes one; with useList the next draw only draws it.
    gRaytrace.draw(200.0f, 0);
    ASSERT_EQ(gDrawnCubes.pvsValid, 1);
    gRaytrace.getPVS(count, indices);
    EXPECT_EQ(count, gDrawnCubes.count);
    gGeometryDrawCounters = SGeometryDrawCounters{};
    gRaytrace.draw(200.0f, 1);
    EXPECT_EQ(gGeometryDrawCounters.visited, 0);
    // Count 0: the flag is cleared and the next draw culls again.
    gRaytrace.setPVS(0, indices);
    EXPECT_EQ(gDrawnCubes.pvsValid, 0);
    gRaytrace.draw(200.0f, 1);
    EXPECT_GT(gGeometryDrawCounters.visited, 0);
    DEBUG_FREE(indices);
    // Loading another geometry takes the PVS with the old cube array.
    geotest::build(smallLevel());
    EXPECT_EQ(gDrawnCubes.pvsValid, 0);
}

TEST_F(GeoDraw, TheDebugViewsDrawSomething) {
    geotest::build(smallLevel());
    const int64_t box = gRaytrace.getCube(2, 0, 2) - gRaytrace.cubes;
    ASSERT_NE(gRaytrace.cubes[box].voxelBits, nullptr);
    gRenderer->setColor(255, 255, 255);
    gRaytrace.drawCubeVoxels(gRaytrace.cubes[box].voxelBits, 2, 0, 2);
    EXPECT_GT(mScreen->countNonZero(), 50);
    clearFrame();
    // Two triangles facing up (the part's planes face the camera above them).
    const float triangles[18] = {10, 2, 10, 10, 2, 30, 30, 2, 30, 10, 2, 10, 30, 2, 30, 30, 2, 10};
    CMorvexPart part;
    part.buildFromTriangles(2, triangles);
    part.draw();
    EXPECT_GT(mScreen->countNonZero(), 50);
    // A free-standing triangle draws as a depth face: facing the camera it shows, turned away
    // it does not (the renderer's facing test on its plane).
    clearFrame();
    gRenderer->setFaceCulling(1);
    CMorvexTriangle t;
    t.set(CVector(10, 1, 10), CVector(30, 1, 10), CVector(20, 1, 30));
    t.draw();
    const int away = mScreen->countNonZero();
    t.set(CVector(10, 1, 10), CVector(20, 1, 30), CVector(30, 1, 10));
    t.draw();
    EXPECT_EQ(away, 0);
    EXPECT_GT(mScreen->countNonZero(), 50);
}

// The depth buffer as grey levels, the nearest pixel white.
std::vector<uint32_t> depthImage(const CMappedScreen& screen) {
    uint32_t nearest = 1;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) nearest = std::max(nearest, screen.depth(x, y));
    std::vector<uint32_t> out;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const uint32_t g = uint32_t(uint64_t(screen.depth(x, y)) * 255 / nearest);
            out.push_back(g << 16 | g << 8 | g);
        }
    return out;
}

TEST_F(GeoDraw, GoldenImages) {
    // At 32 bits per pixel the flat spans write colour and depth; at 16 only depth (the frame
    // stays black), so the 16-bit images are of the depth buffer.
    geotest::build(smallLevel());
    for (int bits : {16, 32}) {
        start(bits);
        for (int mode : {0, 3}) {
            clearFrame();
            gRaytrace.drawMode = mode;
            gRaytrace.draw(200.0f, 0);
            const std::string name =
                "scene/geometry_mode" + std::to_string(mode) + "_" + std::to_string(bits);
            if (bits == 16) {
                EXPECT_EQ(mScreen->countNonZero(), 0);
                golden::expectImage("scene/geometry_depth_16", WIDTH, HEIGHT, depthImage(*mScreen));
            } else {
                golden::expectImage(name, WIDTH, HEIGHT, mScreen->rgb());
            }
            if (mode != 0) continue;
            // The same picture from the visible-cube list.
            const std::vector<uint32_t> frame = mScreen->rgb(), depth = depthImage(*mScreen);
            clearFrame();
            gRaytrace.drawPVS();
            EXPECT_EQ(mScreen->rgb(), frame);
            EXPECT_EQ(depthImage(*mScreen), depth);
        }
    }
}

TEST_F(GeoDraw, FatalLimits) {
    geotest::build(smallLevel());
    EXPECT_EXIT(getPVSOnce(), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CMorvexRenderer::getPVS - PVS is not valid!"));
    camera(CVector(20, 14, -16), CVector(0, 3.14159f, 0)); // looking away from the level
    gRaytrace.draw(50.0f, 0);
    EXPECT_EQ(gDrawnCubes.count, 0);
    EXPECT_EXIT(getPVSOnce(), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CMorvexRaytrace::getPVS - no cubes rendered???"));
    std::vector<int32_t> many(MAX_DRAWN_CUBES + 1, 0);
    EXPECT_EXIT(
        gRaytrace.setPVS(int32_t(many.size()), many.data()), testing::ExitedWithCode(1),
        testing::HasSubstr("Fatal: CMorvexRaytrace::setPVS - Too many drawn cubes in pvs!"));
    gRaytrace.setPVS(MAX_DRAWN_CUBES, many.data());
    EXPECT_EQ(gDrawnCubes.pvsValid, 1);
    camera(CVector(20, 14, -16), CVector(0.45f, 0.0f, 0.0f));
    gRaytrace.draw(200.0f, 0);
    ASSERT_GT(gDrawnCubes.count, 0);
    EXPECT_EXIT(
        {
            for (int i = 0; i < MAX_DRAWN_CUBES; ++i) gRaytrace.drawCube(2, 0, 2, 0);
        },
        testing::ExitedWithCode(1),
        testing::HasSubstr("Fatal: Too many drawn cubes.  Need to recompile."));
    CMorvexCube& cube = gRaytrace.cubes[0];
    cube.freeMemory();
    cube.vertexCount = GLOBAL_VERTEX_COUNT + 1;
    cube.triangleCount = 1;
    cube.allocMemory();
    EXPECT_EXIT(cube.draw(0), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CMorvexCube::rotateVerticies - tried to rotate 20001 "
                                   "vertices, but GLOBAL_VERTEX_COUNT = 20000"));
}
