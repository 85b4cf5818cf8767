// gameoverlay_test.cpp - what the game's frame paints over the scene: the HUD texts (the fading
// message, the named bars, the title card), the iris fade at 32 and 16 bits per pixel and its
// steps, the movie frame reduced from the screen and written while recording, and the
// screenshot key. Text is drawn on the headless display with the sample folder's fonts; the
// iris and the movie frame draw into buffers of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "actors/script.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/gameframe.h"
#include "platform/headless.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "tests/support/golden.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"
#include "tests/weapons/weapontest.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"

namespace {

using Rgb = std::vector<uint32_t>;
constexpr uint32_t GREY = 0x405060;

void noStage() {}
const SSimulationStages NO_STAGES = {noStage, noStage, noStage, noStage, noStage,
                                     noStage, noStage, noStage, noStage, noStage,
                                     noStage, noStage, noStage, noStage};

// The screen's pixels (32 bits per pixel) as 0xRRGGBB.
Rgb screenPixels() {
    Rgb out;
    for (int y = 0; y < gScreen.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(gScreen.rowTable[y]);
        for (int x = 0; x < gScreen.width; ++x) out.push_back(row[x] & 0xFFFFFF);
    }
    return out;
}

void fillScreen(uint32_t pixel) {
    for (int y = 0; y < gScreen.height; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(gScreen.rowTable[y]), gScreen.width, pixel);
}

// The smallest rectangle around the pixels that are not `background`.
golden::SRect drawnArea(const Rgb& rgb, int width, int height, uint32_t background) {
    golden::SRect r{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rgb[size_t(y) * size_t(width) + size_t(x)] != background) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

void expectArea(const std::string& name, const Rgb& rgb, const golden::SRect& area) {
    ASSERT_LE(area.left, area.right) << name << ": nothing drawn";
    golden::expectImage(name, area.right - area.left + 1, area.bottom - area.top + 1,
                        golden::cutImage(rgb, gScreen.width, area));
}

// The headless display at 640 x 480 x 32 with the sample folder's fonts, the render camera sized
// for it, the step's stages stubbed and the game's switches at rest.
class GameOverlay : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        loadVgaPalette("vga.act");
        ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
        initFonts();
        gSetCamera.init(gScreen.height);
        gScript.reset();
        gSimulationStages = NO_STAGES;
        gGame->clearMessages();
        gTitleTime = 0.0f;
        gGame->letterboxMode = 0;
        gGame->infraredFlag = 1; // no set is loaded: the frame draws none
    }
    void TearDown() override {
        gSimulationStages = DEFAULT_SIMULATION_STAGES;
        gGame->clearMessages();
        gTitleTime = 0.0f;
        gGame->infraredFlag = 0;
        gGame->developerMode = 0;
        gGame->slamDT(0.0f);
        gMovieSetUp = gMovieRecording = gMovieFrameLimit = gMovieFrameNumber = 0;
        gMovieWidth = gMovieHeight = 64;
        gScreenshotNumber = 0;
        gIrisState = IRIS_NONE;
        gKeyboard->releaseKey(29);
        gKeyboard->flush();
        unsetenv("SKELMORE");
        setWriteFailure(nullptr, 0);
        gSetCamera.freeBuffers();
        releaseFonts();
        freeScreenBuffers();
        resetWindowProcState();
    }
    // The HUD texts over a plain grey screen.
    static Rgb hudTexts() {
        fillScreen(GREY);
        gGame->drawHudTexts();
        return screenPixels();
    }
};

TEST_F(GameOverlay, AMessageStaysAtFullShadeUntilItsLastSecondThenFades) {
    gGame->displayMessage("The cellar door is locked.", 2.0f);
    const Rgb shown = hudTexts();
    gGame->messageTime = 1.0f; // after 1 s
    const Rgb second = hudTexts();
    gGame->messageTime = 0.5f; // after 1.5 s
    const Rgb fading = hudTexts();
    EXPECT_EQ(shown, second);
    const golden::SRect area = drawnArea(shown, 640, 480, GREY);
    EXPECT_NE(golden::cutImage(fading, 640, area), golden::cutImage(shown, 640, area));
    expectArea("game/message_fading", fading, area);
    gGame->messageTime = 0.0f;
    EXPECT_EQ(hudTexts(), Rgb(640 * 480, GREY));
}

