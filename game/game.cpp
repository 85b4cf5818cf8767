// game.cpp - the game object: its defaults, the frame time, the HUD texts and bars, the fudge
// keys, the queued full-screen picture and the game loop with its pause and Game Over menus.
#include "game/game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actors/mission.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/script.h"
#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/startup.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/controls.h"
#include "game/gameframe.h"
#include "game/hero.h"
#include "game/herolight.h"
#include "game/herotable.h"
#include "game/inventory.h"
#include "game/inventoryhud.h"
#include "game/loadscreen.h"
#include "game/netgame.h"
#include "game/options.h"
#include "raster/backend.h"
#include "raster/hwdriver.h"
#include "raster/keyboardclear.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "scene/light.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "ui/bitfont.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"
#include "ui/picklist.h"
#include "weapons/firesystem.h"

namespace {
// The one game object. It has static storage, so its fields outlive a single game, which is why
// gameLoop resets so many of them at its start.
CGame sGame;

constexpr int32_t MAX_STEP = 0x4000; // 0.25 s in 16.16
constexpr int KEY_ESCAPE = 1;
constexpr int KEY_ENTER = 28;
constexpr int KEY_CTRL = 29;
constexpr int KEY_ALT = 56;
constexpr float FLASHLIGHT_RANGE = 64.0f;
constexpr int MENU_THEME_ROWS = 240; // taller screens give the toolkit the theme font
// 256 colours of three bytes each: red, green, blue.
constexpr int ACT_BYTES = 768;
constexpr const char* ART_FOLDER = "art";

// Pause menu answers.
enum EPauseAnswer { ePauseReturn, ePauseOptions, ePauseLoad, ePauseSave, ePauseQuit, ePauseSkip };


// The local hero's death state: 0 alive (or no hero), 1 dying, 2 dead.
int localDeathState() {
    CHero* hero = getLocalHero();
    return hero ? hero->getDeathState() : 0;
}

void setLocalAimMode() {
    // Copies the aim option into the hero. It is repeated after the pause menu, where the options
    // may have changed it.
    if (CHero* hero = getLocalHero()) hero->aimMode = gGame->aimMode;
}

// The keyboard's codes as a pass of the loop uses them: extended unless slewing or a network
// prompt is open.
void setPassKeyCodes() {
    gKeyboard->setExtendedKeyCodes(gGame->slewFlag == 0 && gNetPromptOpen == 0);
}

// The set's current camera view again (after a mode change).
void reapplyCameraView() {
    // A negative index means that no camera is current, so there is no view to refresh.
    if (gSet.currentCamera >= 0) gSet.refreshCamera();
}

// Starts the network prompt in gGamePickList.
void openNetPrompt(const char* first, const char* text) {
    // Only opens the prompt. gameLoop steps it once a pass while gNetPromptOpen is set, so a
    // network game runs on behind it. Answer 0 is the leaving entry, since it is added first.
    gGamePickList.freeAll();
    gGamePickList.add(first);
    gGamePickList.add("Return to game");
    gGamePickList.start(text, 0, 1);
    gNetPromptOpen = 1;
}

// One palette entry as a pixel of the screen's format.
uint32_t palettePixel(const uint8_t* rgb) {
    const uint32_t r = rgb[0], g = rgb[1], b = rgb[2];
    if (gScreen.bitsPerPixel == 16) {
        // Scales an 8-bit part down and moves it into place: with divisor 8 and shift 11, 255
        // gives 31 and then 0xF800. A divisor of 0 yields 0 instead of a division by zero.
        const auto part = [](uint32_t c, int32_t divisor, int32_t shift) {
            return (divisor > 0 ? c / uint32_t(divisor) : 0u) << shift;
        };
        return part(r, gRedDivisor, gRedShift) | part(g, gGreenDivisor, gGreenShift) |
               part(b, gBlueDivisor, gBlueShift);
    }
    if (gScreen.bitsPerPixel == 32) return r << gRedShift | g << gGreenShift | b << gBlueShift;
    // Any other depth gets plain 8-8-8 with red on top, the layout showQueuedBitmap takes apart
    // again to look up the 8-bit screen colour.
    return r << 16 | g << 8 | b;
}

// Reads exactly size bytes of the art file into out: false, with the error box "Can't open %s",
// when it does not open or is shorter (it changed since its size was checked).
bool readArtFile(const char* name, uint8_t* out, size_t size) {
    std::FILE* file = openInDir(ART_FOLDER, name, "rb");
    // A file that did not open counts as 0 bytes read, so both failures end in the same error box.
    // Bytes beyond size are not noticed.
    const size_t got = file ? std::fread(out, 1, size, file) : 0;
    if (file) DEBUG_FCLOSE(file);
    if (got != size) {
        gEdTools->error("Can't open %s", name);
        return false;
    }
    return true;
}

// Whether the picture may be left: a character, the fire key or the mouse button.
bool pictureKeyDown() { return gKeyboard->isDown(gGame->keyFire) != 0 || (gMouseButtons & 1) != 0; }

void presentPictureFrame() {
    // The waits in showQueuedBitmap look only at keys and the mouse button, so joystick input has
    // to be turned into keys on each of their frames.
    if (gGame->gameControl == 2) gGame->joystickToKeys();
    pagePresentAgain();
}
} // namespace

