// gameframe_test.cpp - the game's frame and simulation step: the stages' order with the seed and
// the level time, the profile lines, a run-out frame, the HUD texts, the iris fade, movie frames
// and screenshots. The step's stages are replaced by recorders; drawing goes to the headless
// display (with the sample folder's fonts) or to a buffer of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/script.h"
#include "actors/simrandom.h"
#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/crandom.h"
#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/gameframe.h"
#include "game/netgame.h"
#include "platform/headless.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "tests/support/golden.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"
#include "tests/weapons/weapontest.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"


namespace {

using Rgb = std::vector<uint32_t>;
using Strings = std::vector<std::string>;

// --- Recording stages -----------------------------------------------------------------------

Strings sTrace;
uint32_t sSeedSeen = 0;
int32_t sSimulatingSeen = 0;

template <const char* NAME>
void record() {
    sTrace.push_back(NAME);
}
constexpr char IRIS[] = "iris", FILTER[] = "movie filter", SCRIPT[] = "script",
               CINEMATIC[] = "skipped-cinematic end", LIGHTS[] = "lights", GORE[] = "gore",
               WATER[] = "water", FIRE[] = "fire", EVENTS[] = "event list",
               GROUND[] = "ground phase", WEATHER[] = "weather", CHEATS[] = "cheats",
               ACTORS[] = "actors", SITUATION[] = "situation";

const SSimulationStages RECORDERS = {
    [] {
        sSeedSeen = simSeed;
        sSimulatingSeen = gGame->simulatingFlag;
        record<IRIS>();
    },
    record<FILTER>,  record<SCRIPT>, record<CINEMATIC>, record<LIGHTS>,
    record<GORE>,    record<WATER>,  record<FIRE>,      record<EVENTS>,
    record<GROUND>,  record<WEATHER>, record<CHEATS>,   record<ACTORS>,
    record<SITUATION>,
};

// The stages replaced by recorders, the game's switches at rest; everything put back after.
class GameStep : public testing::Test {
protected:
    void SetUp() override {
        gSimulationStages = RECORDERS;
        sTrace.clear();
        gGame->profileLevel = 0;
        gGame->levelTime = 0.0f;
        gNetGame.role = NET_ROLE_NONE;
    }
    void TearDown() override {
        gSimulationStages = DEFAULT_SIMULATION_STAGES;
        gGame->profileLevel = 0;
        gGame->levelTime = 0.0f;
        gGame->skipCinematicFlag = 0;
        gGame->infraredFlag = gGame->fpsTestFlag = 0;
        gNetGame.role = NET_ROLE_NONE;
        gNetGame.randomSeed = 0;
        gGame->slamDT(0.0f);
        setClockSource(nullptr);
    }
};

TEST_F(GameStep, StagesRunInTheirOrderWhileSimulatingAndTheLevelTimeGrows) {
    gGame->slamDT(0.125f);
    gGame->levelTime = 2.0f;
    grimSrand(77);
    const uint32_t next = uint32_t(grimRand());
    grimSrand(77);
    gGame->simulate();
    EXPECT_EQ(sTrace, (Strings{"iris", "movie filter", "script", "skipped-cinematic end", "lights",
                               "gore", "water", "fire", "event list", "ground phase", "weather",
                               "cheats", "actors", "situation"}));
    EXPECT_EQ(sSimulatingSeen, 1);
    EXPECT_EQ(gGame->simulatingFlag, 0);
    EXPECT_EQ(sSeedSeen, next); // the general generator's next value
    EXPECT_FLOAT_EQ(gGame->levelTime, 2.125f);

    // In a network game the shared seed.
    gNetGame.role = NET_ROLE_CLIENT;
    gNetGame.randomSeed = 0xABCDE;
    gGame->simulate();
    EXPECT_EQ(sSeedSeen, 0xABCDEu);
    EXPECT_FLOAT_EQ(gGame->levelTime, 2.25f);
}

// The console's lines since the log was opened.
Strings lines(const weapontest::CConsoleLogged& log) {
    Strings out;
    const std::string text = log.text();
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    return out;
}

TEST_F(GameStep, ProfileLinesAtLevelsOneAndTwo) {
    // Every clock read is a quarter second after the last; the step's frame is half a second.
    gGame->infraredFlag = 1; // the set draws nothing
    gGame->fpsTestFlag = 1;  // and no overlay
    const Strings stageLines = {
        "gFilterFX->process() : 500.00 ms", "gScript->process() : 500.00 ms",
        "gSet->process() : 500.00 ms",      "gGore->process() : 500.00 ms",
        "gFire->process() : 500.00 ms",     "gEventList->process() : 500.00 ms",
        "gSit->process() : 500.00 ms"};
    for (int level : {1, 2}) {
        weapontest::CConsoleLogged log;
        gGame->profileLevel = level;
        edtest::startClock(0, CLOCK_TICKS_PER_SECOND / 4);
        gGame->slamDT(0.5f);
        gGame->doFrame();
        Strings expected = level == 1 ? stageLines : Strings{};
        // The whole step: 15 reads apart at level 1 (two around each of the 7 timed stages), one
        // at level 2.
        expected.push_back(level == 1 ? "simulate : 7500.00 ms" : "simulate : 500.00 ms");
        Strings shown = lines(log);
        ASSERT_EQ(shown.size(), expected.size() + 1) << level;
        EXPECT_EQ(shown.back().rfind("screen paint : ", 0), 0u) << shown.back();
        shown.pop_back();
        EXPECT_EQ(shown, expected) << level;
    }
    // A frame time of 0 gives 0.00, not a division by zero.
    weapontest::CConsoleLogged log;
    gGame->profileLevel = 2;
    gGame->slamDT(0.0f);
    gGame->simulate();
    EXPECT_EQ(lines(log), Strings{"simulate : 0.00 ms"});
}

TEST_F(GameStep, ARunOutFrameStepsAQuarterSecondAndDrawsNothing) {
    rastertest::resetRasterState();
    std::vector<uint32_t> frame(64 * 48, 0x123456);
    mapFrameBuffer(frame.data(), 64, 48, 32, 0);
    gGame->skipCinematicFlag = 1;
    gGame->slamDT(0.04f);
    gGame->doFrame();
    EXPECT_FLOAT_EQ(gGame->getFrameTime(), 0.25f);
    const float before = gGame->levelTime;
    gGame->doFrame();
    EXPECT_EQ(gGame->levelTime - before, 0.25f);
    EXPECT_EQ(sTrace.size(), 2u * 14u); // two steps
    EXPECT_EQ(frame, std::vector<uint32_t>(64 * 48, 0x123456));
    unmapFrameBuffer();
}

} // namespace
