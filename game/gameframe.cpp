// gameframe.cpp - the game's frame and simulation step: the scene, the network frames, the step
// in its fixed order with its profile lines, the frame time, and what is painted over the scene
// (the HUD texts, the iris fade, the debug overlays, screenshots and movie frames).
#include "game/gameframe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/script.h"
#include "actors/simrandom.h"
#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/crandom.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "raster/backend.h"
#include "raster/capture.h"
#include "raster/hwdriver.h"
#include "raster/palette.h"
#include "raster/keyboardclear.h"
#include "raster/pipeline3d.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "scene/moviescreen.h"
#include "sets/set.h"
#include "sets/water.h"
#include "sets/weather.h"
#include "skeletal/freeviewer.h"
#include "skeletal/modelmanager.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "ui/bitfont.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"
#include "ui/picklist.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

// stepIris moves this state and drawIris paints from it. An opening runs IRIS_OPEN_BEGINS,
// IRIS_OPENING, IRIS_NONE; a closing runs IRIS_CLOSING, IRIS_CLOSED, IRIS_DONE and then stays
// black until the state is set anew.
int32_t gIrisState = IRIS_NONE;
float gIrisRadius = 0.0f;
int32_t gIrisCentreX = 0, gIrisCentreY = 0;
int32_t gMovieSetUp = 0;
int32_t gMovieRecording = 0;
// Zero or less means no limit; 30 lets frames 0 to 29 be written before recording stops.
int32_t gMovieFrameLimit = 0;
int32_t gMovieFrameNumber = 0;
float gMovieFps = 30.0f;
int32_t gMovieWidth = 64, gMovieHeight = 64;
int32_t gScreenshotNumber = 0;
int32_t gSoundDebugFlag = 0;
// Sums for the average frame rate; drawOverlays resets them while the debug display is off, so the
// average starts when the display is switched on.
SFrameStats gFrameStats;