CGame* const gGame = &sGame;
int32_t gDirectorDebug = 0;
CPickList gGamePickList;
int32_t gNetPromptOpen = 0;
char gLastGameFile[GAME_TEXT_SIZE] = {};
int32_t gLightStates[GAME_LIGHT_STATES] = {};
int32_t gRestoreLightStates = 0;
int32_t gTitleNumber = 0;
char gTitleText[GAME_TEXT_SIZE] = {};
float gTitleTime = 0.0f;

CGame::CGame() { setDefaultKeys(); }

// --- Frame time -----------------------------------------------------------------------------

void CGame::slamDT(float seconds) {
    if (seconds < 0.0f) GTFO("CGame::slamDT - invalid dt!");
    gFrameSeconds = seconds;
    gFrameTime = int32_t(double(seconds) * 65536.0);
}

// gLightSwitches holds copies, so a later change of either switch does not show there until this
// runs again.
void CGame::passLightSwitches() const {
    gLightSwitches.dynamicLights = dynamicLightSwitch;
    gLightSwitches.debugText = debugTextFlag;
}

// Makes the next frame step count from now. Called after anything that takes long, such as a
// picture or a camera change, so that the wait does not become game time.
void CGame::startFrameTimer() { lastClock = readClock(); }

void CGame::updateFrameTime() {
    const uint32_t now = readClock();
    // For example, from 0xFFFFFFF0 to 0x10 the unsigned difference is 32 ticks.
    const int32_t ticks = int32_t(now - lastClock); // the clock wraps; differences do not
    lastClock = now;
    // 18 ticks make one unit of 1/65536 second: 29484 ticks give 1638, about 0.025 s. From 294912
    // ticks on the step stays at MAX_STEP, so a long stall cannot cause a huge step, and a
    // negative difference gives 0.
    const int32_t step = std::clamp(ticks / 18, 0, MAX_STEP);
    // While a movie is recorded each frame lasts the same time however long it took to draw: 25
    // frames per second at factor 1 gives 2621. The clock is still read above, so the first normal
    // frame afterwards is not too long.
    if (gMovieRecording)
        gFrameTime = int32_t(65536.0 / double(gMovieFps) * double(timeFactor));
    else
        gFrameTime = int32_t(double(step) * double(timeFactor));
    // Derived from the truncated integer, not from the ticks, so both forms describe the same
    // step.
    gFrameSeconds = float(double(gFrameTime) / 65536.0);
}

// --- HUD texts and pictures -------------------------------------------------------------------