TEST_F(GameOverlay, FiveBarsStackUpwardsAndTheTitleCardNamesItsNumber) {
    const struct {
        const char* name;
        float fraction;
    } bars[] = {{"Hero", 0.9f}, {"Dog", 0.5f}, {"Zombie", 0.2f}, {"Boss", 0.0f}, {"Priest", 1.0f}};
    for (const auto& b : bars) gGame->showHealthBar(b.name, b.fraction, 5.0f);
    const Rgb rgb = hudTexts();
    expectArea("game/bars", rgb, drawnArea(rgb, 640, 480, GREY));

    // Down the bars' right edge (x 168, where no name reaches): five runs; the fifth's bottom 6
    // row heights above the first's.
    std::vector<int> bottoms;
    for (int y = 1; y < 480; ++y)
        if (rgb[size_t(y - 1) * 640 + 168] != GREY && rgb[size_t(y) * 640 + 168] == GREY)
            bottoms.push_back(y - 1);
    ASSERT_EQ(bottoms.size(), 5u);
    const int row = std::max(480 / 40, gDebugFont->glyphWidth['X'] + gDebugFont->charSpacing);
    EXPECT_EQ(bottoms.back() - bottoms.front(), 6 * row);
    EXPECT_EQ(bottoms.back(), 480 - 480 / 80 + 1); // the frame lies one pixel outside

    // No bars during a cinematic.
    gGame->letterboxMode = 1;
    EXPECT_EQ(hudTexts(), Rgb(640 * 480, GREY));
    gGame->letterboxMode = 0;

    gGame->clearMessages();
    gTitleNumber = 1933;
    copyString(gTitleText, sizeof gTitleText, "The Cellar");
    gTitleTime = 3.0f;
    const Rgb title = hudTexts();
    expectArea("game/titlecard", title, drawnArea(title, 640, 480, GREY));
}

// The iris over a buffer of the test's own.
class Iris : public testing::Test {
protected:
    void SetUp() override { rastertest::resetRasterState(); }
    void TearDown() override {
        gIrisState = IRIS_NONE;
        gIrisRadius = 0.0f;
        gScript.focusActor = nullptr;
        gFrameTime = 0;
        rastertest::resetRasterState();
    }
};

TEST_F(Iris, At32BitsOnlyThePixelsOutsideTheRadiusBecomeBlack) {
    std::vector<uint32_t> frame(320 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) frame[size_t(y) * 320 + size_t(x)] = uint32_t(x * 0x30000 / 4 + y * 0x100 + 0x40);
    mapFrameBuffer(frame.data(), 320, 240, 32, 0);
    setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
    gScript.focusActor = nullptr;
    gIrisState = IRIS_OPENING;
    gIrisRadius = 100.0f;
    gIrisCentreX = 160;
    gIrisCentreY = 120;
    gGame->drawIris();
    unmapFrameBuffer();
    golden::expectImage("game/iris_radius100", 320, 240, frame);
}

TEST_F(Iris, At16BitsItCoversTheScreenOrDrawsNothing) {
    const struct {
        int32_t state;
        float radius;
        bool covers;
    } cases[] = {{IRIS_NONE, 100.0f, false},       {IRIS_OPEN_BEGINS, 100.0f, true},
                 {IRIS_OPENING, 100.0f, false},    {IRIS_OPENING, 0.5f, true},
                 {IRIS_CLOSING, 50.0f, false},     {IRIS_CLOSED, 0.0f, true},
                 {IRIS_DONE, 0.0f, true}};
    for (const auto& c : cases) {
        std::vector<uint16_t> frame(64 * 48, 0x1234);
        mapFrameBuffer(frame.data(), 64, 48, 16, 0);
        gIrisState = c.state;
        gIrisRadius = c.radius;
        gIrisCentreX = 32;
        gIrisCentreY = 24;
        gGame->drawIris();
        unmapFrameBuffer();
        EXPECT_EQ(frame, std::vector<uint16_t>(64 * 48, c.covers ? 0 : 0x1234))
            << c.state << " " << c.radius;
    }
}

TEST_F(Iris, StepsOpenAt256PixelsASecondOn480RowsAndCloseToDone) {
    const struct {
        int height;
        int32_t state;
        float radius;
        int32_t stateAfter;
        float radiusAfter;
    } cases[] = {
        {480, IRIS_OPEN_BEGINS, 0.0f, IRIS_OPENING, 0.0f},
        {480, IRIS_OPENING, 0.0f, IRIS_OPENING, 256.0f},
        {240, IRIS_OPENING, 0.0f, IRIS_OPENING, 128.0f}, // in proportion to the height
        {480, IRIS_OPENING, 400.0f, IRIS_NONE, 656.0f},  // past the width (640): over
        {480, IRIS_CLOSING, 300.0f, IRIS_CLOSING, 44.0f},
        {480, IRIS_CLOSING, 100.0f, IRIS_CLOSED, 0.0f},
        {480, IRIS_CLOSED, 0.0f, IRIS_DONE, 0.0f},
        {480, IRIS_DONE, 0.0f, IRIS_DONE, 0.0f},
        {480, IRIS_NONE, 5.0f, IRIS_NONE, 5.0f},
    };
    for (const auto& c : cases) {
        gScreen.width = 640;
        gScreen.height = c.height;
        gFrameTime = 0x10000; // one second
        gIrisState = c.state;
        gIrisRadius = c.radius;
        gGame->stepIris();
        EXPECT_EQ(gIrisState, c.stateAfter) << c.state << " " << c.radius;
        EXPECT_FLOAT_EQ(gIrisRadius, c.radiusAfter) << c.state << " " << c.radius;
        EXPECT_EQ(gGame->isFadeDone(), c.stateAfter == IRIS_NONE || c.stateAfter == IRIS_DONE);
    }
    gGame->beginFadeOut();
    EXPECT_EQ(gIrisState, IRIS_CLOSING);
    EXPECT_FLOAT_EQ(gIrisRadius, 640.0f);
    EXPECT_EQ(gIrisCentreX, 320);
    gGame->beginFadeIn();
    EXPECT_EQ(gIrisState, IRIS_OPEN_BEGINS);
    EXPECT_FLOAT_EQ(gIrisRadius, 0.0f);
    EXPECT_FALSE(gGame->isFadeDone());
}

