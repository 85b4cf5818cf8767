// lighteffects_golden_test.cpp - golden images of what lights draw: the editor's depth view of a
// set's spot light looking at the box of a room built in the test, and the glow, glare, lens flare and lamp cone of a light that
// faces the camera, with generated flare textures, at 16 and 32 bits per pixel.
#include "tests/sets/setscene.h"

#include <cmath>
#include <string>
#include <vector>

#include "scene/light.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

using scenerig::CScreen;
using scenerig::PI;

namespace {

// A 64 x 64 texture with a grey palette: rings around the centre, a different count per name.
void writeTexture(const std::string& name, int rings) {
    std::vector<uint8_t> pixels(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            const double v = d >= 1.0 ? 0.0 : (1.0 - d) * (0.6 + 0.4 * std::cos(d * rings * PI));
            pixels[size_t(y) * 64 + size_t(x)] = uint8_t(std::lround(v * 255.0));
        }
    }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t(i * 3 / 4);
        palette[size_t(i) * 3 + 2] = uint8_t(i / 2 + (rings & 1) * (i / 4));
    }
    testhome::writeFile("art/" + name + ".raw", pixels);
    testhome::writeFile("art/" + name + ".act", palette);
}

void writeFlareTextures() {
    writeTexture("headlite", 0);
    writeTexture("litefuzz", 1);
    const char* const names[] = {"sun06", "sun07", "sun09", "suncram", "sun11", "sun12", "sun13"};
    int rings = 2;
    for (const char* name : names) writeTexture(name, rings++);
}

class LightGolden : public testing::TestWithParam<int> {};

TEST_P(LightGolden, ShadowMapOfASetLightLookingAtTheBox) {
    const int bits = GetParam();
    CScreen screen(160, 120, bits);
    setscene::resetSet();
    setscene::buildRoom();
    setscene::setLight(0, "KEY", eSpotLight, CVector(-3, 6, 4), CVector(0.6f, 0.6f, 0));
    gSet.initScene();
    gLightSwitches.debugText = 1;
    masterSpotList[0]->drawShadowMap(8, 8, 96);
    gLightSwitches.debugText = 0;
    golden::expectImage("scene/shadowmap" + std::to_string(bits), 160, 120, screen.rgb());
    setscene::resetSet();
}

TEST_P(LightGolden, GlowGlareFlareAndLampConeFacingTheCamera) {
    const int bits = GetParam();
    writeFlareTextures();
    CScreen screen(320, 240, bits);
    CMorvexCamera camera;
    camera.init(240);
    scenerig::place(camera, CVector(0, 2, -20), CVector(0, 0, 0));
    CMorvexLight light(64, 64);
    scenerig::place(light, CVector(1.5f, 2.8f, 0), CVector(0.02f, PI + 0.06f, 0), 60.0f);
    light.farDistance = 24.0f;
    light.effects = 1;
    CMorvexLight::preloadFlareTextures();
    gLightSwitches.dynamicLights = 2;
    camera.beginScene(0);
    light.drawGlow(); // with the glare in light mode 2
    light.drawLensFlare();
    CMorvexLight::drawLightGlow(CVector(-5, -1, 2), CVector(-0.3f, 2.6f, 0), 40.0f, 6.0f);
    camera.endScene();
    gLightSwitches.dynamicLights = 0;
    golden::expectImage("scene/lighteffects" + std::to_string(bits), 320, 240, screen.rgb());
    // Without the effects flag nothing is drawn.
    light.effects = 0;
    camera.beginScene(0);
    light.drawGlow();
    light.drawLensFlare();
    camera.endScene();
    int lit = 0;
    for (uint32_t p : screen.rgb()) lit += p != 0;
    EXPECT_EQ(lit, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, LightGolden, testing::Values(16, 32));

} // namespace
