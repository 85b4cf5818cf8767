// thumbnails_test.cpp - the set's thumbnails: the .thm and .zth files and their sizes, backdrops
// from the backdrop and art folders, the five image sizes, magenta for a missing or odd image,
// the fatal stops, an existing .thm used until a forced rebuild, a .zth of the wrong size
// rebuilt, and the camera picker (a golden image).
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "raster/backend.h"
#include "raster/screen.h"
#include "sets/director.h"
#include "sets/set.h"
#include "sets/thumbnails.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "ui/picklist.h"

namespace {

// Every frame presented answers what is shown with Escape.
void pressEscape(uint32_t, void*) {
    plat::headless::injectKey(plat::eKeyEscape, true);
    plat::headless::injectKey(plat::eKeyEscape, false);
}

// A palette whose index i is (i, 255 - i, 7).
std::string palette() {
    std::string p(768, '\0');
    for (int i = 0; i < 256; ++i) {
        p[size_t(3 * i)] = char(i);
        p[size_t(3 * i + 1)] = char(255 - i);
        p[size_t(3 * i + 2)] = char(7);
    }
    return p;
}

// An image of width x height whose pixel (r, c) is (r + c) mod 256.
std::string image(int width, int height) {
    std::string s(size_t(width) * size_t(height), '\0');
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) s[size_t(r) * width + c] = char((r + c) & 255);
    return s;
}

uint32_t paletteColour(int index) {
    return uint32_t(index) | uint32_t(255 - index) << 8 | 7u << 16;
}

class Thumbnails : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        copyString(gSet.geometryName, sizeof gSet.geometryName, "case.geo");
        gSet.cameraCount = 0;
        plat::headless::setFrameHook(pressEscape, nullptr);
    }
    void TearDown() override {
        plat::headless::setFrameHook(nullptr, nullptr);
        gSet.releaseZThumbs();
        gSet.cameraCount = 0;
        gSet.currentCamera = -1;
        gMissingBackdrops.freeAll();
        CToolkitTest::TearDown();
    }
    void addCamera(const char* name) {
        C3DSCamera& c = gSet.cameras[gSet.cameraCount++];
        c.reset();
        copyString(c.name, sizeof c.name, name);
        c.pos = CVector(0, 4, -20);
    }
    static void putBackdrop(const char* folder, const char* name, const std::string& pixels) {
        testhome::writeFile(std::string(folder) + "/" + name + ".raw", pixels);
        testhome::writeFile(std::string(folder) + "/" + name + ".act", palette());
    }
};

TEST_F(Thumbnails, BuildFillsSlotsAndWritesBothFiles) {
    putBackdrop("backdrop", "hall", image(256, 256));
    putBackdrop("art", "yard", image(508, 508));
    putBackdrop("backdrop", "odd", std::string(300000, '\0'));
    for (const char* name : {"hall", "yard", "gone", "odd"}) addCamera(name);
    gSet.buildThumbnails(1);
    EXPECT_EQ(testhome::readFile("data/case.thm").size(), size_t(3072000));
    EXPECT_EQ(testhome::readFile("data/case.zth").size(), size_t(4 * 12288));
    // Nearest sampling: row r from source row r x h / 48, column c from c x w / 64.
    for (int r : {0, 17, 47})
        for (int c : {0, 33, 63}) {
            EXPECT_EQ(gThumbnails[0][r * 64 + c], paletteColour((r * 256 / 48 + c * 256 / 64) & 255));
            EXPECT_EQ(gThumbnails[1][r * 64 + c], paletteColour((r * 508 / 48 + c * 508 / 64) & 255));
        }
    EXPECT_EQ(gThumbnails[2][100], THUMB_MAGENTA);
    EXPECT_EQ(gThumbnails[3][100], THUMB_MAGENTA);
    EXPECT_EQ(gThumbnails[4][0], 0u);
    EXPECT_EQ(gMissingBackdrops.getCount(), 0); // shown, then emptied
    // The missing name is listed.
    loadThumbnailPicture("gone", 5);
    ASSERT_EQ(gMissingBackdrops.getCount(), 1);
    EXPECT_STREQ(gMissingBackdrops.get(0), "gone");
    // A name that is not plain counts as missing.
    loadThumbnailPicture("..\\hall", 6);
    EXPECT_EQ(gThumbnails[6][0], THUMB_MAGENTA);
}