namespace {
constexpr float SKIP_STEP = 0.25f;         // a run-out frame's step, seconds
constexpr int32_t FULL_SHADE = 0xffff;
constexpr int KEY_CTRL = 29;
constexpr int KEY_V = 47;
constexpr int KEY_F4 = 62;
constexpr int TEXT_COLOUR = 248;           // the HUD texts and the bars' names
constexpr int MAX_MESSAGE_LINES = 10;
constexpr int MESSAGE_LINE_SIZE = 256;
constexpr int NARROW_VIEW = 480;           // narrower render views write the message smaller
constexpr int DEBUG_FONT_RAISE = 7;        // the Debug font's message sits this much higher
constexpr int ROW = 11;                    // the small font's rows
constexpr double RADIANS_TO_DEGREES = 180.0 / 3.14159265358979323846;
constexpr int32_t IRIS_RATE_SCALE = 31457280; // 480 rows x 65536: 256 pixels a second at 480

// Medium above 800 columns, Tiny above 640, else Debug.
CBitFont* barFont() {
    if (gScreen.width > 800) return gMediumFont;
    if (gScreen.width > 640) return gTinyFont;
    return gDebugFont;
}

// The horizontal advance of X, the HUD texts' line height.
int advanceOfX(const CBitFont& font) { return font.glyphWidth['X'] + font.charSpacing; }

// Only the presence of the variable counts, not its value; it enables screenshots without
// developerMode.
bool skelmore() { return std::getenv("SKELMORE") != nullptr; }

// One timed stage: the clock read around it when profileLevel is exactly 1, the line after it.
void runStage(void (*stage)(), const char* label) {
    if (gGame->profileLevel != 1) {
        stage();
        return;
    }
    // The stage's ticks are divided by the step left by the previous pass, because doFrame updates
    // the frame time only after simulate returns.
    const uint32_t start = readClock();
    stage();
    consolePrintf(gConsole, "%s : %3.2f ms\n", label,
                  frameProfileValue(readClock() - start, gGame->getFrameTime()));
}

// --- The default stages ------------------------------------------------------------------------

void stageIris() { gGame->stepIris(); }
void stageMovieFilter() { gMovieScreen.updateMovieScreen(); }
void stageScript() { gScript.process(); }
// Runs straight after the script stage, so it sees the letterboxMode the script has just written.
// While that is non-zero the cinematic is still being run out and the keyboard is emptied at each
// step, so keys pressed meanwhile do not pile up for play.
void stageCinematicEnd() {
    CGame& game = *gGame;
    if (!game.skipCinematicFlag) return;
    if (game.letterboxMode != 0) {
        clearKeyboard();
        return;
    }
    game.skipCinematicFlag = 0;
    gSound.startGameSounds();
    gSet.chooseCamera(gScript.focusActor, 2);
    // Restarts the clock so the real time spent running the cinematic out is not measured as part
    // of the next frame step. doFrame reads the cleared flag right after this step and then calls
    // updateFrameTime.
    game.startFrameTimer();
    gScript.focusChanged = 0;
}
void stageLights() { gSet.process(); }
void stageGore() { gGore->advance(); }
void stageWater() { gWater.advance(); }
void stageFire() { gFire.advance(); }
void stageEventList() { gEventList.process(); }
void stageGroundPhase() { advanceGroundPhase(gGroundPhase); }
void stageWeather() { gWeather.process(); }
void stageCheats() { gGame->processCheats(); }
void stageActors() { gSet.processActors(); }
void stageSituation() { gSit->process(); }

// --- Overlays ----------------------------------------------------------------------------------

int localDeathState() {
    CHero* hero = getLocalHero();
    return hero ? hero->getDeathState() : 0;
}

// The slew move: the local hero flown by the free-fly keys; a left click puts it on the point
// under the mouse.
void slewLocalHero() {
    CMorvexActor* hero = gLocalHero;
    if (!hero) return;
    // The viewer lives for one call only: it is loaded from the hero's pose, moved, and copied
    // back, so the hero itself carries the position from frame to frame.
    CFreeViewer viewer;
    viewer.x = hero->location.x;
    viewer.y = hero->location.y;
    viewer.z = hero->location.z;
    viewer.pitch = hero->orient.x;
    viewer.heading = hero->orient.y;
    viewer.roll = hero->orient.z;
    viewer.update();
    hero->setPosition(CVector(viewer.x, viewer.y, viewer.z),
                      CVector(viewer.pitch, viewer.heading, viewer.roll));
    if ((gMouseButtons & 1) == 0) return;
    int32_t screen[3], world[3];
    gSetCamera.getScreenPoint(gMouseX, gMouseY, screen);
    gSetCamera.unproject(screen, world);
    // World coordinates come back as integers with 8 fraction bits, so 640 becomes 2.5. The
    // orientation is kept.
    hero->setPosition(CVector(float(world[0]) / 256.0f, float(world[1]) / 256.0f,
                              float(world[2]) / 256.0f),
                      hero->orient);
    // Uses up the click; with the bit left set, the next pass would place the hero again.
    gMouseButtons &= ~1;
}

void takeScreenshot() {
    if (!gGame->developerMode && !skelmore()) return;
    if (!gKeyboard->wasPressed(KEY_F4)) return;
    char name[32];
    // The number is raised before use, so the first picture of a run is morvex1.pcx.
    std::snprintf(name, sizeof name, "morvex%d.pcx", int(++gScreenshotNumber));
    saveScreenPCX(name);
}

// Said once per recording: the screen cannot give a movie frame.
bool sMovieRefusalSaid = false;

// Writes the frame as "zyr%05d.raw" in the movie folder; false (with the file's name on the
// console) when it cannot be written.
bool writeMovieFrame(const char* name, const std::vector<uint8_t>& frame) {
    std::FILE* file = openInDir(MOVIE_FOLDER, name, "wb");
    if (!file) {
        consolePrintf(gConsole, "Movie recording stopped: can't open movie\\%s\n", name);
        return false;
    }
    const bool written = std::fwrite(frame.data(), 1, frame.size(), file) == frame.size();
    // Closing is a separate statement so the file is closed even after a short write. Its result
    // counts too, because buffered data may fail to reach the disk only at this point.
    const bool closed = DEBUG_FCLOSE(file) == 0;
    if (!written || !closed) {
        consolePrintf(gConsole, "Movie recording stopped: can't write movie\\%s\n", name);
        return false;
    }
    return true;
}

void recordMovie() {
    if (!gMovieSetUp) return;
    if (gKeyboard->isDown(KEY_CTRL) && gKeyboard->wasPressed(KEY_V)) {
        gMovieRecording = gMovieRecording ? 0 : 1;
        if (gMovieRecording) {
            // A new recording starts again at zyr00000.raw and, since files are opened with "wb",
            // overwrites frames of an earlier one.
            gMovieFrameNumber = 0;
            sMovieRefusalSaid = false;
        }
    }
    // Tested before writing, so a limit reached on the previous frame ends the recording here
    // without an extra file.
    if (gMovieFrameLimit > 0 && gMovieFrameNumber >= gMovieFrameLimit) gMovieRecording = 0;
    if (!gMovieRecording) return;
    // Three bytes per pixel. The clamp keeps a negative size from turning into a huge size_t; the
    // resulting empty buffer is never written, because reduceScreenToMovieFrame refuses sizes of
    // zero or less.
    std::vector<uint8_t> frame(size_t(std::max(gMovieWidth, 0)) * size_t(std::max(gMovieHeight, 0)) *
                               3);
    if (!reduceScreenToMovieFrame(frame.data())) {
        if (!sMovieRefusalSaid)
            consolePrintf(gConsole,
                          "Movie recording: no frame written (a 32-bit screen at least %dx%d is "
                          "needed)\n",
                          int(gMovieWidth), int(gMovieHeight));
        // A refusal leaves recording switched on, so the next frame tries again, but the console
        // line appears once per recording. A failed file write, by contrast, ends the recording.
        sMovieRefusalSaid = true;
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "zyr%05d.raw", int(gMovieFrameNumber));
    if (!writeMovieFrame(name, frame)) {
        gMovieRecording = 0;
        return;
    }
    // Printed after the pixels were taken, so this notice is not in the frame just written. The
    // number advances only after a successful write, which leaves no gaps in the file names.
    printAt(0, 0, "Movie recording active: movie\\%s", name);
    ++gMovieFrameNumber;
}

const char* onOff(int32_t flag) { return flag ? "On" : "Off"; }

void drawDebugInfo() {
    CGame& game = *gGame;
    const int h = gScreen.height;
    const float frameTime = game.getFrameTime();
    ++gFrameStats.count;
    gFrameStats.seconds += double(frameTime);

    // The current camera index may lie outside the set's cameras; group 0 is shown then instead of
    // reading past the array.
    const int32_t group = gSet.currentCamera >= 0 && gSet.currentCamera < gSet.cameraCount
                              ? gSet.cameras[gSet.currentCamera].directorGroup
                              : 0;
    printAt(0, h - 2 * ROW, "Camera: \"%s\" Group %d", gSetCamera.name, int(group));
    // FR is the inverse of the last step and AVG the frames counted over the seconds summed; both
    // print 0 rather than divide by zero.
    printAt(0, h - ROW, "FR: %f, AVG: %f, PC: %d",
            frameTime > 0.0f ? 1.0 / double(frameTime) : 0.0,
            gFrameStats.seconds > 0.0 ? double(gFrameStats.count) / gFrameStats.seconds : 0.0,
            int(gRaster.polygonCount));
    if (CMorvexActor* hero = gLocalHero)
        printAt(0, 0, "Hero : %4.2f,%4.2f,%4.2f xyz and %3.2f,%3.2f,%3.2f pbh",
                double(hero->location.x), double(hero->location.y), double(hero->location.z),
                double(hero->orient.x) * RADIANS_TO_DEGREES,
                double(hero->orient.y) * RADIANS_TO_DEGREES,
                double(hero->orient.z) * RADIANS_TO_DEGREES);
    printAt(0, ROW, "Slew : %s, Virtual Director : %s", onOff(game.slewFlag),
            onOff(game.virtualDirectorFlag));
    if (const float* fudge = game.fudgeVector)
        printAt(0, h - 7 * ROW, "Fudge: %g,%g,%g", double(fudge[0]), double(fudge[1]),
                double(fudge[2]));
    int32_t active = 0, activeBytes = 0, avail = 0, availBytes = 0, freeSlots = 0, freeBytes = 0;
    getSampleCacheStats(&active, &activeBytes, &avail, &availBytes, &freeSlots, &freeBytes);
    printAt(0, h - 6 * ROW,
            "SFX: %d Samples: Active: %d/%.1fk Avail: %d/%.1fk Total alloc: %.1fk Free: %.1fk",
            countPlayingSfx(), int(active), double(activeBytes) / 1024.0, int(avail),
            double(availBytes) / 1024.0, (double(activeBytes) + double(availBytes)) / 1024.0,
            double(freeBytes) / 1024.0);
    char text[GAME_TEXT_SIZE];
    textureCacheStats(text, sizeof text);
    drawStringAt(0, h - 5 * ROW, text);
    getSkeletonStats(text, sizeof text);
    drawStringAt(0, h - 4 * ROW, text);
    drawStringAt(0, h - 3 * ROW, game.debugText);
    if (gRendererActive)
        printAt(0, 4 * ROW, "32:%d,64:%d,128:%d,256:%d,512:%d,1024:%d", rendererGetTextureInfo(32),
                rendererGetTextureInfo(64), rendererGetTextureInfo(128),
                rendererGetTextureInfo(256), rendererGetTextureInfo(512),
                rendererGetTextureInfo(1024));
}

void drawSoundDebug() {
    // Starts one row below the texture counts that drawDebugInfo prints at row 4. Sounds without
    // sample information are skipped and leave no blank row.
    int y = 5 * ROW;
    for (SfxHandle handle = firstSfxHandle(); handle != 0; handle = nextSfxHandle(handle)) {
        SampleInfo info;
        if (!getSfxSampleInfo(handle, &info)) continue;
        drawStringAt(0, y, info.name);
        y += ROW;
    }
}

void drawDeathText() {
    CBitFont* font = gMediumFont;
    if (!font) return;
    font->drawTextCenteredIn(0, gScreen.width, gScreen.height - 2 * font->getTextHeight("X"),
                             gEdColours.messageText, FONT_NO_SHADOW,
                             translate("You're dead.  Game over."));
}

// The calling order is the stacking order. The iris is drawn after the inventory overlay, script
// messages and HUD texts, so a fade covers them; the debug output, death text, quick help, console
// and pick list come later and stay readable on a black screen. doFrame calls this between locking
// and unlocking the renderer frame.
void drawOverlays() {
    CGame& game = *gGame;
    CHero* hero = getLocalHero();
    if (game.infraredFlag) gSet.placeHeroLight();
    // Taken before the HUD is painted, so a screenshot shows the scene without it. Movie frames
    // are taken later, after the inventory overlay and the border but before the messages and the
    // iris.
    takeScreenshot();
    if (hero) hero->inventory.drawHudOverlay();
    if (game.splitViewFlag) gSet.drawLightStats();
    game.drawScreenBorder();
    recordMovie();
    gScript.drawMessages();
    game.drawHudTexts();
    game.drawIris();
    if (game.debugInfoFlag)
        drawDebugInfo();
    else
        gFrameStats = SFrameStats{};
    if (gSoundDebugFlag) drawSoundDebug();
    if (game.eventDebugFlag) gEventList.drawDebug();
    if (game.scriptDebugFlag && game.splitViewFlag)
        gScript.drawListing(0, 240, gScreen.width - 1, gScreen.height - 1);
    if (game.memoryDebugFlag) {
        char report[GAME_TEXT_SIZE];
        gEdTools->heapReport(report, sizeof report);
        drawStringAt(0, gScreen.height - 6 * ROW, report);
    }
    if (localDeathState() == 2) drawDeathText();
    if (game.quickHelpFlag) game.drawQuickHelp();
    if (game.consoleFlag) gConsole->draw();
    if (gGamePickList.getCount() > 0) gGamePickList.draw();
    // The pointer is needed here because a click in slew mode places the hero; drawn last, it lies
    // on top of the other overlays.
    if (game.slewFlag) {
        gEdTools->setMousePointerType(0, 0, 0);
        gEdTools->drawMousePointer(0);
    }
}
} // namespace

