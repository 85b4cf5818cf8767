// loadscreen_test.cpp - the level-loading screen on the headless display with the sample folder's
// moon, glow, pictures and fonts: the moon full after the last step and staying so, the
// backgrounds' 90 x 90 windows over their pictures, the full-screen form with its status box, and
// closing with its call count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/crandom.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/loadscreen.h"
#include "platform/headless.h"
#include "raster/fixedmath.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/models/keyframedmanager.h"
#include "tests/sets/setscene.h"
#include "tests/support/golden.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"
#include "tests/weapons/weapontest.h"
#include "ui/fonttable.h"

namespace {

using Rgb = std::vector<uint32_t>;

// Pixels come out row by row from the top, so (x, y) sits at y * width + x. The mask drops the
// unused top byte, which could otherwise make two equal colours compare as different.
Rgb screenPixels() {
    Rgb out;
    for (int y = 0; y < gScreen.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(gScreen.rowTable[y]);
        for (int x = 0; x < gScreen.width; ++x) out.push_back(row[x] & 0xFFFFFF);
    }
    return out;
}

// Both corners of the rectangle are included: {0, 440, 639, 479} is 640 x 40 pixels.
Rgb area(const golden::SRect& r) { return golden::cutImage(screenPixels(), gScreen.width, r); }

class LoadScreen : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
        rastertest::resetRasterState(); // the renderer's state as every test finds it
        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        loadVgaPalette("vga.act");
        ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
        initFonts();
        allocTextureCache();
        initSinCosTables(); // start-up makes them
        setscene::resetSet(); // no light or fog an earlier test left in the set
        // A fixed seed makes the random draws repeat from run to run, which golden images need.
        grimSrand(5);
    }
    void TearDown() override {
        // The screen is closed while its fonts, textures and buffers still exist. The indicator is
        // then set back to defaults so that no count or window reaches the next test.
        closeLoadScreen(gLevelIndicator);
        gLevelIndicator = SLevelIndicator{};
        setscene::resetSet();
        freeAllKeyFramedModels();
        freeTextureCache();
        releaseFonts();
        freeScreenBuffers();
        resetWindowProcState();
    }
};

TEST_F(LoadScreen, WithOneStepTheMoonIsFullAfterItAndStaysFull) {
    SLevelIndicator& indicator = gLevelIndicator;
    initLoadScreen(indicator, 1, 1, -1); // inset, no picture
    EXPECT_EQ(indicator.active, 1);
    EXPECT_EQ(std::vector<int32_t>(indicator.window, indicator.window + 4),
              (std::vector<int32_t>{447, 0, 192, 192}));
    // The same window as inclusive corners: 447 + 192 - 1 = 638 and 0 + 192 - 1 = 191.
    const golden::SRect window{447, 0, 638, 191};
    drawLoadScreen(indicator, nullptr, 1);
    // This call already raises the count to 1, yet its picture differs from the next one, drawn
    // with the count at 1 too. A step therefore shows one call after it is counted.
    const Rgb dark = area(window);
    EXPECT_EQ(indicator.count, 1);
    drawLoadScreen(indicator, nullptr, 1);
    const Rgb full = area(window);
    drawLoadScreen(indicator, nullptr, 1);
    EXPECT_EQ(indicator.count, 1); // never above the total
    EXPECT_EQ(area(window), full);
    EXPECT_NE(dark, full);
    golden::expectImage("game/loadscreen_fullmoon", 192, 192, full);
}

TEST_F(LoadScreen, BackgroundsPutTheMoonIn90By90WindowsOverTheirPictures) {
    const struct {
        int background;
        int32_t x, y;
        int32_t colour[3];
    } cases[] = {{0, 120, 130, {130, 200, 244}}, {3, 379, 68, {107, 154, 255}}};
    for (const auto& c : cases) {
        SLevelIndicator& indicator = gLevelIndicator;
        // Inset is passed as 0, but a background with a picture turns it on, as the next check
        // shows.
        initLoadScreen(indicator, 4, 0, c.background);
        EXPECT_EQ(indicator.inset, 1);
        EXPECT_EQ(std::vector<int32_t>(indicator.window, indicator.window + 4),
                  (std::vector<int32_t>{c.x, c.y, 90, 90}));
        EXPECT_EQ(std::vector<int32_t>(indicator.colour, indicator.colour + 3),
                  std::vector<int32_t>(c.colour, c.colour + 3));
        // Taken after the init, so the picture is already on the screen and any later difference
        // comes from the draw calls alone.
        const Rgb before = screenPixels();
        drawLoadScreen(indicator, "Loading mission", 0);
        drawLoadScreen(indicator, "Loading mission", 0);
        drawLoadScreen(indicator, "Loading mission", 0);
        // Only the moon's window changed; no status box over a picture.
        const Rgb after = screenPixels();
        // Counts changed pixels outside the half-open window. For background 0 the columns 120 to
        // 209 are inside, and column 210 is the first one outside.
        int outside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (x < c.x || x >= c.x + 90 || y < c.y || y >= c.y + 90)
                    outside += before[size_t(y) * 640 + size_t(x)] !=
                               after[size_t(y) * 640 + size_t(x)];
        EXPECT_EQ(outside, 0) << c.background;
        // The cut adds a margin of ten pixels on each side: 120 - 10 = 110 up to 120 + 99 = 219
        // makes 110 columns.
        golden::expectImage("game/loadscreen_background" + std::to_string(c.background), 110,
                            110, area({c.x - 10, c.y - 10, c.x + 99, c.y + 99}));
        closeLoadScreen(indicator);
    }
}

TEST_F(LoadScreen, FullScreenItWritesTheStatusInABoxAndClosingCountsTheCalls) {
    SLevelIndicator& indicator = gLevelIndicator;
    initLoadScreen(indicator, 9, 0, 9); // no such background: full screen
    EXPECT_EQ(indicator.inset, 0);
    drawLoadScreen(indicator, "Loading script", 0);
    drawLoadScreen(indicator, "Loading script", 0);
    golden::expectImage("game/loadscreen_status", 640, 40, area({0, 440, 639, 479}));

    weapontest::CConsoleLogged log;
    closeLoadScreen(indicator);
    // The number is the two draw calls made, not the total of 9 given to the init.
    EXPECT_EQ(log.text(), "gLevelIndicator: Used 2 calls\n");
    EXPECT_EQ(indicator.active, 0);
    const Rgb before = screenPixels();
    drawLoadScreen(indicator, "Loading script", 1); // closed: nothing
    EXPECT_EQ(screenPixels(), before);
    // Closing keeps the count, and a draw on a closed screen does not raise it.
    EXPECT_EQ(indicator.count, 2);
}

} // namespace
