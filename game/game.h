// game.h - the game object: the player's settings (video mode, content switches, key bindings,
// mouse and joystick calibration) that the settings file reads into it and writes back.
//
// One instance exists for the whole program, a static object reached through gGame. Its fields
// are named after their settings keys.
#pragma once

#include <cstdint>

#include "foundation/frametime.h"

// The menus' picture: the frame cleared and "fangs" (640 x 480, from art\) drawn at half strength
// when its files are present; not presented.
void drawMenuPicture();

class CGame {
public:
    // Every setting at its default; the key bindings and mouse settings of control scheme 0.
    CGame();

    // Sets the default key codes, mouse sensitivities, invert, always-run and aim mode of the
    // current control scheme (gameControl). Schemes 1 and 2 take scheme 0's codes for now.
    void setDefaultKeys();

    // Remembers the clock's tick count now as the start of the next frame.
    void startFrameTimer();
    // Takes the step since the start of the frame: (ticks now - start) / 18 in 16.16 seconds,
    // 0 when negative, at most 0x4000 (0.25 s), scaled by timeFactor; stores it as the global
    // frame time gFrameTime (16.16 seconds) and in seconds as gFrameSeconds, and starts
    // the next frame.
    void updateFrameTime();
    // The step of the last frame in seconds (gFrameSeconds); no side effects.
    float getFrameTime() const { return gFrameSeconds; }
    // 1 when no screen fade runs.
    // STAND-IN: the screen fades replace this (until then no fade runs).
    int isFadeDone() const { return 1; }
    // Runs a mission until it ends; non-zero when play goes on with a next mission.
    // STAND-IN: the game loop replaces this; until then no mission is played (0).
    int gameLoop() { return 0; }
    // The statistics screens after a level and after the last mission.
    // STAND-IN: the statistics screens replace these; until then they draw nothing.
    void showLevelStats() {}
    void showMissionStats() {}
    // The game's video mode: gamePIXX x gamePIXY x gameBPP unless the screen already has that
    // height and depth (640 x 480 tried once more when refused; a second refusal stops with
    // "CGame::setGameRes - Unable to set the video mode to %dx%dx%d"), then the accelerator
    // depth, the set's renderer camera sized for the screen, and the debug font for the editor
    // toolkit below 384 rows.
    void setGameRes();
    // The menus' video mode: the software mode again, 640 x 480 x 32 unless the screen has 480
    // rows and gameBPP is 32, the theme font for the toolkit, and the cleared screen with the
    // picture "fangs" at half strength presented (when its files are present).
    void setMenuRes();
    // Forces the frame step (seconds): into gFrameSeconds and, as 16.16 seconds (truncated),
    // into the global frame time gFrameTime.
    void slamDT(float seconds);

    uint32_t lastClock = 0; // clock ticks at the last frame-time update

    // Video mode of the game.
    int32_t gamePIXX = 640;
    int32_t gamePIXY = 480;
    int32_t gameBPP = 32;
    int32_t gamma = 0x10000; // 16.16
    int32_t haloMode = 0;
    int32_t subtitleMode = 1;
    // Content switches; vintleFlag (settings key ostrikFlag), when set at load, forces blood,
    // nudity and foul language off.
    int32_t bloodFlag = 1;
    int32_t nudityFlag = 1;
    int32_t foulLanguageFlag = 1;
    int32_t shadowFlag = 1;
    int32_t vintleFlag = 0;

    // Key bindings (input key codes), in this order.
    int32_t keyWalk = 0;
    int32_t keyBackup = 0;
    int32_t keyRun = 0;
    int32_t keyStrafe = 0;
    int32_t keyStrafeLeft = 0;
    int32_t keyStrafeRight = 0;
    int32_t keyRight = 0;
    int32_t keyLeft = 0;
    int32_t keyFire = 0;
    int32_t keyUseItem = 0;
    int32_t keyLight = 0;
    int32_t keyInfrared = 0;
    int32_t keyDraw = 0;
    int32_t keyJump = 0;
    int32_t keyPointUp = 0;
    int32_t keyPointDown = 0;
    int32_t keyWeapon1 = 0;
    int32_t keyWeapon2 = 0;
    int32_t keyWeapon3 = 0;
    int32_t keyWeapon4 = 0;
    int32_t keyWeapon5 = 0;
    int32_t keyNextWeapon = 0;
    int32_t keyPrevWeapon = 0;
    int32_t keyNextItem = 0;
    int32_t keyPrevItem = 0;
    int32_t keyItemDesc = 0;
    int32_t keyNextAmmo = 0;

