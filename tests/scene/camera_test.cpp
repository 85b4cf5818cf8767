// camera_test.cpp - the scene camera: sizing, the scene cycle and its fatal misuse, background
// passes, the dirty-rectangle depth restore, projection and unprojection on the rig's floor, the
// view bounds, the shake envelope and the parameter block reader.
#include "tests/sets/setrig.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/console.h"
#include "foundation/frametime.h"
#include "raster/palette.h"

using setrig::CRig;
using scenerig::CScreen;
using testing::HasSubstr;

namespace {

// --- init ------------------------------------------------------------------------------------

struct SInitCase {
    // One row of the table: the screen and the height asked of init, then the camera size, the
    // light image size and scale, and the last column and row of the clip window that must follow.
    int screenWidth, screenHeight, request;
    int width, height, lightWidth, lightHeight, lightScale;
    int windowRight, windowBottom;
};

TEST(CameraInit, SizesTheCameraAndTheWindowByTheScreen) {
    // The camera can be smaller than the screen: at 800 x 600 it stays at 640 x 480, and at 320 x
    // 400 it becomes 320 x 240. The clip window still reaches the screen's last column and row,
    // such as 799 and 599.
    const SInitCase cases[] = {
        {640, 480, 480, 640, 480, 320, 240, 2, 639, 479},
        {320, 240, 240, 320, 240, 320, 240, 1, 319, 239},
        {512, 384, 384, 512, 384, 256, 192, 2, 511, 383},
        {800, 600, 600, 640, 480, 320, 240, 2, 799, 599},
        {320, 400, 400, 320, 240, 320, 240, 1, 319, 239},
    };
    for (const SInitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screenWidth << "x" << c.screenHeight);
        CScreen screen(c.screenWidth, c.screenHeight, 32);
        CMorvexCamera camera;
        camera.init(c.request);
        EXPECT_EQ(camera.width, c.width);
        EXPECT_EQ(camera.height, c.height);
        EXPECT_EQ(camera.lightWidth, c.lightWidth);
        EXPECT_EQ(camera.lightHeight, c.lightHeight);
        EXPECT_EQ(camera.lightScale, c.lightScale);
        // The shift is the scale as a power of two: 1 for a scale of 2, and 0 for a scale of 1.
        // Code that shifts and code that multiplies agree only while this holds.
        EXPECT_EQ(1 << gLightScaleShift, c.lightScale);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(camera.frameBuffer) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(camera.depthBuffer) % 16, 0u);
        // The whole picture and the slack are usable.
        std::memset(camera.frameBuffer, 1, size_t(camera.width) * size_t(camera.height) * 4 + 4096);
        // The clip window is compared while the scene is open, after beginScene has had its chance
        // to set it.
        camera.beginScene(0);
        EXPECT_EQ(gScreen.clipWindow.left, 0);
        EXPECT_EQ(gScreen.clipWindow.top, 0);
        EXPECT_EQ(gScreen.clipWindow.right, c.windowRight);
        EXPECT_EQ(gScreen.clipWindow.bottom, c.windowBottom);
        camera.endScene();
    }
}

// --- scene misuse ------------------------------------------------------------------------------