// The entries are matched to the members of SSimulationStages by position alone. They share one
// function type, so two swapped entries would still compile and run in the wrong place.
const SSimulationStages DEFAULT_SIMULATION_STAGES = {
    stageIris,   stageMovieFilter, stageScript,      stageCinematicEnd, stageLights,
    stageGore,   stageWater,       stageFire,        stageEventList,    stageGroundPhase,
    stageWeather, stageCheats,     stageActors,      stageSituation,
};
// A changeable copy through which simulate calls its stages, so one can be replaced by assigning
// its member. No member may be null, since the calls are made without a test.
SSimulationStages gSimulationStages = DEFAULT_SIMULATION_STAGES;

// Gives milliseconds per second of frame time, not plain milliseconds: 58982 ticks / 18 / 65536 is
// about 0.05 s, or 50 ms, which in a 0.1 s frame yields about 500, half the frame. A zero,
// negative or NaN frame time gives 0.
double frameProfileValue(uint32_t ticks, float frameSeconds) {
    if (!(frameSeconds > 0.0f)) return 0.0;
    return double(ticks) / 18.0 / 65536.0 * 1000.0 / double(frameSeconds);
}

// Averages a block of screen pixels into each movie pixel, writing red, green, blue by rows from
// the top. The caller supplies gMovieWidth x gMovieHeight x 3 bytes; on false nothing has been
// written.
bool reduceScreenToMovieFrame(uint8_t* out) {
    const int64_t w = gScreen.width, h = gScreen.height;
    const int64_t mw = gMovieWidth, mh = gMovieHeight;
    if (gScreen.bitsPerPixel != 32 || mw <= 0 || mh <= 0 || mw > w || mh > h) return false;
    for (int64_t i = 0; i < mh; ++i) {
        // Block edges are computed from the index, so neighbouring blocks meet exactly and cover
        // the whole screen. With 480 rows and 64 movie rows, block 0 takes rows 0 to 6 and block 1
        // rows 7 to 14.
        const int64_t r0 = h * i / mh, r1 = h * (i + 1) / mh;
        for (int64_t j = 0; j < mw; ++j) {
            const int64_t c0 = w * j / mw, c1 = w * (j + 1) / mw;
            uint64_t red = 0, green = 0, blue = 0;
            for (int64_t r = r0; r < r1; ++r) {
                const uint32_t* row = reinterpret_cast<const uint32_t*>(gScreen.rowTable[r]);
                for (int64_t c = c0; c < c1; ++c) {
                    const uint32_t p = row[c];
                    red += p >> gRedShift & 0xff;
                    green += p >> gGreenShift & 0xff;
                    blue += p >> gBlueShift & 0xff;
                }
            }
            // Never zero: the movie frame is no larger than the screen, so a block holds at least
            // one pixel.
            const uint64_t n = uint64_t((r1 - r0) * (c1 - c0));
            *out++ = uint8_t(red / n);
            *out++ = uint8_t(green / n);
            *out++ = uint8_t(blue / n);
        }
    }
    return true;
}