    int32_t invertMouseYAxis = 0;
    int32_t alwaysRun = 0;
    int32_t xMouseSensitivity = 0x10000; // 16.16
    int32_t yMouseSensitivity = 0x10000; // 16.16
    // Joystick calibration; xCenter 0 means not calibrated.
    int32_t xCenter = 0;
    int32_t yCenter = 0;
    int32_t xStickMin = 0;
    int32_t xStickMax = 0;
    int32_t yStickMin = 0;
    int32_t yStickMax = 0;
    int32_t gameControl = 0; // 0 keyboard, 1 keyboard and mouse, 2 joystick
    int32_t heroNumber = 0;
    int32_t aimMode = 0; // 0 automatic aim, 2 manual aim
    int32_t autoUseHealth = 0;

    int32_t letterboxMode = 0; // the cinematic bars (0 off, 1 on, 2 bottom), set by the script
    // STAND-IN: the game loop and the front end set these; until then they stay 0.
    int32_t loadingSavedGameFlag = 0; // 1 while a saved game is being loaded
    int32_t showEndStats = 0;     // show the end-of-mission statistics when play ends

    int32_t headOfHorrorCheat = 0; // debug cheat switch (settings, section Debug)

    // 1 while the simulation step runs, else 0: actors then draw their random numbers from the
    // simulation generator (actors/simrandom.h).
    // STAND-IN: the game loop's simulation step sets it; until then it stays 0.
    int32_t simulatingFlag = 0;

    // STAND-IN: the game loop and its options set these two; until then they stay 0.
    // Dynamic lights: 0 off, 1 on, 2 on with glare. Moving spot lights, point lights without a
    // shadow mode, light beams and glare are drawn only while it is on.
    int32_t dynamicLightSwitch = 0;
    // Debug text: the lights' editor depth view labels itself with the light's name.
    int32_t debugTextFlag = 0;
    // Hands dynamicLightSwitch and debugTextFlag to the scene's lights (gLightSwitches of
    // scene/light.h); the set's frame and the light editor call it before they draw.
    void passLightSwitches() const;
    // Non-zero while the view is taken from the hero's head light (the sound listener follows
    // that light then).
    // STAND-IN: the game loop's hero view sets it; until then it stays 0.
    int32_t lightView = 0;

    // What the mission script reads and writes (the flags are 1 or 0).
    // STAND-IN: the game loop reads these; until then they are only stored.
    int32_t allowDamageFlag = 1;      // the hero can be hurt
    int32_t allowEnemyAttackFlag = 1; // monsters may attack
    int32_t controlsLockedFlag = 0;      // the player's controls do not reach the hero
    int32_t alternativeView = 0;      // the player's alternative view is on
    float timeFactor = 1.0f;          // game time per real time; scales the frame step
    int32_t missionEndKind = 0;    // 1 act finished, 2 roll the credits
    int32_t runningOutCinematic = 0;  // the game steps a cinematic out without drawing
    // Clears the player's controls and key state.
    // STAND-IN: the game loop's controls replace this; until then it only counts its calls.
    void clearControls() { ++clearControlsCalls; }
    int32_t clearControlsCalls = 0;
    // Shows the text as a game message for the seconds.
    // STAND-IN: the game loop's messages replace this; until then the text is only stored.
    void displayMessage(const char* text, float seconds);
    char messageText[256] = {};
    // Start a screen fade in or out (isFadeDone says when it is over).
    // STAND-IN: the screen fades replace these; until then a fade is over at once.
    void beginFadeIn() {}
    void beginFadeOut() {}

    // STAND-IN: the game loop, its options and debug keys set these; until then they stay 0.
    int32_t profileLevel = 0; // 0 off, else the set's frame reports times (at 2 per actor)
    int32_t heroView = 0;       // the view is taken from the local hero's head
    int32_t noDraw = 0;         // the set's model routes draw nothing
    int32_t enviroMapMode = 0;  // 1, 2: the set's model routes draw environment-mapped
    int32_t debugDisplay = 0;   // characters draw their probes and collision shapes
    // STAND-IN: the player controls and the game loop (the god mode cheat) set this; until then
    // it stays 0.
    int32_t godModeFlag = 0; // heroes cannot be hit

    // Queues the art file (width x height bytes of 8-bit picture) as a full-screen picture.
    // STAND-IN: the game loop's pictures replace this; until then nothing is shown.
    void displayBitmap(const char* name, int width, int height);
    // Shows the health bar with the name and the fraction of health (0..1) for the seconds.
    // STAND-IN: the game loop's health bar replaces this; until then nothing is shown.
    void showHealthBar(const char* name, float fraction, float seconds);
};

// The game object.
extern CGame* const gGame;
// The director debug view: the set's frame draws the director's candidate cameras.
// STAND-IN: the game's debug keys set it; until then it stays 0.
extern int32_t gDirectorDebug;