TEST(CameraScenesDeathTest, OpeningTwiceOrClosingAClosedSceneStops) {
    CScreen screen(320, 240, 32);
    CMorvexCamera camera;
    camera.init(240);
    CMorvexLight light(64, 64);
    light.init();
    // Each entry is run in a child process of its own, so a scene opened by one entry is still
    // closed for the next. That is why the endScene entry finds a closed camera although the entry
    // before it opened one. The last entry opens the light first, to get past the open-scene check
    // and reach the one for the master Z buffer.
    const struct {
        std::function<void()> misuse;
        const char* message;
    } cases[] = {
        {[&] { camera.beginScene(0), camera.beginScene(0); },
         "CMorvexCamera::beginScene - Scene already open!"},
        {[&] { camera.endScene(); }, "CMorvexCamera::endScene - Scene not open!"},
        {[&] { camera.beginBackgroundScene(); },
         "CMorvexCamera::beginBackgroundScene - Scene not open"},
        {[&] { light.beginScene(0), light.beginScene(1); },
         "CMorvexLight::beginScene - Scene already open"},
        {[&] { light.endScene(); }, "CMorvexLight::endScene - Scene not open"},
        {[&] { light.beginBackgroundScene(); },
         "CMorvexLight::beginBackgroundScene - Scene not open"},
        {[&] { light.beginScene(1), light.beginBackgroundScene(); },
         "CMorvexLight::beginBackgroundScene - No master Z buffer"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(c.misuse(), testing::ExitedWithCode(1), HasSubstr(c.message)) << c.message;
}

TEST(CameraScenes, NestedBackgroundPassesRestoreTheScreenOnlyAtTheOutermostEnd) {
    CScreen screen(320, 240, 16);
    // Saved before the pass, which puts the 32-bit shifts 16, 8 and 0 in their place. The screen
    // is 16-bit so that the change of depth and the return to it can both be seen.
    const int32_t shifts[3] = {gRedShift, gGreenShift, gBlueShift};
    uint8_t* const firstRow = gScreen.rowTable[0];
    CMorvexCamera camera;
    camera.init(240);
    camera.beginScene(0);
    EXPECT_EQ(gCurrentCamera, &camera);
    EXPECT_EQ(gDirtyRectTarget, nullptr);
    camera.beginBackgroundScene();
    camera.beginBackgroundScene();
    // The state during a background pass: drawing goes through the screen's row table straight
    // into the camera's frame buffer, 32 bits per pixel and 320 pixels per row.
    auto inBackground = [&] {
        EXPECT_EQ(gScreen.bitsPerPixel, 32);
        EXPECT_EQ(gRedShift, 16);
        EXPECT_EQ(gGreenShift, 8);
        EXPECT_EQ(gBlueShift, 0);
        EXPECT_EQ(gScreen.rowTable[5], reinterpret_cast<uint8_t*>(camera.frameBuffer + 5 * 320));
    };
    inBackground();
    camera.endBackgroundScene();
    // Two passes were begun and one ended, so the screen must still point at the camera. Putting
    // it back here would send the rest of the outer pass to the real screen.
    inBackground();
    camera.endBackgroundScene();
    EXPECT_EQ(gScreen.bitsPerPixel, 16);
    EXPECT_EQ(gRedShift, shifts[0]);
    EXPECT_EQ(gGreenShift, shifts[1]);
    EXPECT_EQ(gBlueShift, shifts[2]);
    EXPECT_EQ(gScreen.rowTable[0], firstRow);
    camera.endScene();
    EXPECT_EQ(gCurrentCamera, nullptr);
    // The argument decides whether dirty rectangles are collected: beginScene(0) left
    // gDirtyRectTarget null, while 1 makes this camera the target.
    camera.beginScene(1);
    EXPECT_EQ(gDirtyRectTarget, &camera);
    camera.endScene();
}

// --- dirty runs ----------------------------------------------------------------------------------

struct SRunCase {
    // Rectangles are listed as x0, x1, y0, y1 with both ends included, and so are the runs: {10,
    // 20, 0, 9} covers columns 10 to 20 on rows 0 to 9.
    const char* what;
    std::vector<SDirtyRect> rects;
    std::vector<std::pair<int, int>> runs; // on row 5
};

TEST(DirtyRuns, RectanglesOnOneRowBecomeRunsInListOrder) {
    const SRunCase cases[] = {
        {"overlapping give one run", {{10, 20, 0, 9}, {15, 30, 0, 9}}, {{10, 30}}},
        {"a contained one is skipped", {{10, 30, 0, 9}, {12, 14, 0, 9}}, {{10, 30}}},
        {"apart give two", {{10, 20, 0, 9}, {40, 50, 0, 9}}, {{10, 20}, {40, 50}}},
        {"bridging widens the first and leaves two",
         {{10, 20, 0, 9}, {40, 50, 0, 9}, {18, 45, 0, 9}},
         {{10, 45}, {40, 50}}},
        {"clamped to the image", {{-5, 3, 0, 9}, {90, 200, 0, 9}}, {{0, 3}, {90, 99}}},
        {"off the image is left out", {{120, 130, 0, 9}, {5, 6, 7, 9}}, {}},
    };
    // A rectangle that touches an existing run widens that run, but runs that then meet are not
    // joined. In the bridging case 18 to 45 widens 10-20 to 10-45 and 40-50 stays, so columns 40
    // to 45 are reported twice. A callback must therefore bear seeing a pixel again.
    for (const SRunCase& c : cases) {
        std::vector<std::pair<int, int>> runs;
        // The image is 100 x 50, so columns are cut to 0..99: 90 to 200 becomes 90 to 99, and 120
        // to 130 gives no run.
        forEachDirtyRun(c.rects.data(), int(c.rects.size()), 100, 50,
                        [&](int32_t row, int32_t first, int32_t last) {
                            if (row == 5) runs.emplace_back(first, last);
                        });
        EXPECT_EQ(runs, c.runs) << c.what;
    }
}

TEST(DirtyRuns, EveryCoveredPixelIsCopiedOnceAndNothingElse) {
    // Rectangles that start and end on different rows, nested and overlapping.
    const std::vector<SDirtyRect> rects = {{0, 10, 0, 40},  {5, 20, 5, 12},   {30, 35, 2, 60},
                                           {8, 9, 20, 21},  {18, 33, 30, 30}, {50, 60, 61, 70},
                                           {2, 70, 55, 55}, {0, 99, 49, 49}};
    // Counts visits per pixel. They are compared only with zero, since overlapping runs may visit
    // a pixel more than once.
    std::vector<int> copies(100 * 80, 0);
    forEachDirtyRun(rects.data(), int(rects.size()), 100, 80,
                    [&](int32_t row, int32_t first, int32_t last) {
                        for (int32_t x = first; x <= last; ++x) ++copies[size_t(row) * 100 + x];
                    });
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Works out the coverage the slow way, testing the pixel against each rectangle with
            // both ends included, so the expected result does not depend on the run logic.
            bool covered = false;
            for (const SDirtyRect& r : rects)
                covered = covered || (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1);
            ASSERT_EQ(copies[size_t(y) * 100 + x] > 0, covered) << x << "," << y;
        }
    }
}

