// game.cpp - the game object's settings defaults and the key bindings of the control schemes.
#include "game/game.h"

#include <algorithm>

#include "foundation/clock.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "scene/light.h"

namespace {
CGame sGame;
} // namespace

CGame* const gGame = &sGame;
int32_t gDirectorDebug = 0;

CGame::CGame() { setDefaultKeys(); }

void CGame::slamDT(float seconds) {
    gFrameSeconds = seconds;
    gFrameTime = int32_t(double(seconds) * 65536.0);
}

void CGame::passLightSwitches() const {
    gLightSwitches.dynamicLights = dynamicLightSwitch;
    gLightSwitches.debugText = debugTextFlag;
}

void CGame::startFrameTimer() { lastClock = readClock(); }

void CGame::updateFrameTime() {
    constexpr int32_t MAX_STEP = 0x4000; // 0.25 s in 16.16
    const uint32_t now = readClock();
    const int32_t ticks = int32_t(now - lastClock); // the clock wraps; differences do not
    const int32_t step = std::clamp(ticks / 18, 0, MAX_STEP);
    gFrameTime = int32_t(double(step) * double(timeFactor));
    gFrameSeconds = float(double(gFrameTime) / 65536.0);
    lastClock = now;
}

void CGame::setDefaultKeys() {
    // STAND-IN: the option menus' control schemes replace scheme 0's codes for schemes 1 and 2.
    // Scheme 0 (keyboard). Schemes 1 and 2 (keyboard and mouse, joystick) replace some of these
    // codes; until their bindings are built they use scheme 0's.
    keyWalk = 328;
    keyBackup = 336;
    keyRun = 42;
    keyStrafe = 56;
    keyStrafeLeft = 44;
    keyStrafeRight = 45;
    keyRight = 333;
    keyLeft = 331;
    keyFire = 57;
    keyUseItem = 28;
    keyLight = 33;
    keyInfrared = 23;
    keyDraw = 32;
    keyJump = 34;
    keyPointUp = 16;
    keyPointDown = 30;
    keyWeapon1 = 2;
    keyWeapon2 = 3;
    keyWeapon3 = 4;
    keyWeapon4 = 5;
    keyWeapon5 = 6;
    keyNextWeapon = 13;
    keyPrevWeapon = 12;
    keyNextItem = 26;
    keyPrevItem = 27;
    keyItemDesc = 53;
    keyNextAmmo = 41;
    xMouseSensitivity = 0x10000;
    yMouseSensitivity = 0x10000;
    invertMouseYAxis = 0;
    alwaysRun = 0;
    aimMode = 0;
}

// STAND-IN: the game loop's pictures replace this.
void CGame::displayBitmap(const char*, int, int) {}

// STAND-IN: the game loop's messages replace this; until then the text is only stored.
void CGame::displayMessage(const char* text, float) {
    copyString(messageText, sizeof messageText, text ? text : "");
}

// STAND-IN: the game loop's health bar replaces this.
void CGame::showHealthBar(const char*, float, float) {}