void CGame::displayMessage(const char* text, float seconds) {
    // Null or empty text takes the current message down. Only the time is reset; the old
    // characters stay in the buffer.
    if (!text || !*text) {
        messageTime = 0.0f;
        return;
    }
    copyString(messageText, sizeof messageText, text);
    messageTime = seconds;
}

void CGame::clearMessages() {
    barCount = 0;
    messageTime = 0.0f;
}

void CGame::showHealthBar(const char* name, float fraction, float seconds) {
    // Written as a negated comparison so that a NaN time is refused too.
    if (!(seconds > 0.0f) || !name || !*name) return;
    // Names are compared without regard to case, so a repeated call for the same name refreshes
    // its bar instead of adding a second one.
    int index = 0;
    while (index < barCount && !equalFolded(barNames[index], name)) ++index;
    if (index == barCount) {
        // With all bars in use a new name is dropped, while the bars already shown can still be
        // refreshed.
        if (barCount >= MAX_HEALTH_BARS) return;
        copyString(barNames[index], sizeof barNames[index], name);
        ++barCount;
    }
    barFractions[index] = fraction;
    barTimes[index] = seconds;
}

void CGame::ageMessages() {
    const float dt = gFrameSeconds;
    messageTime = std::max(messageTime - dt, 0.0f);
    gTitleTime = std::max(gTitleTime - dt, 0.0f);
    int kept = 0;
    // Ages the bars and closes the gaps in one pass, keeping their order. With times 0.01, 1 and 2
    // and a step of 0.05, the first bar goes, the second moves to slot 0, the third to slot 1, and
    // kept ends at 2.
    for (int i = 0; i < barCount; ++i) {
        barTimes[i] -= dt;
        if (barTimes[i] <= 0.0f) continue;
        // Until a bar has been dropped, source and target are the same slot, and memcpy must not
        // be given overlapping memory.
        if (kept != i) {
            std::memcpy(barNames[kept], barNames[i], sizeof barNames[i]);
            barFractions[kept] = barFractions[i];
            barTimes[kept] = barTimes[i];
        }
        ++kept;
    }
    barCount = kept;
}

void CGame::setFudgeVector(float* vector, float step) {
    // Only the pointer is kept: the three floats must stay valid until another vector or null is
    // set. Null switches the nudging off.
    fudgeVector = vector;
    fudgeStep = step;
}

void CGame::nudgeFudgeVector() {
    if (!gKeyboard->isDown(KEY_CTRL) || !fudgeVector) return;
    // Alt makes the step ten times finer: with a fudgeStep of 1, Ctrl+Alt and key 77 add 0.1 to
    // axis 0.
    const float step = gKeyboard->isDown(KEY_ALT) ? fudgeStep / 10.0f : fudgeStep;
    const struct {
        int key, axis;
        float sign;
    } nudges[] = {{75, 0, -1.0f}, {77, 0, 1.0f},  {72, 2, -1.0f},
                  {80, 2, 1.0f},  {30, 1, -1.0f}, {16, 1, 1.0f}};
    for (const auto& n : nudges)
        if (gKeyboard->wasPressed(n.key)) fudgeVector[n.axis] += n.sign * step;
}

void CGame::displayBitmap(const char* name, int width, int height) {
    // There is a single slot, and a non-empty name marks it as taken. showQueuedBitmap empties it,
    // so a second picture queued before that is fatal. A null name leaves the slot empty.
    if (queuedBitmap[0])
        GTFO("CGame::displayBitmap - tried to queue %s, but %s already queued!", name,
             queuedBitmap);
    copyString(queuedBitmap, sizeof queuedBitmap, name ? name : "");
    queuedBitmapWidth = width;
    queuedBitmapHeight = height;
}

