// pathmap_test.cpp - path maps on levels built in the test: the straight, open-line and searched
// answers, the height check, cancelling moves, retargeting, the registry, invalidation by
// obstacles, the debug drawing of the cached floors against a golden image, and the search against the test's own breadth-first search on generated mazes.
#include "tests/scene/scenerig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "foundation/frametime.h"
#include "sets/pathmap.h"
#include "tests/sets/querytest.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"


using namespace querytest;

namespace {

constexpr float PI = 3.14159265358979f;

// A vertical wall from (x0, z0) to (x1, z1), 20 units tall.
void addWall(float x0, float z0, float x1, float z1) {
    gRaytrace.addTriangle(CVector(x0, 0, z0), CVector(x1, 0, z1), CVector(x1, 20, z1), 1);
    gRaytrace.addTriangle(CVector(x0, 0, z0), CVector(x1, 20, z1), CVector(x0, 20, z0), 1);
}

// A floor over 0..100 (floor in voxel layer 0) with a wall at x = 30 from
// z = 0 to 40 and a wall at x = 80 that gives the level its height.
void wallLevel() {
    resetWorld([] {
        addFloor(0.0f, 0.0f, 100.0f, 5);
        addWall(30, 0, 30, 40);
        addWall(80, 0, 80, 100);
    });
}

float straightHeading(const CVector& from, const CVector& to) {
    return std::atan2(to.x - from.x, to.z - from.z);
}

TEST(PathMaps, StraightOpenAndOwnColumn) {
    wallLevel();
    CPathMap map;
    const CVector target(20, 1, 20);
    map.setTarget(target, 1);
    CVector out;
    const CVector far(90, 1, 20); // 56 columns away
    EXPECT_EQ(map.getDirectionTo(far, out, 0), 2);
    EXPECT_NEAR(out.y, straightHeading(far, target), 1e-5f);
    const CVector own(20.3f, 1, 20.4f);
    EXPECT_EQ(map.getDirectionTo(own, out, 0), 1);
    EXPECT_NEAR(out.y, straightHeading(own, target), 1e-5f);
    const CVector open(20, 1, 10);
    EXPECT_EQ(map.getDirectionTo(open, out, 0), 1);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    // The spread moves the aim 4 voxels across.
    const CVector open2(20, 1, 9);
    EXPECT_EQ(map.getDirectionTo(open2, out, 1), 1);
    EXPECT_NEAR(out.y, std::atan2(4.0f * gRaytrace.voxelSize.x, 11.0f), 1e-5f);
}

TEST(PathMaps, SearchAroundTheWallAndTheHeightCheck) {
    wallLevel();
    CPathMap map;
    CVector out;
    const CVector walker(40, 1, 20);
    map.setTarget(CVector(20, 1, 20), 1);
    EXPECT_EQ(map.getDirectionTo(walker, out, 0), 1);
    // Around the wall's end at z = 40: the first moves head north.
    EXPECT_NEAR(std::fabs(out.y), 0.0f, 0.2f);
    // A target 4 voxels above every floor is reached but refused by the height check.
    map.setTarget(CVector(20, 4.5f * gRaytrace.voxelSize.y, 20), 1);
    ASSERT_EQ(map.targetCell[1], 4);
    EXPECT_EQ(map.getDirectionTo(walker, out, 0), 2);
    EXPECT_NEAR(out.y, straightHeading(walker, map.target), 1e-5f);
}

TEST(PathMaps, CancellingMovesKeepTheFirstHeading) {
    wallLevel();
    CPathMap map;
    map.setTarget(CVector(20, 1, 40), 1);
    const CVector south(20, 1, 20); // the target lies straight north: no bias
    EXPECT_NEAR(map.getDirection(1, 2, 0, south), 0.0f, 1e-6f);
    EXPECT_NEAR(map.getDirection(3, 4, 0, south), PI * 0.5f, 1e-6f);
    EXPECT_NEAR(map.getDirection(3, 1, 0, south), PI * 0.25f, 1e-6f);
    EXPECT_NEAR(map.getDirection(3, 1, 3, south), std::atan2(2.0f, 1.0f), 1e-6f);
    const CVector west(0, 1, 40); // target due east: bias -0.01 x pi/2
    EXPECT_NEAR(map.getDirection(7, 0, 0, west), 0.75f * PI - 0.01f * PI * 0.5f, 1e-6f);
}

TEST(PathMaps, RetargetingWithoutForce) {
    wallLevel();
    const int32_t savedFrame = gFrameTime;
    gFrameTime = 0;
    CPathMap map;
    map.setTarget(CVector(20, 1, 20), 1);
    CVector out;
    const CVector q(20, 1, 10);
    map.getDirectionTo(q, out, 0);
    map.setTarget(CVector(23.9f, 1, 10), 0);
    EXPECT_EQ(map.target.x, 20.0f);
    EXPECT_EQ(map.lastPosition.x, 20.0f) << "nothing was cleared";
    map.setTarget(CVector(24, 1, 10), 0);
    EXPECT_EQ(map.target.x, 24.0f);
    // The timer running out refreshes the target whatever the distance.
    map.retargetTimer = 10;
    gFrameTime = 11;
    map.setTarget(CVector(24.5f, 1, 10), 0);
    EXPECT_EQ(map.target.x, 24.5f);
    EXPECT_EQ(map.retargetTimer, 16383);
    gFrameTime = savedFrame;
}

TEST(PathMaps, RegistryAndInvalidation) {
    wallLevel();
    const int32_t before = gPathMaps.count;
    {
        CPathMap a, b;
        EXPECT_EQ(gPathMaps.count, before + 2);
        EXPECT_EQ(gPathMaps.maps[before + 1], &b);
        a.unregister();
        EXPECT_EQ(gPathMaps.maps[before], &b);
        gPathMaps.maps[gPathMaps.count++] = &a; // back, for its destructor
        CVector out;
        a.setTarget(CVector(20, 1, 20), 1);
        b.setTarget(CVector(20, 1, 20), 1);
        a.getDirectionTo(CVector(40, 1, 20), out, 0);
        b.getDirectionTo(CVector(40, 1, 20), out, 0);
        ActorPtr crate = makeActor(CVector(50, 0, 60), 1);
        gSet.addObstacle(crate.get());
        for (CPathMap* m : {&a, &b}) {
            EXPECT_EQ(m->lastResult, 0);
            EXPECT_EQ(m->lastPosition.x, 1e30f);
            bool allInvalid = true;
            for (auto& row : m->floorKey)
                for (int32_t key : row) allInvalid = allInvalid && key == 0x7f7f7f7f;
            EXPECT_TRUE(allInvalid);
        }
        gSet.clearObstacles();
    }
    EXPECT_EQ(gPathMaps.count, before);
    // The cache gives the same map back for the same cell.
    CPathMap* first = getPathMapFor(CVector(20, 1, 20), 1);
    EXPECT_EQ(getPathMapFor(CVector(20.1f, 1, 20.1f), 1), first);
    EXPECT_NE(getPathMapFor(CVector(60, 1, 60), 1), first);
}

TEST(PathMaps, TooManyMaps) {
    const testhome::SChildRun run = testhome::runForked([] {
        std::vector<std::unique_ptr<CPathMap>> maps;
        while (gPathMaps.count < MAX_PATH_MAPS) maps.push_back(std::make_unique<CPathMap>());
        maps.pop_back();
        maps.push_back(std::make_unique<CPathMap>()); // the freed slot serves again
        maps.push_back(std::make_unique<CPathMap>());
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, testing::HasSubstr("Too many pathmaps!"));
}

// The test's own search: the same floors, climb and ledge rule, over a plain deque.
bool oracleReaches(CPathMap& map, int32_t sx, int32_t sz, int32_t h0, int32_t gx, int32_t gz) {
    std::vector<char> seen(PATH_MAP_SIZE * PATH_MAP_SIZE, 0);
    std::deque<std::array<int32_t, 3>> queue{{sx, h0, sz}};
    seen[sz * PATH_MAP_SIZE + sx] = 1;
    const int32_t dx[4] = {0, 1, 0, -1}, dz[4] = {1, 0, -1, 0};
    while (!queue.empty()) {
        if (seen[gz * PATH_MAP_SIZE + gx]) return true;
        const auto [x, h, z] = queue.front();
        queue.pop_front();
        int32_t f[4];
        bool ledge = false;
        for (int i = 0; i < 4; ++i) {
            f[i] = map.getFloor(z + dz[i], x + dx[i], h);
            if (h - f[i] >= gPathClimb) ledge = true;
        }
        if (ledge && !(x == sx && z == sz) && !(x == gx && z == gz)) continue;
        for (int i = 0; i < 4; ++i) {
            const int32_t nx = x + dx[i], nz = z + dz[i];
            if (nx < 0 || nz < 0 || nx >= PATH_MAP_SIZE || nz >= PATH_MAP_SIZE) continue;
            if (seen[nz * PATH_MAP_SIZE + nx] || std::abs(f[i] - h) >= gPathClimb) continue;
            seen[nz * PATH_MAP_SIZE + nx] = 1;
            queue.push_back({nx, f[i], nz});
        }
    }
    return seen[gz * PATH_MAP_SIZE + gx] != 0;
}

TEST(PathMaps, MazeSearchMatchesBreadthFirst) {
    std::mt19937 rng(51);
    int reached = 0, blocked = 0;
    for (int level = 0; level < 4; ++level) {
        resetWorld([&] {
            addFloor(0.0f, 0.0f, 100.0f, 5);
            // Random walls on a 10-unit lattice, and a few raised steps.
            std::uniform_int_distribution<int> cell(0, 9), coin(0, 2);
            for (int i = 0; i < 40; ++i) {
                const float x = float(cell(rng) * 10), z = float(cell(rng) * 10);
                if (coin(rng) == 0)
                    addWall(x, z, x + 10, z);
                else if (coin(rng) == 1)
                    addWall(x, z, x, z + 10);
                else
                    addFloor(float(coin(rng) + 1) * 1.25f, x + 2, x + 6, level + 1);
            }
            addWall(100, 0, 100, 100);
        });
        CPathMap map;
        map.setTarget(CVector(50, 1, 50), 1);
        std::uniform_real_distribution<float> spot(1.0f, 99.0f);
        for (int q = 0; q < 12; ++q) {
            const CVector from(spot(rng), 1, spot(rng));
            int32_t cell[3];
            gRaytrace.pointToVoxel(cell, from);
            const int32_t sx = cell[0] - map.origin[0], sz = cell[2] - map.origin[2];
            if (sx < 0 || sz < 0 || sx >= PATH_MAP_SIZE || sz >= PATH_MAP_SIZE) continue;
            for (gPathClimb = 1; gPathClimb <= 3; ++gPathClimb) {
                gPathSearch.startX = sx;
                gPathSearch.startZ = sz;
                gPathSearch.goalX = PATH_MAP_CENTRE;
                gPathSearch.goalZ = PATH_MAP_CENTRE;
                const bool got = map.search(cell[1]) != 0;
                const bool want =
                    oracleReaches(map, sx, sz, cell[1], PATH_MAP_CENTRE, PATH_MAP_CENTRE);
                EXPECT_EQ(got, want) << "level " << level << " query " << q;
                (got ? reached : blocked)++;
            }
        }
    }
    EXPECT_GT(reached, 0);
    EXPECT_GT(blocked, 0);
}

// The debug drawing: every floor a wide flood cached, seen from above, as translucent green over
// a black frame. Nothing is drawn in the shadow pass.
TEST(PathMaps, DrawShowsTheCachedFloors) {
    constexpr int WIDTH = 160, HEIGHT = 120;
    wallLevel();
    scenerig::CScreen screen(WIDTH, HEIGHT, 32);
    scenerig::useWhiteTexture();
    CPathMap map;
    map.setTarget(CVector(20, 1, 20), 1);
    map.computeWide();
    int cached = 0;
    for (int z = 0; z < PATH_MAP_SIZE; ++z)
        for (int x = 0; x < PATH_MAP_SIZE; ++x)
            cached += map.floorKey[z][x] >= -999 && map.floorKey[z][x] <= 999 &&
                      map.floor[z][x] >= 0;
    ASSERT_GT(cached, 100);
    CMorvexCamera camera;
    camera.init(HEIGHT);
    scenerig::place(camera, CVector(20, 40, -10), CVector(0.8f, 0, 0));
    camera.beginScene(0);
    gRenderer->setShadowMode(1);
    map.draw(0, 255, 0, 128);
    gRenderer->setShadowMode(0);
    for (uint32_t p : screen.rgb()) ASSERT_EQ(p, 0u);
    map.draw(0, 255, 0, 128);
    camera.endScene();
    const std::vector<uint32_t> image = screen.rgb();
    int green = 0;
    for (uint32_t p : image) green += ((p >> 8) & 0xFF) > 0;
    EXPECT_GT(green, WIDTH * HEIGHT / 10);
    golden::expectImage("sets/pathmap_draw", WIDTH, HEIGHT, image);
}

} // namespace
