// composite_golden_test.cpp - golden images of a lit scene of a set built in the test: a
// generated backdrop, the room's floor, wall and box, a static spot light projecting a gobo
// filter from the art folder, and still fog, drawn by the set's camera switch and frame, for a
// 480-line camera (light scale 2, the edge list) and a 240-line one (light scale 1), at 16 and
// 32 bits per pixel.
#include "tests/sets/setscene.h"

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/golden.h"

using scenerig::CScreen;

namespace {

struct SCase {
    int width, height, bits;
};

class CompositeGolden : public testing::TestWithParam<SCase> {};

TEST_P(CompositeGolden, LitSceneWithGoboAndStillFog) {
    const SCase c = GetParam();
    testhome::clearProgramFolder();
    CScreen screen(c.width, c.height, c.bits);
    setscene::buildTestSet("rigcam");
    gSet.setCameraView(0);
    gSet.render(1);
    EXPECT_EQ(gSetCamera.lightScale, c.height == 480 ? 2 : 1);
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
    setscene::resetSet();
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