TEST_F(Thumbnails, AnExistingFileIsUsedUntilAForcedRebuild) {
    putBackdrop("backdrop", "hall", image(640, 480));
    addCamera("hall");
    std::string thm(3072000, '\0');
    thm[0] = 9;
    testhome::writeFile("data/case.thm", thm);
    gSet.buildThumbnails(0);
    EXPECT_EQ(gThumbnails[0][0], 9u);
    gSet.buildThumbnails(1);
    EXPECT_EQ(gThumbnails[0][0], paletteColour(0));
    // A file of another size is rebuilt.
    testhome::writeFile("data/case.thm", "short");
    gThumbnails[0][0] = 1;
    gSet.buildThumbnails(0);
    EXPECT_EQ(gThumbnails[0][0], paletteColour(0));
    EXPECT_EQ(testhome::readFile("data/case.thm").size(), size_t(3072000));
}

TEST_F(Thumbnails, DepthFilesOfTheWrongSizeAreRebuilt) {
    addCamera("a");
    addCamera("b");
    testhome::writeFile("data/case.zth", "12345");
    gSet.loadZThumbs("case.zth");
    EXPECT_EQ(testhome::readFile("data/case.zth").size(), size_t(2 * 12288));
    ASSERT_NE(gZThumbs[1].depth, nullptr);
    // One of the right size is read as it is.
    std::string zth(2 * 12288, '\0');
    zth[12288] = 5;
    testhome::writeFile("data/case.zth", zth);
    gSet.loadZThumbs("case.zth");
    EXPECT_EQ(gZThumbs[1].depth[0], 5);
}

TEST_F(Thumbnails, FatalStops) {
    testhome::writeFile("backdrop/nopal.raw", image(256, 256));
    struct SCase {
        const char* name;
        int32_t slot;
        const char* text;
    };
    for (const SCase& c : {SCase{"nopal", 0, "Can't open backdrop\\nopal.act"},
                           SCase{"any", 250, "Too many thumbs!"}}) {
        const testhome::SChildRun run = testhome::runForked([&] {
            loadThumbnailPicture(c.name, c.slot);
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1) << c.text;
        EXPECT_THAT(run.err, testing::HasSubstr(c.text));
    }
}

TEST_F(Thumbnails, PickerDrawsAndTakesAClick) {
    for (int i = 0; i < 6; ++i) {
        addCamera(i % 2 ? "odd" : "even");
        for (int p = 0; p < 64 * 48; ++p)
            gThumbnails[i][p] = uint32_t(40 * i) | uint32_t(p % 64 * 4) << 8 | 0x80u << 16;
    }
    // A screen of 400 lines: nothing drawn, no camera.
    gScreen.height = 400;
    clearFrameBuffer();
    EXPECT_EQ(pickCameraFromThumbnails(gSet, nullptr), -1);
    gScreen.height = 480;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(reinterpret_cast<uint32_t*>(gScreen.rowTable[y])[x], 0u);
    // Camera 5 (second column, second row) under the mouse, pressed.
    gSet.currentCamera = 0;
    const int32_t marks[6] = {0, 1, 0, 0, 0, 0};
    gMouseX = 64 + 20;
    gMouseY = 480 - 202 + 48 + 10;
    gMouseButtons = 1;
    EXPECT_EQ(pickCameraFromThumbnails(gSet, marks), 5);
    EXPECT_EQ(gMouseButtons, 0);
    std::vector<uint32_t> rgb(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            rgb[size_t(y) * 640 + x] = reinterpret_cast<uint32_t*>(gScreen.rowTable[y])[x] & 0xFFFFFF;
    golden::expectImage("sets/thumbnail_picker", 640, 480, rgb);
    // Without a press: the name, no camera.
    EXPECT_EQ(pickCameraFromThumbnails(gSet, marks), -1);
}

} // namespace
