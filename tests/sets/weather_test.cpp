// weather_test.cpp - the weather with the simulation generator seeded: drops and their floors,
// strikes and flashes with and without "noLightningFlash", snow, no weather, thunder and the
// flickers after it; and golden images of rain and of snow drawn over a set's floor.
#include "tests/raster/screen_testutil.h"
#include "tests/raster/renderer_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "sets/weather.h"
#include "tests/sets/querytest.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "weapons/firesystem.h"

namespace {

// The sounds the weather started, in order ("name" or "name@x,y,z").
std::vector<std::string> sHeard;
void hear(const char* sound, const CVector* at) {
    std::string s = sound;
    if (at)
        s += "@" + std::to_string(int(std::lround(at->x))) + "," +
             std::to_string(int(std::lround(at->y))) + "," +
             std::to_string(int(std::lround(at->z)));
    sHeard.push_back(s);
}

// A world whose floor at y = -10 covers x and z from 0 to 200 (the rest open sky), 200 units
// tall from the floor so that a strike reaches 100 units ahead.
void floorWorld() {
    querytest::resetWorld([] {
        querytest::addFloor(-10.0f, 0.0f, 200.0f, 1);
        querytest::addFloor(190.0f, 0.0f, 1.0f, 1);
    });
}

float ambient() { return float(gSetCamera.ambient) / 65535.0f; }

class Weather : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        floorWorld();
        gGame->simulatingFlag = 1;
        setSimRandomSeed(12345);
        gEventList.init();
        gEventList.clearGameFlags();
        sHeard.clear();
        setWeatherSoundTestHook(hear);
        gFrameSeconds = 0.05f;
        gSetCamera.setAmbient(0.3f);
    }
    void TearDown() override {
        setWeatherSoundTestHook(nullptr);
        gGame->simulatingFlag = 0;
        gWeather.setType(0);
        gEventList.clearGameFlags();
        // The splashes and bolts the weather made: a later test's set would draw them.
        gFire.reset();
    }
    // Frames of weather with the strike held off (flickers and the bound only).
    static void frames(int n, bool holdStrikes) {
        for (int i = 0; i < n; ++i) {
            if (holdStrikes) gWeather.strikeTimer = 100.0f;
            gWeather.process();
        }
    }
    static int count(const std::string& sound) {
        int n = 0;
        for (const std::string& s : sHeard) n += s.rfind(sound, 0) == 0;
        return n;
    }
};

