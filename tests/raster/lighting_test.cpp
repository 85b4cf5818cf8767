// lighting_test.cpp - flat shades, ambient clamping and the highlighted vertex shade.
#include <gtest/gtest.h>

#include <cstdint>

#include "raster/fixedmath.h"
#include "raster/lighting.h"
#include "raster/pipeline3d.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int32_t ONE = 65536;

class LightingTest : public testing::Test {
protected:
    void SetUp() override {
        resetViewState();
        resetLighting();
        setLightDirection(0, 0, -ONE);   // light travels toward -z
    }
};

TEST_F(LightingTest, AmbientIsClamped) {
    EXPECT_EQ(getAmbientLight(), 0x8000);
    struct SCase { int32_t in; int32_t stored; };
    const SCase cases[] = {{-1, 0}, {0, 0}, {0x1234, 0x1234}, {0xFFFF, 0xFFFF}, {0x20000, 0xFFFF}};
    for (const SCase& c : cases) {
        setAmbientLight(c.in);
        EXPECT_EQ(getAmbientLight(), c.stored) << c.in;
    }
}

TEST_F(LightingTest, LightDirectionIsStoredTwice) {
    setLightDirection(-46333, -46333, 0);
    EXPECT_EQ(gView.lightDir[0], -46333);
    EXPECT_EQ(gView.lightDir[2], 0);
    EXPECT_EQ(gLightDirUnrotated[1], -46333);
    // A pushed frame rotates the working copy only.
    initSinCosTables();
    pushMatrix(0, 0, 16384, 0, 0, 0);
    EXPECT_NE(gView.lightDir[0], -46333);
    EXPECT_EQ(gLightDirUnrotated[0], -46333);
    popMatrix();
}

TEST_F(LightingTest, FlatShades) {
    struct SCase { int32_t ambient; int32_t n[3]; int32_t shade; };
    const SCase cases[] = {
        {0x8000, {0, 0, -ONE}, 2304},           // along the light: ambient only
        {0x8000, {0, 0, ONE}, 4351},            // facing the light head-on
        {0x8000, {ONE, 0, 0}, 2304},            // edge-on
        {0x8000, {0, 46341, 46341}, 3752},      // 45 degrees: 0x8000 + 46341 * 0x7FFF
        {0, {0, 0, ONE}, 256 + 0xFFFE / 16},
        {0, {0, 0, -ONE}, 256},
        {0xFFFF, {0, 0, -ONE}, 4351},
    };
    for (const SCase& c : cases) {
        setAmbientLight(c.ambient);
        EXPECT_EQ(computeShade(c.n[0], c.n[1], c.n[2]), c.shade) << c.ambient << " " << c.n[2];
    }
}

TEST_F(LightingTest, HighlightOnlyWhenTheEyeSeesTheReflection) {
    const int32_t n[3] = {0, 0, ONE};   // faces the light, which reflects back along +z
    struct SCase { int32_t eye[3]; int32_t shade; };
    const SCase cases[] = {
        // Eye on the reflected ray: i = 65534, h = 65535^32 in 16.16 = 65504.
        {{0, 0, 1000}, 256 + (65534 + 65504) / 16},
        {{1000, 0, 0}, 4351},                // perpendicular: s = 0, below the threshold
        {{0, 0, -1000}, 4351},               // behind: s < 0
        {{1000, 0, 1000}, 4351},             // 45 degrees: s = 0.707, below 48000
        {{0, 0, 5}, 256 + (65534 + 65504) / 16},
    };
    for (const SCase& c : cases) {
        for (int k = 0; k < 3; ++k) gView.eye[k] = c.eye[k];
        const int32_t shade = computeLitColor(n[0], n[1], n[2]);
        EXPECT_EQ(shade, c.shade) << c.eye[0] << "," << c.eye[2];
    }
    gView.eye[0] = 0;
    gView.eye[2] = 1000;
    EXPECT_GT(computeLitColor(n[0], n[1], n[2]), 4351);
    EXPECT_EQ(computeShade(n[0], n[1], n[2]), 4351);
}

TEST_F(LightingTest, HighlightThresholdIsSharp) {
    // Reflected ray along +z; the eye direction's z component is s.
    const int32_t n[3] = {0, 0, ONE};
    setAmbientLight(0);
    // s just above 48000: cos = 48100 / 65535 -> eye (sqrt(1 - c^2), 0, c).
    gView.eye[0] = 44604;
    gView.eye[1] = 0;
    gView.eye[2] = 48100;
    const int32_t above = computeLitColor(n[0], n[1], n[2]);
    gView.eye[0] = 44700;
    gView.eye[2] = 47900;
    const int32_t below = computeLitColor(n[0], n[1], n[2]);
    EXPECT_EQ(below, 256 + 0xFFFE / 16);
    EXPECT_GT(above, below);
}

TEST_F(LightingTest, ShadeVertexWritesThePoolShade) {
    gView.eye[2] = 1000;
    const int32_t n[3] = {0, 0, ONE};
    gVertexPool[42].shade = 0;
    shadeVertex(42, n);
    EXPECT_EQ(gVertexPool[42].shade, computeLitColor(0, 0, ONE));
    EXPECT_GT(gVertexPool[42].shade, 4351);
}

}  // namespace
