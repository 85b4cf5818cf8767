// edmarkers_test.cpp - the editors' 3D markers seen through a spot view camera (golden images of
// a cube's corner brackets and of an axis cross with its labels), cross markers at the screen's
// edge, and the heap report over the debug allocator's live list.
#include "tests/ui/edtools_testutil.h"

#include <cstring>
#include <string>

#include "actors/vector.h"
#include "foundation/debugmem.h"
#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "ui/spotview.h"

namespace {

using edtest::CToolkitTest;

class Markers : public CToolkitTest {
protected:
    void SetUp() override {
        CToolkitTest::SetUp();
        initSinCosTables();
        clearFrameBuffer();
        setWindow(0, 0, 639, 479);
        CSpotView view;
        view.pitch = 0.35f;
        view.heading = 0.6f;
        view.setCamera();
        const int32_t origin[4] = {1, 0, 0, 0};
        setModelPosition(origin);
    }
};

TEST_F(Markers, CubeCornerBracketsGolden) {
    gEdTools->drawCube3D(CVector(2, 4, 6), 255);
    pagePresent();
    expectShown("markers_cube", 210, 125, 465, 395);
}

TEST_F(Markers, AxisCrossGolden) {
    gEdTools->drawCrossAt(3.0f, 250, CVector(0.5f, -1.0f, 0.0f), CVector(0.0f, 0.8f, 0.3f));
    EXPECT_EQ(matrixStackDepth(), 0);
    pagePresent();
    expectShown("markers_cross", 285, 150, 475, 285);
}

TEST_F(Markers, CrossMarkersSkipPixelsOffTheScreen) {
    struct SCase {
        int x, y, size, pixels;
    } cases[] = {
        {100, 100, 5, 21}, // the centre and four arms of five
        {1, 1, 5, 9},      // the corner: the arm down to the right and one pixel of each other
        {-20, -20, 5, 0},
        {638, 478, 3, 1 + 3 + 1 + 1 + 1},
    };
    for (const SCase& c : cases) {
        clearFrameBuffer();
        gScreen.currentColor = 255;
        gEdTools->drawCrossMarker(c.x, c.y, c.size);
        pagePresent();
        EXPECT_EQ(countShownNot(0, 0, 0, 639, 479), c.pixels) << c.x << " " << c.y;
    }
    // A marker at a projected position: the target of the camera, in the screen's middle.
    clearFrameBuffer();
    gEdTools->drawCrossMarkerAt(CVector(0, 0, 0), 4);
    pagePresent();
    EXPECT_EQ(countShownNot(0, 0, 0, 639, 479), 17);
    EXPECT_EQ(countShownNot(0, 300, 220, 340, 260), 17);
}

TEST(HeapReport, CountsLiveBlocksAndNoticesDamage) {
    char report[64];
    gEdTools->heapReport(report, sizeof report);
    EXPECT_STREQ(report, "Heap is empty.");

    void* small = DEBUG_MALLOC(512);
    void* large = DEBUG_MALLOC(1024);
    gEdTools->heapReport(report, sizeof report);
    EXPECT_STREQ(report, "Blocks: 2 Total: 1.5k Max: 1.0k");
    char tiny[8];
    gEdTools->heapReport(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "Blocks:");

    // An overwritten guard word is reported; the program goes on.
    unsigned char* bytes = static_cast<unsigned char*>(small);
    const unsigned char kept = bytes[512];
    bytes[512] ^= 0xFF;
    gEdTools->heapReport(report, sizeof report);
    EXPECT_STREQ(report, "Memory corruption detected!");
    bytes[512] = kept;

    DEBUG_FREE(large);
    DEBUG_FREE(small);
    gEdTools->heapReport(report, sizeof report);
    EXPECT_STREQ(report, "Heap is empty.");
}

} // namespace