TEST_F(Weather, Behaviour) {
    const CVector eye(20.0f, 0.0f, 20.0f);
    const struct {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"drops over open sky get a floor 51 below the camera, over the floor the floor",
         [&] {
             gWeather.setType(1);
             gWeather.setCamera(eye, CVector(0.0f, 0.0f, 0.0f));
             int sky = 0, floor = 0;
             for (int i = 0; i < WEATHER_DROPS; ++i) {
                 const CVector& d = gWeather.drops[i];
                 const float f = gWeather.floors[i];
                 if (d.x < -0.01f) {
                     EXPECT_FLOAT_EQ(f, -51.0f);
                     ++sky;
                 }
                 if (d.x > 0.01f) {
                     EXPECT_NEAR(f, -10.0f, 1e-3f);
                     ++floor;
                 }
                 EXPECT_GE(d.y, f);
                 EXPECT_LE(d.y, f + 100.0f);
                 const float dist = std::hypot(d.x - eye.x, d.z - eye.z);
                 EXPECT_GE(dist, 4.999f);
                 EXPECT_LE(dist, 50.001f);
                 EXPECT_GE(d.z - eye.z, dist * 0.7f); // within 45 degrees of the heading
             }
             EXPECT_GT(sky, 0);
             EXPECT_GT(floor, 0);
         }},
        {"with noLightningFlash a strike sounds but leaves the ambient; a running flash ends at "
         "the saved level",
         [&] {
             gWeather.setType(1);
             gWeather.setCamera(eye, CVector(0.0f, 0.0f, 0.0f));
             gEventList.setGameFlag("noLightningFlash", 1);
             gWeather.lightningStrike(0.1f, 1);
             EXPECT_NEAR(ambient(), 0.3f, 1e-4f);
             ASSERT_EQ(sHeard.size(), 1u);
             // The strike point lies r = 200 (the world's height) straight ahead.
             EXPECT_EQ(sHeard[0], "light?.wav@20,0,220");
             gEventList.setGameFlag("noLightningFlash", 0);
             gWeather.lightningStrike(1.0f, 1);
             EXPECT_NEAR(ambient(), 0.95f, 1e-4f);
             gEventList.setGameFlag("noLightningFlash", 1);
             frames(1, true);
             EXPECT_NEAR(ambient(), 0.3f, 1e-4f);
             EXPECT_EQ(gWeather.flashActive, 0);
         }},
        {"a flash decays by the frame time back to the saved level",
         [&] {
             gWeather.setType(1);
             gWeather.lightningStrike(5.0f, 0);
             EXPECT_EQ(sHeard.size(), 0u); // a bare flash has no sound
             EXPECT_NEAR(ambient(), 0.95f, 1e-4f);
             frames(1, true);
             EXPECT_NEAR(ambient(), 0.90f, 1e-3f);
             frames(20, true);
             EXPECT_NEAR(ambient(), 0.3f, 1e-4f);
         }},
        {"snow has no sound, no splash and no lightning",
         [&] {
             gWeather.setType(2);
             EXPECT_FLOAT_EQ(gWeather.fallSpeed, 5.0f);
             gWeather.setCamera(eye, CVector(0.0f, 0.0f, 0.0f));
             const float y0 = gWeather.drops[0].y;
             frames(1200, false); // 60 seconds
             EXPECT_TRUE(sHeard.empty());
             EXPECT_NEAR(ambient(), 0.3f, 1e-4f);
             EXPECT_EQ(gWeather.flashActive, 0);
             EXPECT_NE(gWeather.drops[0].y, y0);
         }},
        {"rain keeps asking for its sound; type 0 kills it and draws nothing",
         [&] {
             gWeather.setType(1);
             EXPECT_FLOAT_EQ(gWeather.fallSpeed, 40.0f);
             gWeather.setCamera(eye, CVector(0.0f, 0.0f, 0.0f));
             frames(3, true);
             EXPECT_EQ(count("rain.wav @ .1"), 3); // nothing plays without sound names yet
             const float y0 = gWeather.drops[5].y;
             gWeather.setType(0);
             sHeard.clear();
             frames(5, false);
             EXPECT_TRUE(sHeard.empty());
             EXPECT_EQ(gWeather.rainSound, 0u);
             EXPECT_EQ(gWeather.drops[5].y, y0); // no weather: nothing falls
         }},
        {"after thunder flickers start at once, come 0.1 to about 1 s apart, and the bound "
         "grows back to 15",
         [&] {
             gWeather.setType(1);
             gWeather.setCamera(eye, CVector(0.0f, 0.0f, 0.0f));
             gWeather.strikeTimer = 100.0f;
             gWeather.playThunder();
             EXPECT_EQ(count("thndr?.wav"), 1);
             EXPECT_FLOAT_EQ(gWeather.maxFlickerInterval, 1.0f);
             frames(1, true);
             EXPECT_EQ(gWeather.flashActive, 1); // the next frame flickers
             // The following flickers: each starts when the interval drawn runs out.
             std::vector<float> gaps;
             float last = 0.0f, now = 0.0f;
             for (int i = 0; i < 200; ++i) {
                 const float before = gWeather.flickerTimer;
                 frames(1, true);
                 now += gFrameSeconds;
                 if (gWeather.flickerTimer > before) gaps.push_back(now - last), last = now;
             }
             ASSERT_GE(gaps.size(), 5u);
             for (size_t i = 0; i < 5; ++i) {
                 EXPECT_GE(gaps[i], 0.1f - 1e-4f);
                 EXPECT_LE(gaps[i], 1.6f);
             }
             frames(700, true); // 35 s more
             EXPECT_FLOAT_EQ(gWeather.maxFlickerInterval, 15.0f);
         }},
        {"a flicker lifts the ambient by 0.1 to 0.3, never above 1",
         [&] {
             gWeather.setType(1);
             for (float start : {0.2f, 0.5f, 0.8f, 0.95f}) {
                 for (int k = 0; k < 5; ++k) {
                     gWeather.flashActive = 0;
                     gSetCamera.setAmbient(start);
                     const float at = ambient();
                     gWeather.flickerTimer = 0.0f;
                     frames(1, true);
                     ASSERT_EQ(gWeather.flashActive, 1);
                     EXPECT_GE(ambient(), std::min(at + 0.1f, 1.0f) - 1e-4f);
                     EXPECT_LE(ambient(), std::min(at + 0.3f, 1.0f) + 1e-4f);
                     EXPECT_FLOAT_EQ(gWeather.savedAmbient, at);
                 }
             }
             // Flickers over a running flash return to the level from before it.
             gWeather.flashActive = 0;
             gSetCamera.setAmbient(0.4f);
             const float base = ambient();
             for (int k = 0; k < 4; ++k) {
                 gWeather.flickerTimer = 0.0f;
                 frames(1, true);
             }
             frames(100, true);
             EXPECT_FLOAT_EQ(ambient(), base);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.check();
    }
}

// ---------------------------------------------------------------------------------------------
// Golden images
// ---------------------------------------------------------------------------------------------

constexpr int WIDTH = 320, HEIGHT = 240;

// A 256 x 256 texture of the art folder with a grey ramp palette (index i: i, i, i).
void writeTexture(const std::string& name, const std::vector<uint8_t>& texels) {
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i)
        palette[size_t(3 * i)] = palette[size_t(3 * i + 1)] = uint8_t(i),
                           palette[size_t(3 * i + 2)] = uint8_t(std::min(255, i + 40));
    testhome::writeFile("art/" + name + ".raw", texels);
    testhome::writeFile("art/" + name + ".act", palette);
}

