// game_test.cpp - the game object's own operations: the forced frame step, the named bars and
// their ageing, the message, the queued picture's single slot, the fudge keys and the game's
// video mode with its fallback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/frametime.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "platform/headless.h"
#include "raster/screen.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

namespace {

// A game object of the test's own, with the frame step it ages by.
class GameTable : public testing::Test {
protected:
    void TearDown() override { gGame->slamDT(0.0f); }
    CGame game;
};

std::string bars(const CGame& g) {
    std::string text;
    for (int i = 0; i < g.barCount; ++i)
        text += std::string(g.barNames[i]) + "=" + std::to_string(g.barFractions[i]) + " ";
    return text;
}

} // namespace

TEST_F(GameTable, SlamDTForcesBothFrameTimesAndRefusesANegativeStep) {
    game.slamDT(0.25f);
    EXPECT_EQ(gFrameTime, 0x4000);
    EXPECT_FLOAT_EQ(gFrameSeconds, 0.25f);
    game.slamDT(0.1f);
    EXPECT_EQ(gFrameTime, 6553); // truncated
    EXPECT_NE(
        testhome::fatalTextOf([&] { game.slamDT(-1.0f); }).find("CGame::slamDT - invalid dt!"),
        std::string::npos);
}

TEST_F(GameTable, BarsAreOneForEachNameUpToFive) {
    game.showHealthBar("Bar", 0.5f, 2.0f);
    game.showHealthBar("bar", 0.25f, 3.0f); // the same bar, case ignored
    EXPECT_EQ(bars(game), "Bar=0.250000 ");
    EXPECT_FLOAT_EQ(game.barTimes[0], 3.0f);
    game.showHealthBar("Quiet", 1.0f, 0.0f); // no time: nothing
    game.showHealthBar("", 1.0f, 1.0f);
    game.showHealthBar(nullptr, 1.0f, 1.0f);
    EXPECT_EQ(game.barCount, 1);
    for (const char* name : {"b", "c", "d", "e"}) game.showHealthBar(name, 1.0f, 1.0f);
    game.showHealthBar("sixth", 1.0f, 5.0f); // five show: ignored
    EXPECT_EQ(bars(game), "Bar=0.250000 b=1.000000 c=1.000000 d=1.000000 e=1.000000 ");
    game.showHealthBar("C", 0.5f, 9.0f); // an existing one still takes its value
    EXPECT_FLOAT_EQ(game.barFractions[2], 0.5f);
}

TEST_F(GameTable, AgeingRemovesRunOutBarsAndKeepsTheOrder) {
    game.showHealthBar("first", 0.1f, 1.0f);
    game.showHealthBar("short", 0.2f, 0.5f);
    game.showHealthBar("last", 0.3f, 2.0f);
    game.displayMessage("Hello", 0.25f);
    gTitleTime = 0.1f;
    game.slamDT(0.5f);
    game.ageMessages();
    EXPECT_EQ(bars(game), "first=0.100000 last=0.300000 ");
    EXPECT_FLOAT_EQ(game.barTimes[0], 0.5f);
    EXPECT_FLOAT_EQ(game.barTimes[1], 1.5f);
    EXPECT_FLOAT_EQ(game.messageTime, 0.0f); // not below 0
    EXPECT_FLOAT_EQ(gTitleTime, 0.0f);
    EXPECT_STREQ(game.messageText, "Hello");
    game.displayMessage("", 3.0f); // an empty text clears
    EXPECT_FLOAT_EQ(game.messageTime, 0.0f);
    game.displayMessage("Again", 3.0f);
    game.clearMessages();
    EXPECT_EQ(game.barCount, 0);
    EXPECT_FLOAT_EQ(game.messageTime, 0.0f);
}

TEST_F(GameTable, ASecondQueuedPictureStops) {
    game.displayBitmap("first.raw", 320, 200);
    EXPECT_STREQ(game.queuedBitmap, "first.raw");
    EXPECT_NE(testhome::fatalTextOf([&] { game.displayBitmap("second.raw", 320, 200); })
                  .find("CGame::displayBitmap - tried to queue second.raw, but first.raw already "
                        "queued!"),
              std::string::npos);
}

TEST_F(GameTable, FudgeKeysNudgeTheVectorWhileCtrlIsDown) {
    float v[3] = {0, 0, 0};
    game.setFudgeVector(v, 1.0f);
    resetWindowProcState();
    gKeyDown[77] = 1; // keypad 6 without Ctrl: nothing
    game.nudgeFudgeVector();
    EXPECT_EQ(v[0], 0.0f);
    const struct {
        int key;
        bool alt;
        float x, y, z;
    } cases[] = {{77, false, 1, 0, 0},  {75, false, -1, 0, 0}, {16, false, 0, 1, 0},
                 {30, false, 0, -1, 0}, {80, false, 0, 0, 1},  {72, true, 0, 0, -0.1f}};
    for (const auto& c : cases) {
        resetWindowProcState();
        v[0] = v[1] = v[2] = 0;
        gKeyDown[29] = 1;
        gKeyDown[56] = c.alt ? 1 : 0;
        gKeyDown[c.key] = 1;
        game.nudgeFudgeVector();
        EXPECT_FLOAT_EQ(v[0], c.x) << c.key;
        EXPECT_FLOAT_EQ(v[1], c.y) << c.key;
        EXPECT_FLOAT_EQ(v[2], c.z) << c.key;
    }
    resetWindowProcState();
}

TEST(GameVideoMode, ARefusedModeFallsBackTo640x480AndASecondRefusalStops) {
    // The headless display refuses no size, but the screen holds at most 1200 rows: a taller
    // mode is refused as a display would refuse it.
    const testhome::SChildRun fallback = testhome::runForked([] {
        plat::headless::reset();
        allocScreenBuffers(0, 0);
        CGame game;
        game.gamePIXX = 1600;
        game.gamePIXY = 1280;
        game.setGameRes();
        return gScreen.width == 640 && gScreen.height == 480 && gScreen.bitsPerPixel == 32 &&
                       game.gamePIXX == 640 && game.gamePIXY == 480
                   ? 0
                   : 2;
    });
    EXPECT_EQ(fallback.exitCode, 0) << fallback.err;
    const std::string text = testhome::fatalTextOf([] {
        plat::headless::reset();
        allocScreenBuffers(0, 0);
        plat::headless::refuseDepth(32);
        plat::headless::refuseDepth(24); // the 32-bit mode's second try
        CGame game;
        game.gamePIXY = 1280;
        game.setGameRes();
    });
    EXPECT_NE(text.find("CGame::setGameRes - Unable to set the video mode to 640x480x32"),
              std::string::npos)
        << text;
}
