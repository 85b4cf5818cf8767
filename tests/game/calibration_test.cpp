// calibration_test.cpp - the monitor calibration in-process on the headless display, with the
// sample folder's picture and fonts and keys from an input script: five pages, each presented
// before its wait and left by one key typed after its keyboard clear, the texts and rows of each
// page, the picture released and the key queue empty at the end, and a window closed on the
// second page.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/frontend.h"
#include "platform/headless.h"
#include "platform/png.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/screen.h"
#include "tests/support/testhome.h"
#include "tests/support/written.h"
#include "ui/bitfont.h"
#include "ui/exitscreen.h"
#include "ui/fonttable.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using Rgb = std::vector<uint32_t>;

const char* const PAGES[] = {
    "1. Turn off all the lights in your room.  Press any key to continue.",
    "2. Turn your brightness up, so that you see 3 bars on the left side of the screen.  Press "
    "any key to continue.",
    "3. Turn down the brightness, so that the left 2 bars become the same color.  Press any key "
    "to continue.",
    "4. Turn your contrast all the way up.  Press any key to continue.",
    "You're done with calibration.  Press any key to continue.",
};

class CalibrationTest : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
        static bool hooked = false;
        if (!hooked) addGetFileInfoHook(getDiskFileInfo);
        hooked = true;

        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        loadVgaPalette("vga.act");
        ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
        initFonts();
        mBase = plat::frameCount();
    }
    void TearDown() override {
        releaseFonts();
        freeScreenBuffers();
        resetWindowProcState();
    }

    // Loads an input script whose frame numbers count from the test's start; every frame up to
    // lastShot is saved as shot<frame>.png.
    void script(const std::vector<std::pair<int, std::string>>& events, int lastShot) {
        std::string text;
        for (int frame = 1; frame <= lastShot; ++frame)
            text += std::to_string(mBase + uint32_t(frame)) + " shot " + shotPath(frame) + "\n";
        for (const auto& e : events)
            text += std::to_string(mBase + uint32_t(e.first)) + " " + e.second + "\n";
        testhome::writeFile("script.txt", text);
        ASSERT_TRUE(plat::headless::loadScript(testhome::hostFile("script.txt").c_str()));
    }
    static std::string shotPath(int frame) {
        return testhome::hostFile("shot" + std::to_string(frame) + ".png");
    }
    static Rgb shot(int frame) {
        plat::HostVector<uint32_t> pixels;
        int width = 0, height = 0;
        if (!plat::readPng(shotPath(frame).c_str(), &width, &height, pixels, nullptr)) return {};
        return Rgb(pixels.begin(), pixels.end());
    }

    // The page as the calibration must show it: the picture at full intensity, the text centred
    // at row 480 - 3 and the title at row 2 advances of X in the medium font, in colour 7.
    static Rgb expectedPage(const char* text) {
        const int advance = gMediumFont->glyphWidth['X'] + gMediumFont->charSpacing;
        CAlphaBitmap picture;
        picture.load("brightness", 640, 480);
        clearFrameBuffer();
        picture.draw(0, 0, 0xFFFF);
        drawCentredText(text, 0, 480 - 3 * advance, 7);
        drawCentredText("Monitor calibration", 0, 2 * advance, 7);
        pagePresent();
        plat::HostVector<uint32_t> pixels;
        int width = 0, height = 0;
        if (!plat::headless::frameRgb(pixels, &width, &height)) return {};
        return Rgb(pixels.begin(), pixels.end());
    }

    // True while a block of an alpha bitmap is allocated.
    static bool pictureAllocated() {
        const std::string text = written::textOf([](std::FILE* f) { dumpMemoryUsage(f); });
        return text.find("alphabitmap line") != std::string::npos;
    }

    uint32_t mBase = 0;
};

TEST_F(CalibrationTest, FivePagesEachLeftByOneKeyTypedAfterItsKeyboardClear) {
    // Page 1 is presented at frame 1 and waits through frame 2, where two keys arrive: one ends
    // the page, page 2's keyboard clear drops the other. Page 2 is presented at frame 3 and left
    // by a key of that frame (typed as it appears); page 3 at frame 4, waiting through 5; page 4
    // at frame 6, left at once; page 5 at frame 7. The last frame types two keys: one ends the
    // page, the closing keyboard clear drops the other.
    script({{2, "char ab"}, {3, "char c"}, {5, "char d"}, {6, "char e"}, {8, "char fg"}}, 8);
    ASSERT_FALSE(pictureAllocated());
    calibrateMonitor();
    EXPECT_EQ(plat::frameCount(), mBase + 8);
    EXPECT_EQ(keyWaiting(), 0);
    EXPECT_FALSE(pictureAllocated());

    const int firstFrames[] = {1, 3, 4, 6, 7};
    const int lastFrames[] = {2, 3, 5, 6, 8};
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(page + 1);
        const Rgb expected = expectedPage(PAGES[page]);
        ASSERT_EQ(expected.size(), size_t(640 * 480));
        for (int frame = firstFrames[page]; frame <= lastFrames[page]; ++frame)
            EXPECT_TRUE(shot(frame) == expected) << "frame " << frame;
    }
    EXPECT_FALSE(pictureAllocated());
}

TEST_F(CalibrationTest, AWindowClosedOnTheSecondPageEndsTheWaits) {
    // Page 2 is presented at frame 3; the window closes in its waiting frame 4. Pages 3 to 5 are
    // then presented once each (frames 5 to 7) without waiting.
    script({{2, "char a"}, {4, "close"}}, 7);
    calibrateMonitor();
    EXPECT_EQ(gQuitting, 1);
    EXPECT_EQ(plat::frameCount(), mBase + 7);
    EXPECT_FALSE(pictureAllocated());
    EXPECT_TRUE(shot(4) == expectedPage(PAGES[1]));
    EXPECT_TRUE(shot(7) == expectedPage(PAGES[4]));
}

} // namespace