// --- The frame ---------------------------------------------------------------------------------

void CGame::doFrame() {
    const uint32_t frameStart = profileLevel ? readClock() : 0;
    // Counted afresh for each frame; the debug overlay prints it as PC.
    gRaster.polygonCount = 0;

    if (skipCinematicFlag || gNetGame.nextFrameReady) {
        // This path must run the simulation, so slew mode, which replaces the step with moving the
        // hero, is switched off.
        slewFlag = 0;
        gNetGame.processClientFrame();
        simulate();
        // The flag is read again because the cinematic may have ended inside simulate, in which
        // case the frame goes back to the measured clock. The step set here is the one the next
        // simulate uses.
        if (skipCinematicFlag)
            slamDT(SKIP_STEP);
        else
            updateFrameTime();
        gNetGame.processServerFrame();
        return;
    }

    // Read once so that opening and closing the screen device stay paired, even if the renderer
    // state changes during the frame.
    const bool hardware = gRendererActive != 0;
    if (hardware) openScreenDevice();
    if (splitViewFlag) clearFrameBuffer();
    lightView = heroView ? 1 : 0;
    if (!infraredFlag) {
        if (heroView)
            gSet.renderHeroView();
        else
            gSet.render(1);
    }
    gNetGame.processClientFrame();
    // While slewing, neither the simulation nor the sound update runs, so scripts, actors and
    // levelTime stand still, though the frame time below is still updated.
    if (slewFlag) {
        slewLocalHero();
    } else {
        simulate();
        gSound.update();
    }
    // Must follow the step: simulate has used the old frame time in its stages and in levelTime,
    // and this sets the one for the next pass.
    updateFrameTime();
    gNetGame.processServerFrame();
    if (!infraredFlag) gSet.renderStaticLights();
    // The overlays expect full shade to begin with; drawHudTexts likewise restores it after a
    // fading message.
    gRenderer->setShade(FULL_SHADE);
    if (profileLevel)
        consolePrintf(gConsole, "screen paint : %3.2f ms\n",
                      frameProfileValue(readClock() - frameStart, getFrameTime()));
    if (!fpsTestFlag) {
        lockRendererFrame();
        drawOverlays();
        unlockRendererFrame(0);
    }
    if (hardware) closeScreenDevice();
}

