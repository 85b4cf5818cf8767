// game.h - the game object CGame: the player's settings (video mode, content switches, key
// bindings, mouse and joystick calibration) that the settings file reads into it and writes back,
// the state of the mission being played (timing, cinematic state, statistics, HUD texts, camera
// choice), the developer and cheat switches the actors consult, and the game loop.
//
// One instance exists for the whole program, a static object reached through gGame; its
// destructor does nothing (the object stays trivially copyable). The settings fields are named
// after their settings keys. The frame time lives in foundation/frametime.h (gFrameTime in 16.16
// seconds, gFrameSeconds in seconds). Main thread only.
#pragma once

#include <cstdint>

#include "foundation/frametime.h"

class CPickList;
struct SPlayerControls;

// The menus' picture: the frame cleared and "fangs" (640 x 480, from art\) drawn at half strength
// when its files are present; not presented.
void drawMenuPicture();

constexpr int GAME_TEXT_SIZE = 256;
constexpr int MAX_HEALTH_BARS = 5;
constexpr float DEATH_FADE_SECONDS = 4.0f; // after death without input, the fade-out starts

class CGame {
public:
    // Every field at its default, the default key bindings of control scheme 0.
    CGame();

    // --- The game loop (game.cpp) ---------------------------------------------------------------
    // Plays the current mission until the player quits, the hero dies, a saved game is requested,
    // the network game ends or the script ends the mission: 1 when the script ended the mission
    // (the mission run then goes on with the next one), 0 otherwise.
    int gameLoop();
    // One frame (game/gameframe.cpp): the set's drawing (from the hero's head while heroView
    // is set), the network frames, one simulation step (or the slew move), the frame time, the
    // static lights and, unless fpsTestFlag is set, the overlays. While a skipped cinematic is
    // run out (or the network game has a frame ready) only the step, at 0.25 s, and nothing
    // drawn.
    void doFrame();
    // One simulation step (game/gameframe.cpp): the seed, then the stages of
    // gSimulationStages in their order (game/gameframe.h), then levelTime += the frame time.
    // simulatingFlag is 1 throughout; profileLevel 1 logs each timed stage, 1 and 2 the total.
    void simulate();
    // The set's light and water textures, the fire pool's textures and the inventory images.
    void loadLevelResources();
    // The function keys and developer keys, once per pass (game/cheats.cpp).
    void functionKeys();
    // The cheat codes, once per simulation step (game/cheats.cpp, game/cheats.h).
    void processCheats();
    // Hosting and joining a network game and running its missions (game/startgame.cpp).
    void hostNetworkGame();
    void joinNetworkGame();
    // Saved games (game/savegame.cpp, game/savegame.h). chooseGameToLoad asks for a saved game
    // and requests its load (loadRequestFlag, loadRequestName; the running loop then ends).
    // saveGame writes one (null: the player names it); nothing but an error box during a
    // cinematic or when the file cannot be written (the previous file is kept). loadGame reads
    // one (null: the player chooses) and, with runFlag set, runs it and every load requested
    // from it.
    void chooseGameToLoad();
    void saveGame(const char* name);
    void loadGame(const char* name, int runFlag);

    // --- Frame time ---------------------------------------------------------------------------
    // lastClock = the clock's ticks now.
    void startFrameTimer();
    // The step since lastClock: (ticks now - lastClock) / 18 in 16.16 seconds, 0 when negative,
    // at most 0x4000 (0.25 s), times timeFactor (truncated); while a movie is recorded one movie
    // frame instead. Stored as gFrameTime and, in seconds, gFrameSeconds; lastClock = now.
    void updateFrameTime();
    // The step of the last frame in seconds (gFrameSeconds); no side effects.
    float getFrameTime() const { return gFrameSeconds; }
    // Forces the step: gFrameSeconds = seconds, gFrameTime = seconds x 65536 (truncated). A
    // negative value stops with "CGame::slamDT - invalid dt!".
    void slamDT(float seconds);

