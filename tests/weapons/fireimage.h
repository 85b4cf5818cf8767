// fireimage.h - shared by the fire system's drawing tests: generated textures written into the
// test's program folder, and a fixture that draws the fire system at 32 bits per pixel into a
// small mapped screen from a fixed camera, with the set's full ambient light and a seeded
// generator.
#pragma once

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
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "weapons/firesystem.h"

namespace fireimage {

constexpr int WIDTH = 160, HEIGHT = 120;

// A 64 x 64 texture: a round blob with rings (a count per texture), or with rings < 0 a band
// across its width the same down its height (a beam's fuzz), in a palette tinted per name.
inline void writeTexture(const std::string& name, int rings, int red, int green, int blue) {
    std::vector<uint8_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d =
                rings < 0 ? std::fabs(x - 31.5) / 32.0 : std::hypot(x - 31.5, y - 31.5) / 32.0;
            const double v =
                d >= 1.0 ? 0.0 : (1.0 - d) * (0.7 + 0.3 * std::cos(d * rings * 3.14159));
            texels[size_t(y * 64 + x)] = uint8_t(std::lround(v * 255.0));
        }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i * 3)] = uint8_t(red * i / 255);
        palette[size_t(i * 3 + 1)] = uint8_t(green * i / 255);
        palette[size_t(i * 3 + 2)] = uint8_t(blue * i / 255);
    }
    testhome::writeFile("art/" + name + ".raw", texels);
    testhome::writeFile("art/" + name + ".act", palette);
}

// The flame actor's pictures ("F", "CAN" and "BF" 0100 .. 1500) and the candle's halo.
inline void writeFlameTextures() {
    const struct {
        const char* prefix;
        int red, green, blue;
    } kinds[] = {{"F", 255, 150, 40}, {"CAN", 255, 210, 120}, {"BF", 80, 140, 255}};
    for (const auto& k : kinds)
        for (int i = 100, frame = 0; i <= 1500; i += 200, ++frame) {
            char name[16];
            std::snprintf(name, sizeof name, "%s%04d", k.prefix, i);
            writeTexture(name, frame, k.red, k.green, k.blue);
        }
    writeTexture("GLOW1", 0, 255, 230, 170);
}

// Each test starts from an empty program folder, a floor at -10, no texture loaded but the
// cache ready, the screen mapped, the set's full ambient light, no wind, simulating with the
// generator seeded, a step of 1/60 s and an empty fire system.
class CFireImageTest : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -40.0f, 40.0f, 1); });
        allocTextureCache();
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
        screentest::resetRenderer();
        gSetCamera.ambient = 0xFFFF; // no set light: the full ambient lights the lit effects
        gSet.windVector = CVector(0, 0, 0);
        gGame->simulatingFlag = 1;
        setSimRandomSeed(4242);
        gGame->slamDT(1.0f / 60.0f);
        gFire.reset();
        gFire.advance();
        gFire.beamScroll[0] = gFire.beamScroll[1] = 0.0f; // the beams' texture from its start
    }
    void TearDown() override {
        gFire.reset();
        gFire.advance();
        gGame->simulatingFlag = 0;
        gGame->haloMode = 0;
        gSetCamera.ambient = 0;
        mScreen.reset();
        freeTextureCache();
    }
    // The camera at (0, 2, -4) looking along +z, its transform current.
    static void placeCamera() {
        CMorvexRenderer& r = *gRenderer;
        r.setCameraPosition(CVector(0.0f, 2.0f, -4.0f));
        r.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
        r.translate(CVector(0.0f, 0.0f, 0.0f));
    }
    // The fire system's drawing from the camera.
    std::vector<uint32_t> draw() {
        placeCamera();
        gFire.renderParticles();
        return mScreen->rgb();
    }
    // A fresh screen.
    void clearScreen() {
        mScreen.reset();
        mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
    }
    static int lit(const std::vector<uint32_t>& rgb) {
        int n = 0;
        for (uint32_t p : rgb) n += p != 0;
        return n;
    }
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

} // namespace fireimage