void CGame::simulate() {
    const uint32_t stepStart = profileLevel ? readClock() : 0;
    simulatingFlag = 1;
    // In a network game the step's random numbers start from the network game's seed; only
    // otherwise is a value drawn from the local generator.
    setSimRandomSeed(gNetGame.role != NET_ROLE_NONE ? gNetGame.randomSeed : uint32_t(grimRand()));
    const SSimulationStages& s = gSimulationStages;
    s.iris();
    runStage(s.movieFilter, "gFilterFX->process()");
    runStage(s.script, "gScript->process()");
    // Has to come directly after the script, whose letterboxMode decides whether the skipped
    // cinematic is over. It is untimed like the iris, water, ground, weather, cheat and actor
    // stages, whose cost shows only in the total.
    s.cinematicEnd();
    runStage(s.lights, "gSet->process()");
    runStage(s.gore, "gGore->process()");
    s.water();
    runStage(s.fire, "gFire->process()");
    runStage(s.eventList, "gEventList->process()");
    s.groundPhase();
    s.weather();
    s.cheats();
    s.actors();
    runStage(s.situation, "gSit->process()");
    simulatingFlag = 0;
    if (profileLevel)
        consolePrintf(gConsole, "simulate : %3.2f ms\n",
                      frameProfileValue(readClock() - stepStart, getFrameTime()));
    // Adds the same step the stages have just used, since the frame time is not changed until
    // simulate has returned.
    levelTime += getFrameTime();
}