    // --- Video modes (game/videomode.cpp) -----------------------------------------------------
    // The game's video mode: gamePIXX x gamePIXY x gameBPP unless the screen already has that
    // height and depth (640 x 480 tried once more when refused; a second refusal stops with
    // "CGame::setGameRes - Unable to set the video mode to %dx%dx%d"), then the accelerator
    // depth, the set's renderer camera sized for the screen, and the debug font for the editor
    // toolkit below 384 rows.
    void setGameRes();
    // The menus' video mode: the software mode again, 640 x 480 x 32 unless the screen has 480
    // rows and gameBPP is 32, the theme font for the toolkit while the mission editor is not
    // active, and the cleared screen with the picture "fangs" at half strength presented (when
    // its files are present).
    void setMenuRes();

    // --- HUD texts and pictures ---------------------------------------------------------------
    // A null or empty text clears the message; otherwise the text (at most 255 characters) shows
    // for the seconds.
    void displayMessage(const char* text, float seconds);
    // No bars, no message.
    void clearMessages();
    // A named bar (fraction 0..1) for the seconds. Nothing for seconds <= 0 or a null or empty
    // name. The bar of the same name (case ignored) takes the new fraction and time; otherwise
    // the bar is appended while fewer than 5 show, else the call is ignored.
    void showHealthBar(const char* name, float fraction, float seconds);
    // The message, the title card and every bar lose the frame time (not below 0); a bar whose
    // time reaches 0 goes, the later ones moving down.
    void ageMessages();
    // The vector (three floats, not owned; null none) the fudge keys nudge by step.
    void setFudgeVector(float* vector, float step);
    // While Ctrl is down and a vector is set: keypad 4/6 x, keypad 8/2 z, A/Q y by fudgeStep
    // (a tenth while Alt is down).
    void nudgeFudgeVector();
    // Queues the art file (width x height bytes of 8-bit picture, palette <name>.act) as a
    // full-screen picture; a second queued picture stops with "CGame::displayBitmap - tried to
    // queue %s, but %s already queued!".
    void displayBitmap(const char* name, int width, int height);
    // Shows the queued picture scaled to the screen until a key, the fire key or the mouse
    // button; a missing file, a wrong size or a short read shows an error box and drops it.
    void showQueuedBitmap();
    // The local hero's inventory shows its weapon panel / its health gauge.
    void showInventoryHud();
    void showHealthGauge();

    // --- The iris fade (game/gameframe.cpp) ---------------------------------------------------
    // Opening from radius 0 / closing from the screen width, centred on the screen, then on the
    // script's focus actor (centreIris).
    void beginFadeIn();
    void beginFadeOut();
    // 1 when no fade runs (gIrisState 0 or 5).
    int isFadeDone() const;
    // The centre becomes the script's focus actor's bounding-box centre on the screen, when it
    // has one and the render camera sees it (scaled from 640 x 480 on taller screens).
    void centreIris();
    // One simulation step of the fade: 256 pixels a second at 480 rows, in proportion to the
    // screen height.
    void stepIris();
    // States 1, 4, 5 or a radius below 1 black out the screen; otherwise, at 32 bits per pixel
    // only, every pixel outside the radius becomes 0.
    void drawIris();

    // --- The frame's overlays (game/gameframe.cpp) ---------------------------------------------
    // The message (fading in its last second), the title card and the named bars.
    void drawHudTexts();
    // A two-pixel frame in colour 0 along the screen's edges.
    void drawScreenBorder();

    // --- Starting a game (game/startgame.cpp, game/startgame.h) ------------------------------
    // Mode 0: the story menus (a volume, then a chapter), or the mission file chooser when
    // pod.ini exists; mode 1: the chooser "Select mission to play" over world\*.msn. The chosen
    // mission is loaded (10 loading steps), its heroes created and run; a load requested during
    // play follows (loadGame with the run flag). Cancelling anything loads nothing. The
    // statistics start at 0; gEdFont is the theme font meanwhile and restored at the end.
    void startGame(int mode);

    // --- Statistics and credits (game/stats.cpp, game/stats.h) --------------------------------
    // The level statistics (time and body count, which join the mission's totals; levelTime
    // becomes 0) over the picture "stats", drawn into the frame and not presented.
    void showLevelStats();
    // missionEndKind 2: "To be continued..." for 5 s of frame time, then the credits; otherwise
    // the mission totals, presented until a key.
    void showMissionStats();
    // The credits (data\credits.txt) rolling up the right-hand column of "stats" at 32 pixels a
    // second with the music "faded-remix.mp3", until the music ends or Escape. Nothing without
    // the file.
    void rollCredits();