void CGame::showQueuedBitmap() {
    if (!queuedBitmap[0]) return;
    // gameLoop presents no frames while this flag is set, so it is cleared here and play is
    // visible again after the picture.
    skipCinematicFlag = 0;
    // Every exit below goes through this. A name left in the slot would bring the same error on
    // the next pass and make the next displayBitmap fatal.
    const auto drop = [this] {
        queuedBitmap[0] = 0;
        queuedBitmapWidth = queuedBitmapHeight = 0;
    };
    const int width = queuedBitmapWidth, height = queuedBitmapHeight;
    const int32_t size = getFileSize(ART_FOLDER, queuedBitmap);
    if (size < 0) {
        gEdTools->error("Can't open %s", queuedBitmap);
        return drop();
    }
    // The file is bare pixels, one byte each: 640 x 480 needs exactly 307200 bytes. The product is
    // taken in 64 bits so that large sizes cannot overflow.
    const int64_t expected = int64_t(width) * height;
    // The signs need their own test, because two negative sizes would multiply to a positive byte
    // count.
    if (width <= 0 || height <= 0 || size != expected) {
        gEdTools->error("%s is %d bytes, but expected %dx%d=%d byte file", queuedBitmap, int(size),
                        width, height, int(expected));
        return drop();
    }
    char paletteName[MAX_PATH_SIZE];
    copyString(paletteName, sizeof paletteName, queuedBitmap);
    // The palette lies beside the picture under the same name: a picture "x.raw" needs "x.act".
    changeExtension(paletteName, ".act");
    uint8_t palette[ACT_BYTES];
    if (!readArtFile(paletteName, palette, sizeof palette)) return drop();
    uint32_t pixels[256];
    // The 256 colours are converted once, so the scaling loop below needs only a table look-up for
    // each pixel.
    for (int i = 0; i < 256; ++i) pixels[i] = palettePixel(palette + 3 * i);

    clearFrameBuffer();
    pagePresent();
    std::vector<uint8_t> source(static_cast<size_t>(expected));
    if (!readArtFile(queuedBitmap, source.data(), source.size())) return drop();
    for (int r = 0; r < gScreen.height; ++r) {
        // Nearest-row scaling: for 480 picture rows on a 600-row screen, row 599 takes row 479. As
        // r stays below the screen height, the result stays below the picture height.
        const uint8_t* row = source.data() + size_t(int64_t(r) * height / gScreen.height) * width;
        uint8_t* out = gScreen.rowTable[r];
        for (int c = 0; c < gScreen.width; ++c) {
            const uint32_t pixel = pixels[row[int64_t(c) * width / gScreen.width]];
            // The 8-bit branch keeps the top five bits of each part as the quickMap index:
            // 0xFF8000 gives 31, 16 and 0, which is entry 32256.
            if (gScreen.bitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(out)[c] = uint16_t(pixel);
            else if (gScreen.bitsPerPixel == 32)
                reinterpret_cast<uint32_t*>(out)[c] = pixel;
            else // an 8-bit row holds a byte a pixel: the nearest screen colour
                out[c] = gScreen.quickMap[(pixel >> 19 & 31) << 10 | (pixel >> 11 & 31) << 5 |
                                          (pixel >> 3 & 31)];
        }
    }

    // Input from before the picture is dropped, or a key still queued from play would dismiss it
    // at once.
    clearKeyboard();
    clearControls();
    // The first wait ends with a press, the second with the release of the fire key or button, so
    // the press that leaves the picture does not go on to act in the game. Quitting ends both.
    pagePresent(); // the picture; the waits below show it again as it is
    while (!gQuitting && !keyWaiting() && !pictureKeyDown()) presentPictureFrame();
    while (!gQuitting && pictureKeyDown()) presentPictureFrame();
    // Drops the character that ended the wait; the game loop would otherwise see it as its own
    // input.
    clearKeyboard();
    clearControls();
    // The time spent looking at the picture must not count as a frame step.
    startFrameTimer();
    drop();
}

void CGame::showInventoryHud() {
    if (CHero* hero = getLocalHero()) hero->inventory.showWeaponHud(0);
}

void CGame::showHealthGauge() {
    if (CHero* hero = getLocalHero()) hero->inventory.showHealthGauge();
}

void CGame::loadLevelResources() {
    gSet.reloadTextures();
    gFire.loadTextures();
    loadInventoryImages();
}

// --- The game loop --------------------------------------------------------------------------

int CGame::pauseMenu() {
    // Silences the game while the menu is open; the sounds start again on the way out unless a
    // cinematic is being skipped.
    gSound.stopGameSounds();
    CPickList menu;
    for (const char* entry : {"Return", "Options", "Load game", "Save game", "Quit"})
        menu.add(entry);
    // The answer is the entry's index and is matched against EPauseAnswer, so the order of both
    // must agree. This optional entry comes last so that the others keep their numbers without it.
    if (letterboxMode == 1) menu.add("Skip cinematic.");
    // Saving is barred in every letterbox mode, while skipping is offered in mode 1 only.
    if (letterboxMode != 0) menu.enableItem(ePauseSave, 0);
    int quit = 0;
    switch (menu.run("Game paused", -1, 0)) {
    case ePauseOptions:
        // The option menu runs with plain key codes and in the menu's screen mode. Both are put
        // back afterwards, and the camera view is refreshed only once the game's mode is set
        // again.
        gKeyboard->setExtendedKeyCodes(0);
        setMenuRes();
        optionMenu(1);
        setGameRes();
        setPassKeyCodes();
        reapplyCameraView();
        // A screen of 480 rows takes the theme font, one of 200 rows the debug font. If the chosen
        // font is null, the toolkit keeps the one it has.
        if (CBitFont* font = gScreen.height > MENU_THEME_ROWS ? gThemeFont : gDebugFont)
            gEdFont = font;
        break;
    case ePauseLoad:
        // The menu still returns 0 here; gameLoop leaves later in the pass if it finds
        // loadRequestFlag set.
        chooseGameToLoad();
        break;
    case ePauseSave:
        saveGame(nullptr);
        break;
    case ePauseQuit:
        quit = gEdTools->confirm("Quit");
        break;
    case ePauseSkip:
        // The flag is set only when the script answers 0. gameLoop then stops presenting frames
        // and choosing cameras while it stays set.
        skipCinematicFlag = gScript.skipCinematic() == 0 ? 1 : 0;
        break;
    default:
        break;
    }
    clearKeyboard();
    if (!skipCinematicFlag) gSound.startGameSounds();
    setLocalAimMode();
    return quit;
}

void CGame::gameOverMenu() {
    CPickList menu;
    menu.add("Load game");
    menu.add("Quit");
    for (;;) {
        const int answer = menu.run("Game Over", -1, 0);
        if (answer == 0) {
            chooseGameToLoad();
            return;
        }
        // Any other answer opens the menu again, so it cannot be dismissed without a choice; only
        // quitting the program gets past it.
        if (answer == 1 || gQuitting) return;
    }
}

int CGame::gameLoop() {
    // Start.
    consoleOpenLog(gConsole);
    consolePrintf(gConsole, "Grimholt game running, built %s\n", __DATE__);
    consolePrintf(gConsole, "game.cpp: %s %s\n\n", __DATE__, __TIME__);
    consolePrintf(gConsole, "System RAM: %d\n", int(gPhysicalMemory));
    consolePrintf(gConsole, "Swap file: %d\n", int(gFreePageFile));
    char heap[GAME_TEXT_SIZE];
    gEdTools->heapReport(heap, sizeof heap);
    consolePrintf(gConsole, "%s\n", heap);
    int stackMark = 0;
    // The address of a local variable serves as the current stack position in the log.
    consolePrintf(gConsole, "ESP: %p\n", static_cast<void*>(&stackMark));

    cameraIndex = 0;
    slewFlag = 0;
    virtualDirectorFlag = 1;
    debugInfoFlag = renderDebugFlag = splitViewFlag = godModeFlag = 0;
    gratuitousDismembermentFlag = freezeEnemiesFlag = eventDebugFlag = scriptDebugFlag = 0;
    consoleFlag = 0;
    timeFactor = 1.0f;
    actorPolygonsOffFlag = actorShadeMode = memoryDebugFlag = 0;
    queuedBitmap[0] = 0;
    queuedBitmapWidth = queuedBitmapHeight = 0;
    simulatingFlag = skipCinematicFlag = fpsTestFlag = controlsLockedFlag = profileLevel = 0;
    quickHelpFlag = infraredFlag = flashlightFlag = monsterGrabFlag = 0;
    heroBeingEatenFlag = 0;
    shadowLightSwitch = characterDrawSwitch = 0;
    heroView = plainHeadView = lightView = 0;
    gNetPromptOpen = 0;
    developerMode = 0;

    setGameRes();
    // The variable's presence is enough, whatever its value. It is read after the reset above,
    // which would otherwise undo it.
    if (std::getenv("VELOCITY")) developerMode = 1;

    // The light is a global that outlives each game, so its old buffers are released before it is
    // initialised again. Name and range are set after init and the light starts switched off.
    gHeroLight.freeBuffers();
    gHeroLight.init();
    copyString(gHeroLight.name, sizeof gHeroLight.name, "Flashlight");
    gHeroLight.farDistance = FLASHLIGHT_RANGE;
    gHeroLight.enabled = 0;

    gSet.initScene();
    // A one-time request: the flag is cleared on use, so the next game starts normally. The fire
    // system is reset only when no light states are restored.
    if (gRestoreLightStates) {
        gRestoreLightStates = 0;
        gSet.restoreLightStates(gLightStates);
    } else {
        gFire.reset();
    }
    // Values outside the range take the nearest bound: 0x20000 becomes 0x10000.
    gamma = std::clamp(gamma, 0x8000, 0x10000);
    gSet.setGamma(gamma);
    clearMessages();
    gGamePickList.freeAll();
    if (virtualDirectorFlag)
        gSet.chooseCamera(gScript.focusActor, 1);
    else
        gSet.setCameraView(cameraIndex);
    beginFadeIn();
    loadLevelResources();

    int result = 0;
    // Remembered from before play, because a role of none later on means a lost network game only
    // if there was one to begin with.
    const bool networkGame = gNetGame.role != NET_ROLE_NONE;
    // The second sync is tried only if the first succeeds. If either fails the loop is skipped,
    // but the clean-up at the end still runs and the result is 0.
    const bool synced = gNetGame.syncPlayers(3) && gNetGame.syncPlayers(4);
    if (synced) {
        gNetGame.phase = NET_PHASE_PLAYING;
        startFrameTimer();
        clearControls();
        gNetGame.processServerFrame();
        closeLoadScreen(gLevelIndicator);
        CHECK_HEAP();
        setLocalAimMode();
        bool startSounds = true;
        float deathTimer = 0.0f;

        // One pass: keys and timers, camera choice, doFrame, prompt or menu, presentation, then
        // the tests that end the game. The menus come after doFrame, so they lie over a finished
        // frame.
        for (;;) {
            setPassKeyCodes();
            if (!gNetPromptOpen) functionKeys();
            ageMessages();
            nudgeFudgeVector();
            playerControls();

            if (virtualDirectorFlag && !skipCinematicFlag && !gNetGame.nextFrameReady &&
                !infraredFlag) {
                // A camera change may take time, so the frame timer starts afresh after one.
                // focusChanged is cleared only in this branch, so a change made while camera
                // choice is suspended stays pending.
                if (gSet.chooseCamera(gScript.focusActor, gScript.focusChanged)) startFrameTimer();
                gScript.focusChanged = 0;
            }

            doFrame();
            bool menuShown = false;
            bool endPasses = false;

            if (gNetPromptOpen) {
                // An emptied list has nothing to answer, so the prompt counts as closed.
                if (gGamePickList.getCount() == 0) {
                    gNetPromptOpen = 0;
                } else {
                    const int answer = gGamePickList.step();
                    // -2 means still open. Any other answer closes the prompt, but only 0
                    // disconnects and ends the game.
                    if (answer != -2) {
                        clearKeyboard();
                        gEdTools->closeWindow();
                        gGamePickList.freeAll();
                        gNetPromptOpen = 0;
                        if (answer == 0) {
                            gNetGame.disconnect(1);
                            endPasses = true;
                        }
                    }
                }
            } else if (gKeyboard->wasPressed(KEY_ESCAPE)) {
                gGamePickList.freeAll();
                singleStepFlag = 0;
                // A dead hero gets no pause menu: Escape leads straight to the Game Over menu
                // after the loop.
                if (localDeathState() > 1) break;
                if (gNetGame.role == NET_ROLE_CLIENT) {
                    openNetPrompt("Leave network game",
                                  "You are connect to a network game.\nDo you want to leave the "
                                  "game?");
                } else if (gNetGame.role == NET_ROLE_SERVER) {
                    openNetPrompt("Abort network game",
                                  "You are hosting a network game.\nDo you want to abort the "
                                  "game?");
                } else {
                    menuShown = true;
                    if (pauseMenu()) break;
                }
            }
            if (endPasses) break;
            // The other side ended the network game (or stopped answering): play ends here.
            if (networkGame && gNetGame.role == NET_ROLE_NONE) break;

            // These passes present nothing, either to catch up or because the menu has just been
            // on screen, but the window's messages still have to be handled.
            if (skipCinematicFlag || gNetGame.nextFrameReady || menuShown) {
                pumpMessages();
            } else {
                if (gRendererActive) {
                    rendererFlip(0);
                    pumpMessages();
                } else {
                    pagePresent();
                }
                ++presentedFrames;
            }
            if (gQuitting) break;

            if (gReactivated) {
                gReactivated = 0;
                reapplyCameraView();
            }

            // Once the hero is dead, deathTimer counts up to DEATH_FADE_SECONDS. The fade then
            // begins and -1 marks it as running, so it is started only once; the loop ends when it
            // is done. Enter skips the wait.
            if (localDeathState() == 2) {
                if (gKeyboard->wasPressed(KEY_ENTER)) break;
                if (deathTimer >= 0.0f) {
                    deathTimer += gFrameSeconds;
                    if (deathTimer > DEATH_FADE_SECONDS) {
                        beginFadeOut();
                        deathTimer = -1.0f;
                    }
                }
                if (deathTimer < 0.0f && isFadeDone()) break;
            }

            if (gScript.ended) {
                // The only exit with result 1: the script has ended. Quitting, death, a load
                // request and a lost connection all return 0.
                result = 1;
                break;
            }
            showQueuedBitmap();
            if (singleStepFlag) waitKey();
            if (loadRequestFlag) {
                result = 0;
                break;
            }
            // Held back until the first pass has reached this point, so the sounds do not start
            // before a picture queued at the beginning has been left.
            if (startSounds) {
                gSound.startGameSounds();
                startSounds = false;
            }
        }
    }

    // End.
    if (localDeathState() == 2 && !loadRequestFlag) gameOverMenu();
    levelBodyCount = gSit->countDeadEnemies();
    CHECK_HEAP();
    gKeyboard->setExtendedKeyCodes(0);
    gSound.stopGameSounds();
    setMenuRes();
    // Keys still queued from play must not reach the menu that follows.
    flushKeyQueue();
    gSet.resetLights();
    // updateFrameTime applies this factor on the title screen too, so a slowed or quickened game
    // would otherwise change the speed of the menu scene.
    timeFactor = 1.0f;
    gGamePickList.freeAll();
    freeInventoryImages();
    CHECK_HEAP();
    return result;
}