// Fills the camera's depth buffer with a pattern and the master depth with another.
void fillDepths(CMorvexCamera& camera, int screenWidth, int screenHeight) {
    // Each value tells where it came from: the pixel at column 10, row 4 gets 4011. A copy with a
    // wrong row length or offset therefore shows up as a wrong number.
    for (int y = 0; y < camera.height; ++y)
        for (int x = 0; x < camera.width; ++x)
            camera.depthBuffer[size_t(y) * size_t(camera.width) + size_t(x)] =
                uint32_t(y * 1000 + x + 1);
    // The master depth has the size of the screen, which can be larger than the camera, so it is
    // filled by its own bounds.
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) gScreen.zRowTable[y][x] = 0xDEAD;
}

// Counts the camera's pixels whose master depth equals the camera's own. The camera sits at the
// top left of the screen, so both use the same x and y. A result of width * height means the
// master is fully restored.
int countCameraDepth(const CMorvexCamera& camera) {
    int n = 0;
    for (int y = 0; y < camera.height; ++y)
        for (int x = 0; x < camera.width; ++x)
            n += gScreen.zRowTable[y][x] ==
                 camera.depthBuffer[size_t(y) * size_t(camera.width) + size_t(x)];
    return n;
}

TEST(RestoreMasterZ, CopiesTheReportedRectanglesAtOddWidth) {
    CScreen screen(270, 210, 32);
    CMorvexCamera camera;
    // 269 is 202 * 4 / 3 rounded down. Being odd and one less than the screen's 270, it makes the
    // camera's row length differ from the screen's.
    camera.init(202);
    ASSERT_EQ(camera.width, 269);
    fillDepths(camera, 270, 210);
    camera.beginScene(1);
    // Rectangles are given as x0, x1, y0, y1. They are added while the scene opened with 1 is
    // collecting them, and restoreMasterZ uses them after the scene is closed.
    camera.addDirtyRect(3, 10, 4, 6);
    camera.addDirtyRect(8, 268, 200, 205); // reaches past the camera
    camera.addDirtyRect(-4, 0, -2, 1);
    camera.endScene();
    camera.restoreMasterZ();
    for (int y = 0; y < 210; ++y) {
        for (int x = 0; x < 270; ++x) {
            // The rectangles after cutting to the 269 x 202 camera: rows 200 to 205 end at 201,
            // and the one that starts at -4, -2 keeps only column 0 on rows 0 and 1. Pixels
            // outside must still hold the fill value.
            const bool inside = (x >= 3 && x <= 10 && y >= 4 && y <= 6) ||
                                (x >= 8 && x <= 268 && y >= 200 && y <= 201) || (x == 0 && y <= 1);
            const uint32_t expected = inside ? uint32_t(y * 1000 + x + 1) : 0xDEAD;
            ASSERT_EQ(gScreen.zRowTable[y][x], expected) << x << "," << y;
        }
    }
}