// --- HUD texts and the border --------------------------------------------------------------------

void CGame::drawHudTexts() {
    const int w = gScreen.width, h = gScreen.height;
    const int letterbox = gScript.letterboxHeight();

    if (messageTime > 0.0f) {
        // Over the last second the shade falls in a straight line: with 0.5 s left it is 32767.
        const int32_t shade = messageTime < 1.0f ? int32_t(messageTime * 65535.0f) : FULL_SHADE;
        const bool narrow = gSetCamera.width < NARROW_VIEW;
        CBitFont* font = narrow ? gDebugFont : gThemeFont;
        if (font) {
            static char lines[MAX_MESSAGE_LINES][MESSAGE_LINE_SIZE];
            const int count = font->wrapText(messageText, &lines[0][0], MAX_MESSAGE_LINES,
                                             MESSAGE_LINE_SIZE, gSetCamera.width * 9 / 10);
            const int advance = advanceOfX(*font);
            // Lays the block of lines so that one line height stays free above the letterbox bar.
            // With 480 rows, no letterbox, an advance of 10 and two lines, y starts at 450 and the
            // text ends at 470.
            int y = h - count * advance - letterbox - advance;
            if (narrow) y -= DEBUG_FONT_RAISE;
            gRenderer->setShade(shade);
            for (int i = 0; i < count; ++i, y += advance)
                font->drawText(lines[i], (w - 1 - font->getTextWidth(lines[i])) / 2, y, TEXT_COLOUR,
                               FONT_NO_SHADOW);
            gRenderer->setShade(FULL_SHADE);
        }
    }

    if (gTitleTime > 0.0f) {
        // The font follows the number of screen rows, unlike barFont, which goes by the columns.
        CBitFont* font = h >= 480 ? gMediumFont : h >= 384 ? gTinyFont : gDebugFont;
        if (font) {
            const int widthX = font->getCharWidth('X');
            gRenderer->setShade(FULL_SHADE);
            font->print(2 * widthX, h - letterbox - advanceOfX(*font) - widthX, TEXT_COLOUR,
                        FONT_NO_SHADOW, "%d - %s", int(gTitleNumber), gTitleText);
        }
    }

    // Any cinematic hides the bars, whereas the message and the title card above are still drawn.
    if (letterboxMode != 0) return;
    CBitFont* font = barFont();
    if (!font) return;
    const int row = std::max(h / 40, advanceOfX(*font));
    // On a 640-pixel screen the bars span columns 8 to 168.
    const int x1 = w / 80, x2 = w / 4 + w / 80;
    for (int i = 0; i < barCount; ++i) {
        // Bars stack upwards with half a row between them. With 480 rows and a row of 12, bar 0
        // has its bottom at 474 and bar 1 at 456.
        const int bottom = h - h / 80 - i * (3 * row / 2);
        const int top = bottom - row;
        fillRectFramed(x1, top, x2, bottom, 0, 0);
        const float fraction = barFractions[i];
        // The span includes both ends: 161 columns at 640, so a fraction of 0.5 fills 80 of them,
        // columns 8 to 87. A count of zero draws no fill, only the frame and the name.
        const int filled = int(fraction * float(x2 - x1 + 1));
        if (filled > 0)
            fillRect(x1, top, x1 + filled - 1, bottom,
                     fraction >= 0.6f ? 2 : fraction >= 0.35f ? 251 : 1);
        font->drawText(barNames[i], x1, top, TEXT_COLOUR, FONT_NO_SHADOW);
    }
}

