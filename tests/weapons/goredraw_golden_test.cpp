// goredraw_golden_test.cpp - golden images of the blood system and the fly swarm at 32 bits per
// pixel from a fixed camera with generated textures: floor and wall splats, pools at their first
// and last frames and footprints drawn by the decal pass; droplets in flight; nothing at all
// while "bloodFlag" is off; which decals the pass marks baked; a loaded wall splat's drip
// starting again; a swarm of 200 flies over a generated floor in software, which shows no fly
// at 16 bits per pixel; and the swarm's editor help.
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "actors/simrandom.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "weapons/flies.h"
#include "weapons/gore.h"

namespace {

constexpr int WIDTH = 160, HEIGHT = 120;
constexpr uint32_t GROUND = 0x808060;

// A 64 x 64 texture on a grey ramp: a splash of `lobes` lobes whose radius grows with `size`
// (0..1), with a stripe running down from its middle for `drip` (0..1) of the rest.
void writeSplash(const std::string& name, int lobes, double size, double drip) {
    std::vector<uint8_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double angle = std::atan2(y - 31.5, x - 31.5);
            const double radius = (6.0 + 22.0 * size) * (1.0 + 0.2 * std::sin(angle * lobes));
            const bool inside = std::hypot(x - 31.5, y - 31.5) < radius;
            const bool running = std::fabs(x - 31.5) < 2.5 && y > 32 && y < 32 + 31 * drip;
            texels[size_t(y * 64 + x)] = inside || running ? uint8_t(160 + (x + y) % 96) : 0;
        }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i / 3);
    testhome::writeFile("art/" + name + ".raw", texels);
    testhome::writeFile("art/" + name + ".act", palette);
}

// The droplets' grid: in each 16-texel cell a drop whose size grows with the picture number.
void writeDroplets() {
    std::vector<uint8_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int picture = (y / 16) * 4 + x / 16;
            const double d = std::hypot(x % 16 - 7.5, y % 16 - 7.5);
            texels[size_t(y * 64 + x)] = d < 2.0 + 0.35 * picture ? uint8_t(255 - 6 * picture) : 0;
        }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i / 3);
    testhome::writeFile("art/BGLOB.raw", texels);
    testhome::writeFile("art/BGLOB.act", palette);
}

void writeGoreTextures() {
    writeDroplets();
    writeSplash("FOOTSTEP", 2, 0.7, 0.0);
    char name[16];
    for (int v = 0; v < BLOOD_VARIANTS; ++v) {
        std::snprintf(name, sizeof name, "BHSP%d", v + 1);
        writeSplash(name, 3 + v, 0.6, 0.0);
        for (int f = 0; f < WALL_SPLAT_FRAMES; ++f) {
            std::snprintf(name, sizeof name, "BVSP%d-%02d", v + 1, f + 1);
            writeSplash(name, 3 + v, 0.3, f / 15.0);
        }
        for (int f = 0; f < POOL_FRAMES; ++f) {
            std::snprintf(name, sizeof name, "BPOL%d-%02d", v + 1, f + 1);
            writeSplash(name, 3 + v, f / 28.0, 0.0);
        }
    }
}

class GoreImage : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -40.0f, 40.0f, 1); });
        writeGoreTextures();
        allocTextureCache();
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) mScreen->setPixel(x, y, GROUND);
        screentest::resetRenderer();
        gSetCamera.ambient = 0xFFFF; // no set light: the full ambient lights the droplets
        gGame->simulatingFlag = 1;
        gGame->bloodFlag = 1;
        setSimRandomSeed(108);
        gGame->slamDT(1.0f / 60.0f);
        gGore->reset();
    }
    void TearDown() override {
        gGore->reset();
        gGame->simulatingFlag = 0;
        gGame->bloodFlag = 1;
        gSetCamera.ambient = 0;
        mScreen.reset();
        freeTextureCache();
    }
    // The camera at (0, 5, -2) looking along +z and down.
    static void aim() {
        CMorvexRenderer& r = *gRenderer;
        r.setCameraPosition(CVector(0.0f, 5.0f, -2.0f));
        r.setCameraAngles(CVector(0.8f, 0.0f, 0.0f));
        r.translate(CVector(0.0f, 0.0f, 0.0f));
    }
    std::vector<uint32_t> decals(int32_t all, int32_t markBaked) {
        aim();
        gGore->renderDecals(all, markBaked);
        return mScreen->rgb();
    }
    // Pixels that are no longer the ground.
    static int lit(const std::vector<uint32_t>& rgb) {
        int n = 0;
        for (uint32_t p : rgb) n += p != GROUND;
        return n;
    }
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