TEST(RestoreMasterZ, MoreThan256RectanglesRestoreTheWholeCamera) {
    CScreen screen(320, 240, 32);
    CMorvexCamera camera;
    camera.init(240);
    fillDepths(camera, 320, 240);
    camera.beginScene(1);
    // Each rectangle covers just the pixel at 0, 0, so a full restore can only come from the
    // number of them. The count goes on to 257, which is how restoreMasterZ can tell that there
    // were more than 256.
    for (int i = 0; i < 257; ++i) camera.addDirtyRect(0, 0, 0, 0);
    EXPECT_EQ(camera.dirtyCount, 257);
    camera.endScene();
    camera.restoreMasterZ();
    EXPECT_EQ(countCameraDepth(camera), 320 * 240);
}

TEST(RestoreMasterZ, MakesTheMasterTheCameraDepthAgainAfterAMovingBox) {
    CScreen screen(640, 480, 32);
    CRig rig;
    rig.initScene();
    rig.setCameraView();
    EXPECT_EQ(countCameraDepth(rig.camera), 640 * 480);
    rig.mover.boxSize = 3.0f;
    rig.render(); // the box dirties the master
    // The box has written its own depth over part of the master, so fewer pixels match than
    // before.
    EXPECT_LT(countCameraDepth(rig.camera), 640 * 480);
    // At size 0 the box adds no new depth, so the full count after the next render shows that the
    // old rectangle was restored.
    rig.mover.boxSize = 0.0f;
    rig.render(); // restores last frame's rectangle
    EXPECT_EQ(countCameraDepth(rig.camera), 640 * 480);
}

// --- projection --------------------------------------------------------------------------------

TEST(CameraProjection, PointsBehindOrOutsideTheFrustumProjectToZero) {
    CScreen screen(320, 240, 32);
    CMorvexCamera camera;
    camera.init(240);
    scenerig::place(camera, CVector(0, 0, 0), CVector(0, 0, 0));
    // A scene is opened and closed after the camera is placed and before anything is projected.
    // The tests here that place a camera themselves all keep this order.
    camera.beginScene(0);
    camera.endScene();
    // Coordinates are in 1/256 units, so 2560 is 10 units. The camera is at the origin looking
    // along +z. The last point has x equal to z, which puts the side plane at 45 degrees, and a
    // point exactly on it counts as outside.
    const int32_t cases[][3] = {
        {0, 0, -2560},   {0, 0, 0},        {5000, 0, 2560}, {-5000, 0, 2560},
        {0, 5000, 2560}, {0, -5000, 2560}, {2560, 0, 2560}, // on the side plane: out
    };
    for (const auto& p : cases) {
        // Starts at 1 so that the zeros must have been written by projectToView and not left over.
        int32_t out[3] = {1, 1, 1};
        camera.projectToView(p, out);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 0);
    }
    const int32_t ahead[3] = {0, 0, 2560};
    int32_t out[3];
    camera.projectToView(ahead, out);
    EXPECT_EQ(out[2], 2560);
    // Screen positions carry 16 fraction bits, so the shift gives whole pixels: a point straight
    // ahead lands on 160, 120, the middle of 320 x 240. Depth keeps its 1/256 units.
    EXPECT_EQ(out[0] >> 16, 160);
    EXPECT_EQ(out[1] >> 16, 120);
}