void CGame::drawScreenBorder() {
    const int right = gScreen.width - 1, bottom = gScreen.height - 1;
    CColorScope colour(0);
    // Two nested rectangles, the second one pixel further in, make the two-pixel frame.
    for (int inset = 0; inset < 2; ++inset) {
        hLine(inset, inset, right - inset);
        hLine(inset, bottom - inset, right - inset);
        vLine(inset, inset, bottom - inset);
        vLine(right - inset, inset, bottom - inset);
    }
}

// --- The iris fade -----------------------------------------------------------------------------

void CGame::beginFadeIn() {
    gIrisState = IRIS_OPEN_BEGINS;
    gIrisRadius = 0.0f;
    // The screen centre is the fallback and must be set first, because centreIris leaves the
    // centre alone when there is no focus actor or it is out of view.
    gIrisCentreX = gScreen.width / 2;
    gIrisCentreY = gScreen.height / 2;
    centreIris();
}

void CGame::beginFadeOut() {
    gIrisState = IRIS_CLOSING;
    // The full width is more than enough to uncover a screen centred on its middle: at 640 x 480
    // the corners are 400 pixels away.
    gIrisRadius = float(gScreen.width);
    gIrisCentreX = gScreen.width / 2;
    gIrisCentreY = gScreen.height / 2;
    centreIris();
}