// Two floor splats (red, green), a wall splat whose drip starts, pools at their first and last
// frames and a walk of bloody prints fading out beside a plain one.
void addDecals() {
    const CVector facing(0, 0, -1);
    gGore->addSplat(CVector(-2.5f, 0.02f, 2), nullptr, 0);
    gGore->addSplat(CVector(-1.2f, 0.02f, 2.5f), nullptr, 1);
    gGore->addSplat(CVector(2.0f, 1.5f, 6), &facing, 0);
    for (int i = 0; i < 3; ++i) gGore->splats[i].variant = i;
    gGore->addBloodPool(CVector(-2.5f, 0, 6), 0);
    gGore->addBloodPool(CVector(1.0f, 0, 3), 0);
    gGore->pools[0].variant = 1;
    gGore->pools[1].variant = 2;
    gGore->pools[1].age = POOL_MAX_AGE;
    for (int i = 0; i < 4; ++i)
        gGore->addFootstep(CVector(3.0f, 0, 0.5f + 1.2f * float(i)), CVector(0, 0.2f, 0),
                           FOOTPRINT_BLOODY, 0xffff - 0x3000 * i, 0);
    gGore->addFootstep(CVector(-0.5f, 0, 0.5f), CVector(0, -0.3f, 0), FOOTPRINT_PLAIN, 0x4000, 0);
}

} // namespace

TEST_F(GoreImage, SplatsPoolsAndFootprintsOfTheDecalPass) {
    addDecals();
    const std::vector<uint32_t> rgb = decals(1, 0);
    golden::expectImage("weapons/gore_decals", WIDTH, HEIGHT, rgb);
    EXPECT_GT(lit(rgb), 450);
}

TEST_F(GoreImage, DropletsInFlightWithTheirTrails) {
    for (int i = 0; i < 6; ++i) {
        const CVector v(-1.0f + 0.4f * float(i), 3.0f - 0.5f * float(i), 0.0f);
        gGore->addBloodParticle(CVector(-1.2f + 0.5f * float(i), 1.5f, 1.5f), &v, i % 2);
        gGore->particles[i].picture = i * 3;
    }
    for (int i = 0; i < 6; ++i) gGore->advance();
    CMorvexRenderer& r = *gRenderer;
    r.setCameraPosition(CVector(0.0f, 1.6f, -0.5f));
    r.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
    r.translate(CVector(0.0f, 0.0f, 0.0f));
    gGore->renderParticles();
    const std::vector<uint32_t> rgb = mScreen->rgb();
    golden::expectImage("weapons/gore_droplets", WIDTH, HEIGHT, rgb);
    EXPECT_GT(lit(rgb), 150);
}

TEST_F(GoreImage, WithTheBloodFlagOffNothingIsDrawnButEverythingIsKept) {
    addDecals();
    const CVector v(0, 4, 0);
    gGore->addBloodParticle(CVector(0, 1, 3), &v, 0);
    gGame->bloodFlag = 0;
    EXPECT_EQ(lit(decals(1, 0)), 0);
    EXPECT_EQ(lit(decals(0, 1)), 0);
    gGore->renderParticles();
    EXPECT_EQ(lit(mScreen->rgb()), 0);
    EXPECT_EQ(gGore->splats[0].baked, 0) << "nothing drawn, nothing marked";
    gGore->advance();
    EXPECT_GT(gGore->splats[0].age, 0.0f);
    EXPECT_EQ(gGore->poolCount, 2);
}

TEST_F(GoreImage, ThePassMarksDecalsBakedOnceTheyHaveStoppedChanging) {
    addDecals();
    decals(1, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gGore->splats[i].baked, 0) << "all: none marked";
    decals(0, 0);
    EXPECT_EQ(gGore->splats[0].baked, 0) << "not without markBaked";
    decals(0, 1);
    EXPECT_EQ(gGore->splats[0].baked, 1) << "a floor splat at once";
    EXPECT_EQ(gGore->splats[2].baked, 0) << "a wall splat while its drip runs";
    EXPECT_EQ(gGore->pools[0].baked, 0) << "a pool while it spreads";
    EXPECT_EQ(gGore->pools[1].baked, 1) << "a pool past its last frame";
    EXPECT_EQ(gGore->footsteps[0].baked, 1);
    // The drip has run after 1.5 s (frame 4 + 12 = 16 would pass the last).
    for (int i = 0; i < 91; ++i) gGore->advance();
    decals(0, 1);
    EXPECT_EQ(gGore->splats[2].baked, 1);
    EXPECT_EQ(gGore->pools[0].baked, 0);
    for (int i = 0; i < 120; ++i) gGore->advance();
    decals(0, 1);
    EXPECT_EQ(gGore->pools[0].baked, 0) << "at 3.5 s its last frame shows";
    for (int i = 0; i < 10; ++i) gGore->advance();
    decals(0, 1);
    EXPECT_EQ(gGore->pools[0].baked, 1);
}

