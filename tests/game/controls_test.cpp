// controls_test.cpp - the player's controls from scripted key-table states: strafing, turning by
// keys and mouse, running, the held and one-pass buttons, the hero's death, a camera cut; the
// three default key tables; the quick help at two screen heights.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/frametime.h"
#include "foundation/winproc.h"
#include "game/controls.h"
#include "game/customkeys.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "platform/headless.h"
#include "sets/set.h"
#include "tests/actors/missiontest.h"
#include "tests/raster/screen_testutil.h"
#include "tests/support/fatalchild.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_headless.h"
#include "tests/ui/testfont.h"
#include "ui/fonttable.h"

namespace {

// A game of the test's own at frame step dt, reading the key table of the test.
class Controls : public testing::Test {
protected:
    void SetUp() override {
        resetWindowProcState();
        std::memset(gPrevKeys, 0, sizeof gPrevKeys);
        gSet.currentCamera = 0;
        game.slamDT(0.01f);
        game.clearControls();
    }
    void TearDown() override {
        resetWindowProcState();
        std::memset(gPrevKeys, 0, sizeof gPrevKeys);
        gSet.currentCamera = -1;
        game.slamDT(0.0f);
        if (mHero) {
            gLocalHero = nullptr;
            gLocalHeroIndex = -1;
            destroyActor(mHero);
        }
    }
    // One controls pass with exactly these keys down.
    const SPlayerControls& pass(std::initializer_list<int> keys) {
        std::memset(gKeyDown, 0, sizeof gKeyDown);
        for (int key : keys) gKeyDown[key] = 1;
        game.playerControls();
        return gNetGame.getMyControls();
    }
    void makeLocalHero() {
        missiontest::install();
        mHero = createActor("CStranger");
        gLocalHero = mHero;
        gLocalHeroIndex = 0;
    }
    CGame game;
    CMorvexActor* mHero = nullptr;
};

} // namespace

TEST_F(Controls, StrafeKeysGiveFullStrafeInOnePassAndBothKeysGoLeft) {
    const struct {
        std::vector<int> keys;
        float seconds, strafe;
    } cases[] = {
        {{44}, 0.01f, -1.0f},      // Z, a whole 0.01 s
        {{45}, 0.01f, 1.0f},       // X
        {{44, 45}, 0.01f, -1.0f},  // both: left only
        {{45}, 0.005f, 0.5f},      // half the time, half the strafe
        {{45}, 0.5f, 1.0f},        // a long frame is still full strafe
        {{}, 0.01f, 0.0f},         // no strafe key: 0 again
        {{56, 331}, 0.01f, -1.0f}, // Alt with Left: strafe, not turn
    };
    for (const auto& c : cases) {
        game.slamDT(c.seconds);
        std::memset(gKeyDown, 0, sizeof gKeyDown);
        for (int key : c.keys) gKeyDown[key] = 1;
        game.playerControls();
        EXPECT_FLOAT_EQ(gNetGame.getMyControls().strafe, c.strafe) << c.keys.size();
        EXPECT_FLOAT_EQ(gNetGame.getMyControls().turn, 0.0f);
    }
}

TEST_F(Controls, KeysTurnAndPitchWithinAQuarterAndReturn) {
    game.slamDT(0.1f);
    EXPECT_NEAR(pass({331}).turn, -0.1f * 0.25f / 0.3f, 1e-6);
    game.slamDT(0.5f);
    EXPECT_FLOAT_EQ(pass({331}).turn, -0.25f); // no further than a quarter
    game.slamDT(0.01f);
    EXPECT_NEAR(pass({}).turn, -0.2f, 1e-6); // back by 0.01 x 0.25 / 0.05
    EXPECT_NEAR(pass({333}).turn, -0.2f + 0.01f * 0.25f / 0.3f, 1e-6);
    EXPECT_NEAR(pass({16}).pitch, -0.01f * 0.25f / 0.2f, 1e-6); // Q points up
    EXPECT_FLOAT_EQ(pass({}).pitch, 0.0f);                      // back, not past 0
}