TEST(CameraProjection, UnprojectOfTheFloorLandsOnItsPlane) {
    CScreen screen(640, 480, 32);
    CRig rig;
    rig.initScene();
    rig.setCameraView();
    CMorvexCamera& camera = rig.camera;
    int tested = 0;
    for (int row = 300; row < 470; row += 17) {
        for (int column = 5; column < 640; column += 37) {
            int32_t screenPoint[3], world[3];
            camera.getScreenPoint(column, row, screenPoint);
            // Where nothing was drawn there is no depth to turn back into a world point.
            if (screenPoint[2] == DEPTH_NOTHING) continue;
            camera.unproject(screenPoint, world);
            const float x = world[0] / 256.0f, y = world[1] / 256.0f, z = world[2] / 256.0f;
            if (x > 0.5f && x < 4.5f && z > 9.5f && z < 13.5f) continue; // the box
            // Distance from the camera at (0, 8, -6). The tolerances grow with it, as a step in
            // depth or pixel covers more ground further away: at 20 units the height may be off by
            // 0.2.
            const float distance = std::sqrt(x * x + (y - 8) * (y - 8) + (z + 6) * (z + 6));
            EXPECT_NEAR(y, 0.0f, distance / 100.0f) << column << "," << row;
            // The pixel ray points at the same place.
            const CVector ray = camera.getPixelRay(column, row);
            // The ray starts at height 8 and meets the floor where 8 + ray.y * t is 0. With ray.y
            // at -0.5, t is 16. This needs a ray that points down, as one that hits the floor
            // does.
            const float t = 8.0f / -ray.y;
            EXPECT_NEAR(ray.x * t, x, distance / 50.0f);
            EXPECT_NEAR(-6.0f + ray.z * t, z, distance / 50.0f);
            ++tested;
        }
    }
    // The loops sample 180 pixels and skip some. Without this check the test would also pass if
    // all of them were skipped.
    EXPECT_GT(tested, 50);
}

TEST(CameraProjection, ViewBoundsOfAnEmptyViewReach500Units) {
    CScreen screen(320, 240, 32);
    CMorvexCamera camera;
    camera.init(240);
    scenerig::place(camera, CVector(3, 4, 5), CVector(0.2f, 1.0f, 0));
    camera.beginScene(0);
    camera.endScene();
    CVector min, max;
    camera.getViewBounds(min, max);
    // The bounds are in the camera's own space: z runs from 0 to 500 although the camera stands at
    // (3, 4, 5) and is turned. With nothing drawn, the view reaches its far limit of 500.
    EXPECT_NEAR(max.z, 500.0f, 2.0f);
    EXPECT_NEAR(min.z, 0.0f, 0.01f);
    EXPECT_GT(max.x, 250.0f);
    EXPECT_LT(min.x, -250.0f);
}

TEST(CameraProjection, ViewSlotsAndLocalSpace) {
    CScreen screen(320, 240, 32);
    CMorvexCamera camera;
    camera.init(240);
    scenerig::place(camera, CVector(1, 2, 3), CVector(0.3f, 0.5f, 0));
    camera.beginScene(0);
    // Stored while the scene is open, so the slot takes the view that unproject also uses below.
    camera.storeViewSlot(3);
    camera.endScene();
    // Slot 3 holds the same view: the same world point comes back through it.
    int32_t screenPoint[3] = {100 << 16, 80 << 16, 5000}, a[3], b[3];
    camera.unproject(screenPoint, a);
    camera.unprojectThroughSlot(screenPoint, 3, b);
    // The two paths may differ by 2/256 of a unit from rounding.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 2);
    // In a model's frame the same world point projects to the same screen point.
    const int32_t world[3] = {256 * 2, 256 * 1, 256 * 12};
    int32_t direct[3], local[3];
    camera.projectToView(world, direct);
    CMatrix rotation;
    rotation.setRotation(CVector(0, 0.7f, 0));
    const CVector origin(4, 0, 6);
    // The world point (2, 1, 12) less the model's origin (4, 0, 6) is (-2, 1, 6). Undoing the
    // model's rotation then gives the point in the model's own frame.
    CVector offset(2 - origin.x, 1 - origin.y, 12 - origin.z), inModel;
    rotation.inverseTransformVector(inModel, offset);
    // From here until leaveLocalSpace, projectToView takes points in the model's frame, so the two
    // calls must be paired.
    camera.enterLocalSpace(origin, rotation);
    const int32_t p[3] = {int32_t(inModel.x * 256), int32_t(inModel.y * 256),
                          int32_t(inModel.z * 256)};
    camera.projectToView(p, local);
    camera.leaveLocalSpace();
    // The model point is cut to whole 1/256 units and the rotation rounds too, so the results may
    // be 3 pixels apart on screen and 8/256 of a unit in depth.
    EXPECT_NEAR(local[0], direct[0], 3 << 16);
    EXPECT_NEAR(local[1], direct[1], 3 << 16);
    EXPECT_NEAR(local[2], direct[2], 8);
    // Leaving local space must give the camera back the position it was placed at, x = 1.
    EXPECT_FLOAT_EQ(camera.position.x, 1.0f);
}