TEST_F(GoreImage, ALoadedWallSplatRunsItsDripAgainFromTheFifthFrame) {
    const CVector facing(0, 0, -1);
    gGore->addSplat(CVector(0, 1.5f, 4), &facing, 0);
    gGore->splats[0].variant = 2;
    for (int i = 0; i < 60; ++i) gGore->advance(); // 1 s: frame 12
    std::FILE* block = std::tmpfile();
    gGore->saveState(block);
    std::rewind(block);
    ASSERT_EQ(gGore->loadState(block), 1);
    std::fclose(block);
    decals(1, 0);
    EXPECT_GE(gTextureCache->find(0, "BVSP3-05.RAW"), 0);
    EXPECT_LT(gTextureCache->find(0, "BVSP3-13.RAW"), 0);
}

// --- The fly swarm ------------------------------------------------------------------------------

namespace {

class FlyImage : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -40.0f, 40.0f, 1); });
        rastertest::resetRasterState();
        screentest::resetRenderer();
        gGame->simulatingFlag = 1; // the simulation generator, seeded
        setSimRandomSeed(120);
        gGame->slamDT(1.0f / 60.0f);
        mSwarm.count = MAX_FLIES;
        mSwarm.boxSize = CVector(6, 3, 4);
        mSwarm.setPosition(CVector(0, 0, 4), CVector(0, 0, 0));
        mSwarm.setup();
        for (int i = 0; i < 20; ++i) mSwarm.process();
    }
    void TearDown() override { gGame->simulatingFlag = 0; }
    // The generated floor: a grey ground whose right half lies nearer than any fly in the
    // depth buffer; then the swarm drawn from (0, 2, -4) looking along +z. The render's answer
    // into visible.
    std::vector<uint32_t> draw(int bitsPerPixel, int* visible) {
        screentest::CMappedScreen screen(WIDTH, HEIGHT, bitsPerPixel);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                screen.setPixel(x, y, bitsPerPixel == 32 ? GROUND : 0x8410);
                gScreen.zRowTable[y][x] = x >= WIDTH / 2 ? 0xffffffffu : 0u;
            }
        CMorvexRenderer& r = *gRenderer;
        r.setCameraPosition(CVector(0.0f, 2.0f, -4.0f));
        r.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
        r.translate(CVector(0.0f, 0.0f, 0.0f));
        *visible = mSwarm.render();
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                EXPECT_EQ(screen.depth(x, y), x >= WIDTH / 2 ? 0xffffffffu : 0u)
                    << "no depth write";
        return screen.rgb();
    }
    CFlies mSwarm;
};

int countOf(const std::vector<uint32_t>& rgb, uint32_t value) {
    int n = 0;
    for (uint32_t p : rgb) n += p == value;
    return n;
}

} // namespace

TEST_F(FlyImage, TwoHundredFliesAreBlackPixelsInFrontOfTheDepthBufferInSoftware) {
    int visible = 0;
    const std::vector<uint32_t> rgb = draw(32, &visible);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(mSwarm.drawn, 1);
    golden::expectImage("weapons/flies_software", WIDTH, HEIGHT, rgb);
    const int black = countOf(rgb, 0);
    EXPECT_GT(black, 40);
    EXPECT_LE(black, MAX_FLIES);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = WIDTH / 2; x < WIDTH; ++x)
            EXPECT_NE(rgb[size_t(y * WIDTH + x)], 0u) << "behind the nearer half";
}

TEST_F(FlyImage, AtSixteenBitsNoFlyShowsAndAnEmptySwarmOnlyReportsItsBox) {
    int visible = 0;
    const std::vector<uint32_t> rgb = draw(16, &visible);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(countOf(rgb, rgb[0]), WIDTH * HEIGHT);

    mSwarm.count = 0;
    const std::vector<uint32_t> empty = draw(32, &visible);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(countOf(empty, GROUND), WIDTH * HEIGHT);

    // Behind the camera: not visible, and the swarm stands still until it is drawn again.
    mSwarm.count = MAX_FLIES;
    mSwarm.setPosition(CVector(0, 0, -20), CVector(0, 0, 0));
    const std::vector<uint32_t> hidden = draw(32, &visible);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(mSwarm.drawn, 0);
    EXPECT_EQ(countOf(hidden, GROUND), WIDTH * HEIGHT);
    const float t = mSwarm.flies[0].t;
    mSwarm.process();
    EXPECT_EQ(mSwarm.flies[0].t, t);

    gRenderer->setShadowMode(1);
    EXPECT_EQ(mSwarm.render(), 0);
    gRenderer->setShadowMode(0);
}

TEST(FlyHelp, TheSizingLineFollowsTheBaseHelpAfterABlankLine) {
    screentest::CMappedScreen screen(400, 160, 32);
    gScreen.textWrap = 0;
    const int32_t column = gEditorTextColumn;
    gEditorTextColumn = 4;
    CFlies swarm;
    EXPECT_EQ(swarm.showEditorHelp(2), 2 + 11 * 12); // the base help's 10 lines, a blank, one
    gEditorTextColumn = column;
    gScreen.textWrap = 1;
    golden::expectImage("weapons/flies_help", 400, 160, screen.rgb());
}