TEST_F(Controls, RunFollowsTheKeyInvertedByAlwaysRun) {
    EXPECT_EQ(pass({42}).run, 1);
    EXPECT_EQ(pass({}).run, 0);
    game.alwaysRun = 1;
    EXPECT_EQ(pass({42}).run, 0);
    EXPECT_EQ(pass({}).run, 1);
}

TEST_F(Controls, HeldButtonsStayAndOnePassButtonsLastOnePass) {
    makeLocalHero();
    const SPlayerControls& first = pass({57, 28, 328});
    EXPECT_EQ(first.fire, 1);
    EXPECT_EQ(first.useItem, 1);
    EXPECT_EQ(first.forward, 1);
    const SPlayerControls& held = pass({57, 28, 328});
    EXPECT_EQ(held.fire, 1);
    EXPECT_EQ(held.useItem, 0); // exactly one pass per press
    EXPECT_EQ(held.forward, 1);
    EXPECT_EQ(pass({57}).forward, 0); // let go: changes to 0
    mHero->wasCreated = 2;            // dead
    EXPECT_EQ(pass({57}).fire, 0);
    EXPECT_EQ(pass({57}).fire, 0);
    mHero->wasCreated = 1;
    EXPECT_EQ(pass({57}).fire, 0); // alive again, but the key did not change
    pass({});
    EXPECT_EQ(pass({57}).fire, 1);
}

TEST_F(Controls, AMouseMovedInThePassOfACameraCutDoesNotTurn) {
    game.gameControl = 1;
    game.setDefaultKeys();
    const int right = gScreen.width / 2 + gScreen.width / 4; // half way to the right edge
    gMouseX = right;
    gMouseY = gScreen.height / 2;
    gSet.currentCamera = 1; // cut since the last pass
    EXPECT_FLOAT_EQ(pass({}).turn, 0.0f);
    EXPECT_EQ(gMouseX, gScreen.width / 2); // the mouse is centred all the same
    gMouseX = right;
    EXPECT_FLOAT_EQ(pass({}).turn, 0.5f * 0.75f);
    gMouseX = gScreen.width / 2;
    gMouseY = gScreen.height; // down
    game.invertMouseYAxis = 1;
    EXPECT_FLOAT_EQ(pass({}).pitch, -1.0f);
}

TEST_F(Controls, TheJoystickPressesButtonAndDirectionCodesAndDrivesTheHero) {
    game.gameControl = 2;
    game.setDefaultKeys();
    game.xCenter = game.yCenter = 100;
    game.xStickMax = game.yStickMax = 200; // half way: beyond 150 or below 50
    const struct {
        uint32_t x, y, buttons;
        std::vector<int> down;
    } cases[] = {
        {100, 100, 0, {}},
        {40, 100, 1, {INPUT_GAMEPAD_BUTTON1, INPUT_GAMEPAD_LEFT}},
        {160,
         40,
         1 | 4,
         {INPUT_GAMEPAD_BUTTON1, INPUT_GAMEPAD_BUTTON1 + 2, INPUT_GAMEPAD_RIGHT,
          INPUT_GAMEPAD_FORWARD}},
        {100, 151, 0, {INPUT_GAMEPAD_BACK}},
        {50, 150, 1 << 9, {INPUT_GAMEPAD_BUTTON10}}, // on the half-way mark: no direction
    };
    for (const auto& c : cases) {
        plat::headless::setJoystick(true, plat::SJoyCaps{false, 10},
                                    plat::SJoyPos{c.x, c.y, c.buttons, 0xFFFF});
        game.joystickToKeys();
        std::vector<int> down;
        for (int code = INPUT_GAMEPAD_BUTTON1; code <= INPUT_GAMEPAD_BACK; ++code)
            if (gKeyDown[code]) down.push_back(code);
        EXPECT_EQ(down, c.down) << c.x << "," << c.y;
    }
    // Through the controls pass: the stick forward walks, button 1 fires.
    plat::headless::setJoystick(true, plat::SJoyCaps{false, 10}, plat::SJoyPos{100, 0, 1, 0xFFFF});
    game.playerControls();
    EXPECT_EQ(gNetGame.getMyControls().forward, 1);
    EXPECT_EQ(gNetGame.getMyControls().fire, 1);
    plat::headless::reset();
}