    // --- Player controls (game/controls.cpp) --------------------------------------------------
    // The default key codes, mouse sensitivities, invert, always-run and aim mode of the
    // current control scheme (gameControl).
    void setDefaultKeys();
    // One controls pass into the network game's own control record (fatal "CGame::playerControls
    // - unknown control type" for a gameControl outside 0..2).
    void playerControls();
    // The own control record and gPrevKeys zeroed, the mouse buttons forgotten, the mouse at the
    // screen centre, gControlCamera = the set's current camera.
    void clearControls();
    void keyboardControls(SPlayerControls& controls);
    void mouseControls(SPlayerControls& controls);
    void joystickControls(SPlayerControls& controls);
    // The joystick's buttons onto codes 514..523 and its directions onto 593..596.
    void joystickToKeys();
    // The quick help over the frame.
    void drawQuickHelp();

    // Hands dynamicLightSwitch and debugTextFlag to the scene's lights (gLightSwitches of
    // scene/light.h); the set's frame and the light editor call it before they draw.
    void passLightSwitches() const;

    // --- Game settings (settings keys, sections Graphics, Control and Debug) --------------------
    int32_t gamePIXX = 640;
    int32_t gamePIXY = 480;
    int32_t gameBPP = 32;
    int32_t haloMode = 0;
    int32_t subtitleMode = 1;
    // Content switches read by actors.
    int32_t bloodFlag = 1;
    int32_t nudityFlag = 1;
    int32_t foulLanguageFlag = 1;
    // When set at load, the three content switches are forced to 0; its settings key is
    // "ostrikFlag".
    int32_t vintleFlag = 0;
    int32_t shadowFlag = 1;

    // Key bindings (input key codes, game/controls.h), in this order.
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
    int32_t alwaysRun = 0;               // run unless the run key is held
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
    int32_t heroNumber = 0;  // hero model chosen by the player
    int32_t aimMode = 0;     // 0 automatic aim, 2 manual aim
    int32_t autoUseHealth = 0;

    // --- Run state and switches -----------------------------------------------------------------
    int32_t skipCinematicFlag = 0; // a skipped cinematic is being run out
    char debugText[GAME_TEXT_SIZE] = {};
    int32_t godModeFlag = 0; // heroes cannot be hit
    int32_t freezeEnemiesFlag = 0;
    int32_t eventDebugFlag = 0;
    int32_t scriptDebugFlag = 0;
    int32_t gratuitousDismembermentFlag = 0;
    int32_t debugInfoFlag = 0;
    int32_t renderDebugFlag = 0;
    float timeFactor = 1.0f; // game time per real time; scales the frame step (script)
    int32_t actorPolygonsOffFlag = 0;
    int32_t actorShadeMode = 0;
    int32_t memoryDebugFlag = 0;
    int32_t slewFlag = 0; // the local hero is flown with the free-fly keys
    int32_t singleStepFlag = 0;
    int32_t bigHatFlag = 0;
    int32_t fpsTestFlag = 0;
    // 0 off, 1 every simulation stage timed, 2 totals only; the set's frame reports its times
    // while it is non-zero (and each actor's at 2).
    int32_t profileLevel = 0;
    int32_t developerMode = 0;
    int32_t headOfHorrorCheat = 0; // debug cheat switch (settings, section Debug)
    int32_t shadowLightSwitch = 0;
    int32_t characterDrawSwitch = 0;
    int32_t monsterGrabFlag = 0;
    int32_t gamma = 0x10000; // 16.16, kept within 0x8000 .. 0x10000 (settings key)
    // The cinematic state the script writes: 0 none, 1 a skippable cinematic, other values one
    // that cannot be skipped.
    int32_t letterboxMode = 0;
    int32_t allowDamageFlag = 1;      // heroes can be hurt (script)
    int32_t allowEnemyAttackFlag = 1; // monsters may attack (script)
    int32_t loadingSavedGameFlag = 0; // 1 while a saved game is being loaded
    int32_t controlsLockedFlag = 0;   // the script took the controls: they are not read
    // 1 while the simulation step runs, else 0: actors then draw their random numbers from the
    // simulation generator (actors/simrandom.h).
    int32_t simulatingFlag = 0;
    int32_t infraredFlag = 0;
    int32_t flashlightFlag = 0;
    float missionTime = 0.0f; // seconds
    int32_t levelBodyCount = 0;
    float levelTime = 0.0f; // seconds
    int32_t totalBodyCount = 0;
    int32_t missionEndKind = 0; // 0 playing; the script sets 1 act finished, 2 roll the credits
    uint32_t lastClock = 0;     // clock ticks at the last frame-time update
    // (The frame time, 16.16 and seconds, is gFrameTime and gFrameSeconds.)
    uint32_t fpsTestStart = 0;
    int32_t presentedFrames = 0;
    int32_t cameraIndex = 0;         // the camera chosen by hand while the director is off
    int32_t virtualDirectorFlag = 0; // 1 at every loop start
    int32_t splitViewFlag = 0;
    int32_t consoleFlag = 0;
    char messageText[GAME_TEXT_SIZE] = {};
    float messageTime = 0.0f;
    int32_t barCount = 0;
    char barNames[MAX_HEALTH_BARS][GAME_TEXT_SIZE] = {};
    float barFractions[MAX_HEALTH_BARS] = {};
    float barTimes[MAX_HEALTH_BARS] = {};
    char queuedBitmap[GAME_TEXT_SIZE] = {};
    int32_t queuedBitmapWidth = 0;
    int32_t queuedBitmapHeight = 0;
    float* fudgeVector = nullptr;
    float fudgeStep = 1.0f;
    int32_t loadRequestFlag = 0;
    char loadRequestName[GAME_TEXT_SIZE] = {};
    int32_t quickHelpFlag = 0;