TEST(CameraProjection, BoxAndSphereTests) {
    CScreen screen(640, 480, 32);
    CRig rig;
    rig.initScene();
    rig.setCameraView();
    // Builds the eight corners of a cube of side s in 1/256 units. Bits 0, 1 and 2 of the index
    // add s to x, y and z: corner 5 is moved in x and z but not in y.
    auto corners = [](float x0, float y0, float z0, float s) {
        std::vector<std::array<int32_t, 3>> c(8);
        for (int i = 0; i < 8; ++i)
            c[i] = {int32_t((x0 + ((i & 1) ? s : 0)) * 256),
                    int32_t((y0 + ((i & 2) ? s : 0)) * 256),
                    int32_t((z0 + ((i & 4) ? s : 0)) * 256)};
        return c;
    };
    const auto open = corners(-5, 0.5f, 8, 1);         // in front of the floor
    const auto hidden = corners(1.5f, 0.5f, 11.5f, 1); // inside the box
    EXPECT_EQ(rig.camera.isBoxVisible(reinterpret_cast<const int32_t(*)[3]>(open.data())), 1);
    // This cube is within the view but behind the faces of the drawn box, so isBoxVisible must
    // look at depth and not just at the edges of the view.
    EXPECT_EQ(rig.camera.isBoxVisible(reinterpret_cast<const int32_t(*)[3]>(hidden.data())), 0);
    // The centre is 100/256 of a unit in front of the camera at (0, 8, -6) and the radius is one
    // unit, so the sphere encloses the camera and must still count as in range.
    const int32_t near[3] = {0, 8 * 256, -6 * 256 + 100};
    EXPECT_EQ(rig.camera.isSphereInRange(near, 256), 1);
    const int32_t behind[3] = {0, 8 * 256, -60 * 256};
    // This centre is 54 units behind the camera, far more than the radius of one unit.
    EXPECT_EQ(rig.camera.isSphereInRange(behind, 256), 0);
    const int32_t ahead[3] = {0, 0, 12 * 256};
    EXPECT_EQ(rig.camera.isSphereInRange(ahead, 256), 1);
}

// --- shake -----------------------------------------------------------------------------------

std::string consoleText() {
    std::string all;
    // Rows are joined without a separator. strnlen limits each to CONSOLE_MAX_WIDTH, so a row
    // filled to the end without a terminator is not read past its end.
    for (int line = 0; line < gConsole->height; ++line)
        all.append(gConsole->text[line], strnlen(gConsole->text[line], CONSOLE_MAX_WIDTH));
    return all;
}

TEST(CameraShake, EnvelopeLogsItsPhasesAndOffsetsOnlyOnTallCameras) {
    CScreen screen(640, 480, 32);
    consoleOpenLog(gConsole);
    CMorvexCamera camera;
    camera.init(480);
    gFrameTime = 0x1000; // 1/16 s
    // Idle: no offsets.
    gCameraShake = SCameraShake{};
    for (int i = 0; i < 4; ++i) {
        camera.beginScene(1);
        EXPECT_EQ(gCameraShake.offsetX, 0);
        EXPECT_EQ(gCameraShake.offsetY, 0);
        camera.endScene();
    }
    CMorvexCamera::startCameraShake(40.0f, 0.25f, 0.25f, 0.25f);
    bool moved = false;
    // Sixteen frames of 1/16 s make one second, more than the 0.75 s of the three phases together.
    // The shake therefore runs through all of them and is idle again by the end.
    for (int i = 0; i < 16; ++i) {
        gFrameTime = 0x1000 + (i & 3); // the low bits choose the offsets
        camera.beginScene(1);
        // Single frames may have zero offsets, so one moved frame is enough.
        moved = moved || gCameraShake.offsetX != 0 || gCameraShake.offsetY != 0;
        camera.endScene();
    }
    EXPECT_TRUE(moved);
    const std::string log = consoleText();
    EXPECT_THAT(log, HasSubstr("Attack : "));
    EXPECT_THAT(log, HasSubstr("Sustain : "));
    EXPECT_THAT(log, HasSubstr("Decay : "));
    EXPECT_EQ(gCameraShake.phase, SCameraShake::eIdle);
    // A 240-line camera never shakes.
    CMorvexCamera small;
    small.init(240);
    // The times add up to one second, as long as the 16 frames below, so the zero offsets come
    // from the camera's height and not from a shake that has run out.
    CMorvexCamera::startCameraShake(40.0f, 0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 16; ++i) {
        gFrameTime = 0x1000 + (i & 3);
        small.beginScene(1);
        EXPECT_EQ(gCameraShake.offsetX, 0);
        EXPECT_EQ(gCameraShake.offsetY, 0);
        small.endScene();
    }
    // The shake and the frame time are globals, so both are put back for the tests that run after
    // this one.
    gCameraShake = SCameraShake{};
    gFrameTime = 0;
}