TEST_F(Controls, TheInfraredKeyTogglesNightVisionButNotForTheDead) {
    makeLocalHero();
    pass({23});
    EXPECT_EQ(game.infraredFlag, 1);
    pass({23}); // held: no new press
    EXPECT_EQ(game.infraredFlag, 1);
    pass({});
    pass({23});
    EXPECT_EQ(game.infraredFlag, 0);
    pass({});
    mHero->wasCreated = 2; // dead: switched on and off again at once
    pass({23});
    EXPECT_EQ(game.infraredFlag, 0);
}

TEST_F(Controls, AnUnknownControlTypeStops) {
    game.gameControl = 3;
    EXPECT_NE(testhome::fatalTextOf([&] {
                  game.playerControls();
              }).find("CGame::playerControls - unknown control type"),
              std::string::npos);
}

TEST(DefaultKeys, TheThreeSchemesTables) {
    const int keyboard[] = {328, 336, 42, 56, 44, 45, 333, 331, 57, 28, 33, 23, 32, 34,
                            16,  30,  2,  3,  4,  5,  6,   13,  12, 26, 27, 53, 41, 0};
    const int mouse[] = {17,  31,  58, 56, 30, 32, 597, 597, 512, 28, 16, 23, 18, 34,
                         598, 598, 2,  3,  4,  5,  6,   13,  12,  26, 27, 53, 41, 2};
    const int joystick[] = {595, 596, 42, 56, 44, 45, 594, 593, 514, 516, 33, 23, 515, 34,
                            16,  30,  2,  3,  4,  5,  6,   13,  12,  26,  27, 53, 41,  0};
    const int* tables[] = {keyboard, mouse, joystick};
    for (int scheme = 0; scheme < 3; ++scheme) {
        CGame game;
        game.alwaysRun = game.invertMouseYAxis = 1;
        game.xMouseSensitivity = 5;
        game.gameControl = scheme;
        game.setDefaultKeys();
        const int32_t got[] = {
            game.keyWalk,       game.keyBackup,      game.keyRun,        game.keyStrafe,
            game.keyStrafeLeft, game.keyStrafeRight, game.keyRight,      game.keyLeft,
            game.keyFire,       game.keyUseItem,     game.keyLight,      game.keyInfrared,
            game.keyDraw,       game.keyJump,        game.keyPointUp,    game.keyPointDown,
            game.keyWeapon1,    game.keyWeapon2,     game.keyWeapon3,    game.keyWeapon4,
            game.keyWeapon5,    game.keyNextWeapon,  game.keyPrevWeapon, game.keyNextItem,
            game.keyPrevItem,   game.keyItemDesc,    game.keyNextAmmo,   game.aimMode};
        for (int i = 0; i < 28; ++i) EXPECT_EQ(got[i], tables[scheme][i]) << scheme << " " << i;
        EXPECT_EQ(game.alwaysRun, 0);
        EXPECT_EQ(game.invertMouseYAxis, 0);
        EXPECT_EQ(game.xMouseSensitivity, 0x10000);
        EXPECT_EQ(game.yMouseSensitivity, 0x10000);
    }
}

TEST(QuickHelp, ListsTheKeysAndWrapsIntoColumnsOnLowScreens) {
    uitest::writeFont("edfont.raw", uitest::blendedTestFont());
    CBitFont* font = edtest::loadTestEdFont();
    // The help's line height is the advance of X: the test font's narrow X made as wide as a
    // line is high.
    font->glyphWidth['X'] = 12;
    CBitFont* saved = gThemeFont;
    gThemeFont = font;
    CGame game;
    for (int height : {480, 240}) {
        screentest::CMappedScreen screen(640, height, 32);
        font->remapPalette(); // the blend's coverage for the screen's format
        game.drawQuickHelp();
        golden::expectImage("game/quickhelp" + std::to_string(height), 640, height, screen.rgb());
    }
    gThemeFont = saved;
    delete font;
}