    // --- What the set, the lights, the sound and the characters read --------------------------
    // No part of the game sets these switches yet (they stay 0 unless a test sets them).
    // Dynamic lights: 0 off, 1 on, 2 on with glare. Moving spot lights, point lights without a
    // shadow mode, light beams and glare are drawn only while it is on.
    int32_t dynamicLightSwitch = 0;
    // Debug text: the lights' editor depth view labels itself with the light's name.
    int32_t debugTextFlag = 0;
    int32_t noDraw = 0;        // the set's model routes draw nothing
    int32_t enviroMapMode = 0; // 1, 2: the set's model routes draw environment-mapped
    int32_t debugDisplay = 0;  // characters draw their probes and collision shapes
    // The views the game takes: from the local hero's head (the frame then draws the hero view,
    // CMorvexSet::renderHeroView), plainly without the light's shadow image while plainHeadView
    // is set too; lightView is non-zero exactly while the frame takes the hero view (the sound
    // listener follows the hero light then). All three are 0 at every loop start; no key sets
    // them. The alternative view the script switches.
    int32_t heroView = 0;
    int32_t plainHeadView = 0;
    int32_t lightView = 0;
    int32_t alternativeView = 0;
    int32_t heroBeingEatenFlag = 0; // a monster began eating the dead hero
    int32_t runningOutCinematic = 0; // the game steps a cinematic out without drawing
    int32_t showEndStats = 0;        // show the end-of-mission statistics when play ends

private:
    int pauseMenu();
    void gameOverMenu();
};

// The game object.
extern CGame* const gGame;
// The director debug view: the set's frame draws the director's candidate cameras. No part of
// the game sets it yet (it stays 0 unless a test sets it).
extern int32_t gDirectorDebug;

// The game loop's pick list (the network prompts) and whether a network prompt is open.
extern CPickList gGamePickList;
extern int32_t gNetPromptOpen;
// The name of the last mission or saved game.
extern char gLastGameFile[GAME_TEXT_SIZE];
// The light states a saved game restores when the next loop starts (element 0 the count, then
// one value per light of the set), and whether to restore them.
constexpr int GAME_LIGHT_STATES = 97;
extern int32_t gLightStates[GAME_LIGHT_STATES];
extern int32_t gRestoreLightStates;
// The title card: its number, text and remaining seconds.
extern int32_t gTitleNumber;
extern char gTitleText[GAME_TEXT_SIZE];
extern float gTitleTime;