TEST_F(Iris, AMovieFrameAveragesBlocksOfTheScreen) {
    std::vector<uint32_t> frame(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            frame[size_t(y) * 640 + size_t(x)] =
                uint32_t((x * 255 / 639) << 16 | (y * 255 / 479) << 8 | ((x ^ y) & 0xFF));
    mapFrameBuffer(frame.data(), 640, 480, 32, 0);
    setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
    std::vector<uint8_t> movie(64 * 64 * 3);
    ASSERT_TRUE(reduceScreenToMovieFrame(movie.data()));
    // Block (1, 0): rows 7 to 14 (8 rows), columns 0 to 9.
    uint32_t green = 0;
    for (int y = 7; y < 15; ++y)
        for (int x = 0; x < 10; ++x) green += frame[size_t(y) * 640 + size_t(x)] >> 8 & 0xFF;
    EXPECT_EQ(movie[64 * 3 + 1], green / 80);
    Rgb rgb;
    for (size_t i = 0; i < movie.size(); i += 3)
        rgb.push_back(uint32_t(movie[i]) << 16 | uint32_t(movie[i + 1]) << 8 | movie[i + 2]);
    golden::expectImage("game/movieframe", 64, 64, rgb);

    gMovieWidth = 641; // a block without a screen pixel
    EXPECT_FALSE(reduceScreenToMovieFrame(movie.data()));
    gMovieWidth = 64;
    unmapFrameBuffer();
    std::vector<uint16_t> frame16(64 * 64);
    mapFrameBuffer(frame16.data(), 64, 64, 16, 0);
    EXPECT_FALSE(reduceScreenToMovieFrame(movie.data()));
    unmapFrameBuffer();
}

TEST_F(GameOverlay, RecordingWritesAFrameAPassUntilItsLimitOrAFailedWrite) {
    gMovieSetUp = 1;
    gMovieFrameLimit = 2;
    gKeyboard->pressKey(29);
    gKeyboard->pressKey(47); // Ctrl+V starts recording
    gGame->doFrame();
    gGame->doFrame();
    gGame->doFrame(); // the limit reached: stops
    EXPECT_EQ(gMovieRecording, 0);
    EXPECT_EQ(testhome::readBytes("movie/zyr00000.raw").size(), 64u * 64u * 3u);
    EXPECT_TRUE(testhome::exists("movie/zyr00001.raw"));
    EXPECT_FALSE(testhome::exists("movie/zyr00002.raw"));

    // Again without a limit: a write that fails stops the recording with a console line.
    weapontest::CConsoleLogged log;
    gMovieFrameLimit = 0;
    setWriteFailure("zyr00001.raw", 10);
    gKeyboard->pressKey(47);
    gGame->doFrame();
    gGame->doFrame();
    EXPECT_EQ(gMovieRecording, 0);
    EXPECT_EQ(log.text(), "Movie recording stopped: can't write movie\\zyr00001.raw\n");
    setWriteFailure(nullptr, 0);
}

TEST_F(GameOverlay, At16BitsNoMovieFrameIsWrittenAndTheConsoleSaysSoOnce) {
    ASSERT_EQ(setScreenResolution(640, 480, 16), 1);
    weapontest::CConsoleLogged log;
    gMovieSetUp = 1;
    gKeyboard->pressKey(29);
    gKeyboard->pressKey(47);
    gGame->doFrame();
    gGame->doFrame();
    EXPECT_EQ(gMovieRecording, 1);
    EXPECT_FALSE(testhome::exists("movie/zyr00000.raw"));
    EXPECT_EQ(log.text(),
              "Movie recording: no frame written (a 32-bit screen at least 64x64 is needed)\n");
}

TEST_F(GameOverlay, F4SavesAScreenshotWithSkelmoreOrInDeveloperMode) {
    gKeyboard->pressKey(62);
    gGame->doFrame();
    EXPECT_EQ(gScreenshotNumber, 0);
    setenv("SKELMORE", "1", 1);
    gKeyboard->pressKey(62);
    gGame->doFrame();
    EXPECT_EQ(gScreenshotNumber, 1);
    // At 32 bits per pixel the capture is the raw form beside the name.
    EXPECT_TRUE(testhome::exists("morvex1.RAW"));
}

} // namespace
