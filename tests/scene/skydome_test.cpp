// skydome_test.cpp - the sky dome: its centre and radius from the world geometry's corners, and
// golden images of the dome seen from inside at 16 and 32 bits per pixel with a generated sky
// texture.
#include "tests/scene/scenerig.h"

#include <cmath>
#include <string>
#include <vector>

#include "scene/skydome.h"
#include "scene/world/raytrace.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

// A 256 x 256 sky: stars on a gradient from the horizon (row 255) up, with a grid that shows
// how the texture lies on the quads.
void writeSkyTexture() {
    std::vector<uint8_t> pixels(256 * 256), palette(768);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            uint8_t p = uint8_t(y / 2);
            if (x % 64 == 0 || y % 64 == 0) p = 200;
            if (((x * 37 + y * 91) % 211) == 0) p = 255;
            pixels[size_t(y) * 256 + size_t(x)] = p;
        }
    }
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i < 128 ? i / 4 : i);
        palette[size_t(i) * 3 + 1] = uint8_t(i < 128 ? i / 2 : i);
        palette[size_t(i) * 3 + 2] = uint8_t(i < 128 ? 60 + i : i);
    }
    palette[200 * 3] = 200;
    palette[200 * 3 + 1] = 120;
    palette[200 * 3 + 2] = 40;
    testhome::writeFile("art/nitesky.raw", pixels);
    testhome::writeFile("art/nitesky.act", palette);
}

void setGeometryCorners(const CVector& a, const CVector& b) {
    gRaytrace.minimum = a;
    gRaytrace.maximum = b;
}

// The sky record as the program starts (gSky is initialised before any code runs; the other
// tests of this program change it).
const SSky sSkyAtStart = gSky;

TEST(SkyDome, StartsWithTheNightSky) {
    EXPECT_STREQ(sSkyAtStart.texture.name, "NITESKY.RAW");
    EXPECT_EQ(sSkyAtStart.texture.type, TEXTURE_REF_TYPE);
    EXPECT_EQ(sSkyAtStart.texture.hint, 0);
    EXPECT_EQ(sSkyAtStart.rotation, 0.0f);
}

TEST(SkyDome, CentreAndRadiusFromTheWorldGeometry) {
    writeSkyTexture();
    scenerig::CScreen screen(64, 48, 32);
    struct {
        CVector a, b, centre;
        float radius;
    } const cases[] = {
        {{0, 0, 0}, {20, 5, 10}, {10, 0, 5}, 20.0f * 0.5f * 1.414f},
        {{-4, 2, -30}, {4, 3, 10}, {0, 2, -10}, 40.0f * 0.5f * 1.414f},
        {{0, -10, 0}, {2, 20, 2}, {1, -10, 1}, 30.0f * 1.414f},
        {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, 0.0f},
    };
    for (const auto& c : cases) {
        setGeometryCorners(c.a, c.b);
        setupSkyDome("nitesky.raw", 0x8000);
        EXPECT_FLOAT_EQ(gSkyDomeCentre.x, c.centre.x);
        EXPECT_FLOAT_EQ(gSkyDomeCentre.y, c.centre.y);
        EXPECT_FLOAT_EQ(gSkyDomeCentre.z, c.centre.z);
        EXPECT_FLOAT_EQ(gSkyDomeRadius, c.radius);
    }
    EXPECT_STREQ(gSky.texture.name, "nitesky.raw");
    EXPECT_EQ(gSky.brightness, 0x8000);
    EXPECT_EQ(gVertexPool[5].shade, 0x8000);
    EXPECT_EQ(gVertexPool[SKY_CAP_SLOT + 3].lightBlue, 0x8000);

    // A world geometry just initialised (no triangles) has no extent: radius 0.
    gRaytrace.init();
    gRaytrace.freeTriList();
    setupSkyDome("nitesky.raw", 0x8000);
    EXPECT_EQ(gSkyDomeRadius, 0.0f);
}

class SkyGolden : public testing::TestWithParam<int> {};

TEST_P(SkyGolden, TheDomeSeenFromInside) {
    const int bits = GetParam();
    writeSkyTexture();
    scenerig::CScreen screen(160, 120, bits);
    setGeometryCorners(CVector(-20, 0, -20), CVector(20, 6, 20));
    gSky.rotation = 0.2f;
    // Standing in the set with a wide lens, looking up from the horizon to the cap.
    gRenderer->setCameraPosition(CVector(0, 3, 0));
    gRenderer->setZoom(11.0f);
    gRenderer->setCameraAngles(CVector(-0.8f, 0.3f, 0));
    setupSkyDome("NITESKY.RAW", 0xE000);
    gSky.rotation = 0.0f;
    EXPECT_GT(screen.countNonZero(), 160 * 120 * 3 / 4);
    golden::expectImage("scene/skydome" + std::to_string(bits), 160, 120, screen.rgb());
}

INSTANTIATE_TEST_SUITE_P(Depths, SkyGolden, testing::Values(16, 32));

} // namespace
