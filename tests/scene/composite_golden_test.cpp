// composite_golden_test.cpp - golden images of a lit scene through the rig: a generated
// backdrop, the floor and the box, a static spot light projecting a gobo filter from the art
// folder, and still fog, for a 480-line camera (light scale 2, the edge list) and a 240-line
// one (light scale 1), at 16 and 32 bits per pixel.
#include "tests/scene/scenerig.h"

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/golden.h"

using scenerig::CRig;
using scenerig::CScreen;
using scenerig::PI;

namespace {

// A window-frame gobo: four panes of full light with bars and a soft rim, each texel x 4.
void writeGobo() {
    std::vector<uint8_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool bar = std::abs(x - 32) < 3 || std::abs(y - 32) < 3;
            const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            const int value = bar || d >= 1.0 ? 0 : int(63 * (1.0 - d * d));
            texels[size_t(y) * 64 + size_t(x)] = uint8_t(value * 4);
        }
    }
    testhome::writeFile("art/gobo.raw", texels);
}

struct SCase {
    int width, height, bits;
};

class CompositeGolden : public testing::TestWithParam<SCase> {};

TEST_P(CompositeGolden, LitSceneWithGoboAndStillFog) {
    const SCase c = GetParam();
    testhome::clearProgramFolder();
    writeGobo();
    scenerig::writeBackdrop("rigcam");
    CScreen screen(c.width, c.height, c.bits);
    gFilterCache.freeAll();
    CRig rig;
    rig.fog.colorIndex[0] = 90;
    rig.fog.colorIndex[1] = 100;
    rig.fog.colorIndex[2] = 130;
    rig.fog.density = 0.02f;
    CMorvexLight& light = rig.addLight(CVector(-1, 12, 9), CVector(1.3f, 0.25f, 0), 128);
    rig.initScene();
    light.setFilter(gFilterCache.getFilter("gobo.raw", 0), 0, 0, 0);
    rig.setCameraView();
    rig.render();
    EXPECT_EQ(rig.camera.lightScale, c.height == 480 ? 2 : 1);
    std::vector<uint32_t> image = screen.rgb();
    int w = c.width, h = c.height;
    if (c.height == 480) { // the middle quarter keeps the file small
        std::vector<uint32_t> crop;
        for (int y = 180; y < 420; ++y)
            for (int x = 160; x < 480; ++x) crop.push_back(image[size_t(y) * 640 + size_t(x)]);
        image = crop;
        w = 320;
        h = 240;
    }
    golden::expectImage("scene/lit" + std::to_string(c.height) + "_" + std::to_string(c.bits), w, h,
                        image);
    gFilterCache.freeAll();
}

INSTANTIATE_TEST_SUITE_P(Cameras, CompositeGolden,
                         testing::Values(SCase{640, 480, 32}, SCase{640, 480, 16},
                                         SCase{320, 240, 32}, SCase{320, 240, 16}),
                         [](const testing::TestParamInfo<SCase>& info) {
                             return std::to_string(info.param.height) + "Lines" +
                                    std::to_string(info.param.bits) + "Bits";
                         });

} // namespace