// IRIS_CLOSED does not count as done. stepIris leaves it one step later, which gives drawIris a
// chance to paint the black screen before the fade reports its end.
int CGame::isFadeDone() const { return gIrisState == IRIS_NONE || gIrisState == IRIS_DONE; }

void CGame::centreIris() {
    CMorvexActor* actor = gScript.focusActor;
    if (!actor) return;
    CBoundingBox3D box;
    actor->getBoundingBox(box);
    CVector world;
    actor->localToWorld(world, box.centre());
    // The projection takes coordinates with 8 fraction bits, hence the factor 256.
    const int32_t point[3] = {int32_t(world.x * 256.0f), int32_t(world.y * 256.0f),
                              int32_t(world.z * 256.0f)};
    int32_t screen[3];
    gSetCamera.projectToView(point, screen);
    // Three zeros mean the point was not projected; the previous centre is then kept.
    if (screen[0] == 0 && screen[1] == 0 && screen[2] == 0) return;
    // Screen positions carry 16 fraction bits, which the shift drops.
    int32_t x = screen[0] >> 16, y = screen[1] >> 16;
    if (gScreen.height > 480) {
        // On a 1024 x 768 screen the point 320, 240 becomes 512, 384. The product is formed in 64
        // bits so it cannot overflow.
        x = int32_t(int64_t(x) * gScreen.width / 640);
        y = int32_t(int64_t(y) * gScreen.height / 480);
    }
    gIrisCentreX = x;
    gIrisCentreY = y;
}

void CGame::stepIris() {
    const int32_t height = std::max(gScreen.height, 1);
    // At 480 rows the divisor is 65536, so a step of one second (gFrameTime 65536) gives 256
    // pixels; at 960 rows it is 32768 and the same step gives 512. The height is held at 1 or more
    // to keep the division valid.
    const float rate =
        float(double(gFrameTime) * 256.0 / (double(IRIS_RATE_SCALE) / double(height)));
    switch (gIrisState) {
    case IRIS_OPEN_BEGINS:
        // The first step changes only the state, leaving the radius at 0, so an opening starts
        // from a fully black frame.
        gIrisState = IRIS_OPENING;
        break;
    case IRIS_OPENING:
        gIrisRadius += rate;
        if (gIrisRadius > float(gScreen.width)) gIrisState = IRIS_NONE;
        break;
    case IRIS_CLOSING:
        gIrisRadius -= rate;
        // The radius is held at 0 and the state moves on, so a long step cannot leave a negative
        // radius, whose square would open the circle again.
        if (gIrisRadius < 0.0f) {
            gIrisRadius = 0.0f;
            gIrisState = IRIS_CLOSED;
        }
        break;
    case IRIS_CLOSED:
    case IRIS_DONE:
        gIrisState = IRIS_DONE;
        break;
    default:
        break;
    }
}

void CGame::drawIris() {
    if (gIrisState == IRIS_NONE) return;
    const int w = gScreen.width, h = gScreen.height;
    if (gIrisState == IRIS_OPEN_BEGINS || gIrisState == IRIS_CLOSED || gIrisState == IRIS_DONE ||
        gIrisRadius < 1.0f) {
        fillRect(0, 0, w - 1, h - 1, 0);
        return;
    }
    // Repeated at each draw so that the circle follows the focus actor as it moves.
    centreIris();
    // At other depths the picture stays uncovered during the fade and only the fully black states
    // above are painted.
    if (gScreen.bitsPerPixel != 32) return;
    // Comparing squares spares a root per pixel. A radius of 10.5 gives 110: a pixel 10 across and
    // 3 down (109) is kept, one 10 across and 4 down (116) turns black.
    const int64_t limit = int64_t(gIrisRadius * gIrisRadius);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(gScreen.rowTable[y]);
        const int64_t dy = y - gIrisCentreY;
        for (int x = 0; x < w; ++x) {
            const int64_t dx = x - gIrisCentreX;
            if (dx * dx + dy * dy > limit) row[x] = 0;
        }
    }
}