void writeWeatherTextures() {
    std::vector<uint8_t> rain(256 * 256, 0), snow(256 * 256, 0);
    // The streak: brightest along the middle of the region (8, 8)-(120, 248).
    for (int y = 8; y < 248; ++y)
        for (int x = 8; x < 120; ++x)
            rain[size_t(y * 256 + x)] = uint8_t(std::max(0, 250 - std::abs(x - 64) * 4));
    // The flakes: a disc in each 64 x 64 cell, its radius growing with the cell's number.
    for (int cell = 0; cell < 16; ++cell)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double d = std::hypot(x - 31.5, y - 31.5);
                const double r = 10.0 + cell;
                if (d < r)
                    snow[size_t((cell / 4 * 64 + y) * 256 + cell % 4 * 64 + x)] =
                        uint8_t(255 - int(d * 100 / r));
            }
    writeTexture("RAINDRP1", rain);
    writeTexture("SNOWFLKE", snow);
}

class WeatherImage : public Weather {
protected:
    void SetUp() override {
        Weather::SetUp();
        writeWeatherTextures();
        allocTextureCache();
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
        screentest::resetRenderer();
        // No set light reaches the drops: a full camera ambient lights them fully.
        gSetCamera.ambient = 0xFFFF;
    }
    void TearDown() override {
        gSetCamera.ambient = 0;
        mScreen.reset();
        freeTextureCache();
        Weather::TearDown();
    }
    // The weather seeded from a camera 2 units above the floor looking up, a few
    // frames of falling, then drawn over a dark frame.
    std::vector<uint32_t> draw(int type) {
        const CVector eye(60.0f, -8.0f, 40.0f), angles(-0.35f, 0.3f, 0.0f);
        gWeather.setType(type);
        gWeather.setCamera(eye, angles);
        frames(10, true);
        CMorvexRenderer& r = *gRenderer;
        r.setCameraPosition(eye);
        r.setCameraAngles(angles);
        r.translate(CVector(0.0f, 0.0f, 0.0f));
        gWeather.render();
        return mScreen->rgb();
    }
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

TEST_F(WeatherImage, RainAndSnowInASet) {
    const std::vector<uint32_t> rain = draw(1);
    golden::expectImage("sets/weather_rain", WIDTH, HEIGHT, rain);
    int lit = 0;
    for (uint32_t p : rain) lit += p != 0;
    EXPECT_GT(lit, 200);
    mScreen.reset();
    mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
    golden::expectImage("sets/weather_snow", WIDTH, HEIGHT, draw(2));
    // No weather draws nothing.
    mScreen.reset();
    mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
    for (uint32_t p : draw(0)) ASSERT_EQ(p, 0u);
}

} // namespace