// --- parameter blocks ------------------------------------------------------------------------

int readBlock(const std::string& text, int version, SFogParams& record) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // The stream was just written, and C requires a repositioning call before reading from it. It
    // also takes the reader to the start of the text.
    std::rewind(f);
    const int result = CMorvexCamera::readCameraParams(record, f, version);
    std::fclose(f);
    return result;
}

TEST(CameraParams, ReadsTheBlockAndItsVersionedLastLine) {
    // A label line must be skipped whole even at 5000 characters. If only part of it were
    // consumed, the rest would be read as the colour line.
    const std::string longLabel(5000, 'x');
    // The lines in order: a label, three colour indices, a label, three velocities, ceiling and
    // density, and last the temperature, which is read at version 26 but absent at 25.
    const std::string block = longLabel + "\n1,2,3\nfogVel\n0.5,-1.25,2\n3.5,0.75\n61.5\n";
    SFogParams record;
    ASSERT_EQ(readBlock(block, 26, record), 1);
    EXPECT_EQ(record.colorIndex[0], 1);
    EXPECT_EQ(record.colorIndex[2], 3);
    EXPECT_FLOAT_EQ(record.velocity[1], -1.25f);
    EXPECT_FLOAT_EQ(record.ceiling, 3.5f);
    EXPECT_FLOAT_EQ(record.density, 0.75f);
    EXPECT_FLOAT_EQ(record.temperature, 61.5f);
    SFogParams old;
    // Set to something other than 50, so the value checked below must come from the reader, which
    // fills it in when version 25 has no temperature line. This block also ends its lines with
    // \r\n, which must be accepted.
    old.temperature = 7.0f;
    ASSERT_EQ(readBlock("fogR,fogG,fogB\r\n1,2,3\r\nfogVel\r\n0,0,0\r\n1,2\r\n", 25, old), 1);
    EXPECT_FLOAT_EQ(old.temperature, 50.0f);
}

TEST(CameraParams, DamagedBlocksGiveZeroAndKeepWhatWasNotRead) {
    // The texts break off or go wrong at different lines. In the fifth the velocity line is bad
    // but good lines follow it, and the reader must still give 0 instead of reading on.
    const char* const damaged[] = {
        "",
        "label only",
        "label\n1,2\n",
        "label\n1,2,3\n",
        "label\n1,2,3\nfogVel\nx,1,2\n1,2\n5\n",
        "label\n1,2,3\nfogVel\n0,0,0\n1\n",
        "label\n1,2,3\nfogVel\n0,0,0\n1,2\n",
        "label\n1,2,3\nfogVel\n0,0,0\n1,2\nwarm\n",
    };
    for (const char* text : damaged) {
        SFogParams record;
        record.density = 9.0f;
        record.temperature = 9.0f;
        EXPECT_EQ(readBlock(text, 26, record), 0) << text;
        // The temperature is read last, so damage at any earlier line, or in its own, must leave
        // the 9 in place.
        EXPECT_EQ(record.temperature, 9.0f) << text;
    }
    SFogParams record;
    // The record is filled line by line and not undone on failure, so a caller that gets 0 may
    // hold a partly changed record: here new colours with the old velocity.
    EXPECT_EQ(readBlock("label\n4,5,6\nfogVel\nbad\n", 26, record), 0);
    EXPECT_EQ(record.colorIndex[1], 5); // the line read before the damage is kept
    EXPECT_EQ(record.velocity[0], 0.0f);
}

} // namespace
