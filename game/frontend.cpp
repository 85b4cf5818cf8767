// frontend.cpp - the front-end loop: the title screen's menu over the menu moon scene, with the
// debug/editor menu (Ctrl+D, Ctrl+L) and the file manager (Ctrl+F) behind it; and the
// debug/editor menu, from which a mission is played and the editors are entered.
#include "game/frontend.h"

#include <cstdio>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/editorentries.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "foundation/msgtable.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/menus.h"
#include "game/moon.h"
#include "game/options.h"
#include "raster/hwdriver.h"
#include "raster/texturecache.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "scene/models/keyframedmodel.h"
#include "scene/proctexture.h"
#include "sets/course.h"
#include "sets/set.h"
#include "shape/shapeeditor.h"
#include "skeletal/morph.h"
#include "ui/edtools.h"
#include "ui/edkeys.h"

namespace {
// Also the tallest game mode the software renderer keeps: above it frontEndLoop puts the game back
// to 640 x 480.
constexpr int FRONT_END_MIN_ROWS = 480;
constexpr int FRONT_END_MENU_TOP = 250;
constexpr int FLAME_SIDE = 64;
constexpr int BLUR_SIDE_WIDTH = 104, BLUR_MIDDLE_WIDTH = 32, BLUR_HEIGHT = 70;
// Key codes of the title screen.
constexpr int KEY_ESCAPE = 1, KEY_CTRL = 29, KEY_D = 32, KEY_F = 33, KEY_L = 38, KEY_M = 50;
constexpr const char* MEMORY_DUMP = "memdump.txt";
constexpr size_t HEAP_REPORT_SIZE = 256;

// The debug/editor menu's lines, in the small font at x 0.
struct SMenuLine {
    // Pixel row of the line: entries are 11 rows apart, and a step of 22 leaves a blank line
    // between groups.
    int y;
    const char* text;
};
// Display only. The keys are matched by the switch in editorMainMenu, so a new line here needs a
// case there, and a changed key must be changed in both places.
const SMenuLine MENU_LINES[] = {
    {0, "Grimholt(R) Debug/editor Menu"},
    {22, "1. Play a mission"},
    {33, "2. Enter the Zandrel(R) Shape Editor(TM)"},
    {55, "4. Enter the Morvex Set System"},
    {66, "5. Enter the Morvex Keyframed Model System"},
    {77, "6. Procedural texture system"},
    {88, "7. Enter the Morvex course system"},
    {110, "A. File Manager"},
    {121, "B. Enter the Morvex Morph System"},
    {132, "M. Enter the Morvex Mission System"},
    {143, "S. Enter the Morvex Skeletal System"},
    {154, "N. Host a network game"},
    {165, "J. Join a network game"},
    {187, "Z. Display memory usage info"},
};

// The toolkit's heap report, with the debug allocator's summary written to memdump.txt.
void showMemoryUsage() {
    char report[HEAP_REPORT_SIZE];
    gEdTools->heapReport(report, sizeof report);
    std::FILE* file = DEBUG_FOPEN(MEMORY_DUMP, "wt");
    // The lines below use the file without another test, so they rely on GTFO not returning.
    if (!file) GTFO("Can't createpen %s", MEMORY_DUMP);
    dumpMemoryUsage(file);
    DEBUG_FCLOSE(file);
    gEdTools->message("%s\nAlso dumped memory usage to %s", report, MEMORY_DUMP);
}

// The front-end images, loaded at the start of every front end.
void loadFrontEndImages() {
    static const char* const FLAME_NAMES[FRONT_END_FLAMES] = {
        "f0100", "f0300", "f0500", "f0700", "f0900", "f1100", "f1300", "f1500"};
    for (int i = 0; i < FRONT_END_FLAMES; ++i) {
        gFrontEndFlames[i].load(FLAME_NAMES[i], FLAME_SIDE, FLAME_SIDE);
        // Halves the width and keeps the height, 64 x 64 to 32 x 64, so the load above must still
        // be given the unshrunk size.
        gFrontEndFlames[i].shrink(2, 1);
    }
    gFrontEndBlur[0].load("fblurl", BLUR_SIDE_WIDTH, BLUR_HEIGHT);
    gFrontEndBlur[1].load("fblurm", BLUR_MIDDLE_WIDTH, BLUR_HEIGHT);
    gFrontEndBlur[2].load("fblurr", BLUR_SIDE_WIDTH, BLUR_HEIGHT);
}

void freeFrontEndImages() {
    for (CAlphaBitmap& image : gFrontEndFlames) image.free();
    for (CAlphaBitmap& image : gFrontEndBlur) image.free();
}

// Back on the title screen after a game or a load.
void returnToTitle() {
    // frontEndLoop still tests Escape later in the same pass, so a key left over from the game
    // could otherwise quit the title screen as well.
    clearKeyboard();
    flushTextureCache();
    // Pairs with the unload that START and LOAD do before the game; the next pass processes and
    // renders the moon again.
    gMoon.load();
    gSound.startSplashMusic();
}

// Ctrl+D or Ctrl+L: hardware rendering goes off for the rest of the run (with a notice while it
// is on), and the debug/editor menu runs.
void enterEditorMenu() {
    if (useDirect3D) {
        clearFrameBuffer();
        drawStringAt(0, 0, "3D acceleration has been turned off!");
        drawStringAt(0, 11, "Press any key to continue...");
        pagePresent();
        // Drops the D or L that opened the menu, so that waitKey waits for a fresh key instead of
        // taking that one as the answer.
        clearKeyboard();
        waitKey();
    }
    // Cleared only after the notice has been presented, and before the menu, so the editors and
    // any game started from it run without hardware rendering. Nothing here sets it again.
    useDirect3D = 0;
    gSound.stopSplashMusic();
    editorMainMenu();
    gSound.startSplashMusic();
}
} // namespace

CAlphaBitmap gFrontEndFlames[FRONT_END_FLAMES];
CAlphaBitmap gFrontEndBlur[3];

int frontEndLoop() {
    // Leaves before anything is loaded, so this exit has nothing to free.
    if (gScreen.height < FRONT_END_MIN_ROWS) return 1;
    // Only without hardware rendering: a game mode of 800 x 600 becomes 640 x 480, while one of
    // 480 rows or fewer stays as chosen.
    if (!useDirect3D && gGame->gamePIXY > FRONT_END_MIN_ROWS) {
        gGame->gamePIXX = 640;
        gGame->gamePIXY = 480;
    }
    loadFrontEndImages();
    clearKeyboard();
    flushTextureCache();
    gMoon.load();
    gGame->startFrameTimer();
    bool firstPass = true;
    // Kept outside the loop so that the menu position is not reset with each pass.
    int selection = 0;
    int result = 0;
    static const char* const ENTRY_TEXTS[4] = {"S T A R T", "O P T I O N S", "L O A D",
                                               "Q U I T"};
    char entries[4][MENU_TEXT_SIZE];
    while (result == 0 && !gQuitting) {
        gGame->updateFrameTime();
        gMoon.process(gFrameSeconds);
        gMoon.render();
        const char* shown[4];
        for (int i = 0; i < 4; ++i) {
            // Each label gets a buffer of its own, so the four pointers in shown stay distinct
            // whatever storage translate returns. The texts are translated anew on every pass.
            copyString(entries[i], sizeof entries[i], translate(ENTRY_TEXTS[i]));
            shown[i] = entries[i];
        }
        // The answer is an index into ENTRY_TEXTS, so the cases below depend on the order of that
        // table; other values mean that nothing was chosen.
        const int chosen = drawMenu(shown, 4, selection, FRONT_END_MENU_TOP, nullptr);
        // Wipes what the first pass has just drawn, so the moon and the menu first become visible
        // with the second pass.
        if (firstPass) clearFrameBuffer();
        pagePresent();
        // Sampled before the switch, since a case may run a whole game; the key combinations below
        // go by the state at the time of this frame.
        const bool ctrl = gKeyboard->isDown(KEY_CTRL) != 0;
        switch (chosen) {
        case 0:
            // The scene and the music are given up before the game takes over, and returnToTitle
            // brings both back. LOAD keeps the same order.
            gMoon.unload();
            gSound.stopSplashMusic();
            gGame->startGame(gKeyboard->isDown(KEY_CTRL) ? 1 : 0);
            returnToTitle();
            break;
        case 1:
            optionMenu(0);
            break;
        case 2:
            gMoon.unload();
            gSound.stopSplashMusic();
            gGame->loadGame(nullptr, 1);
            returnToTitle();
            break;
        case 3:
            // Does not leave at once: the rest of this pass still runs, and the loop condition
            // then ends the loop.
            result = 99;
            break;
        default:
            break;
        }
        if (gKeyboard->wasPressed(KEY_ESCAPE)) result = 99;
        if (ctrl && gKeyboard->wasPressed(KEY_M)) {
            setSoundMuted(!soundMuted());
            gSound.startSplashMusic();
        }
        // The single | tests both keys every time; with || a pressed D would leave the L press
        // untested.
        if (ctrl && (gKeyboard->wasPressed(KEY_D) | gKeyboard->wasPressed(KEY_L))) enterEditorMenu();
        if (ctrl && gKeyboard->wasPressed(KEY_F)) {
            gSound.stopSplashMusic();
            if (gEditorEntries.fileManager) gEditorEntries.fileManager();
            gSound.startSplashMusic();
        }
        // The music waits until the first frame has been presented, and keys typed during loading
        // are dropped here.
        if (firstPass) {
            firstPass = false;
            gSound.startSplashMusic();
            clearKeyboard();
        }
    }
    gSound.stopSplashMusic();
    gMoon.unload();
    freeFrontEndImages();
    // When gQuitting ended the loop, result is still 0, so the constant is returned instead.
    return 99;
}

void editorMainMenu() {
    // A missing entry counts like a refusal: without a pod.ini check the menu does not open.
    if (!gEditorEntries.ensurePodIni || !gEditorEntries.ensurePodIni()) return;
    for (;;) {
        clearFrameBuffer();
        for (const SMenuLine& line : MENU_LINES) drawStringAt(0, line.y, line.text);
        pagePresent();
        const int key = readMenuChoice();
        // This break stands outside the switch and ends the loop. The breaks inside the cases only
        // lead back to drawing the menu again.
        if (key == 0) break;
        switch (key) {
        case '2':
            shapeEditorMain();
            break;
        case '4':
            if (gEditorEntries.setEditorMenu) gEditorEntries.setEditorMenu(&gSet);
            break;
        case '5': {
            // The model belongs to this case: it is deleted after the editor returns, so the
            // editor must not keep the pointer.
            CKeyFramedModel* model = new (std::nothrow) CKeyFramedModel;
            if (!model) GTFO("Out of memory");
            if (gEditorEntries.keyFramedModelEditor) gEditorEntries.keyFramedModelEditor(model);
            delete model;
            break;
        }
        case '6':
            procTextureMenu();
            break;
        case '7': {
            // The braces limit the course to this case, so it is destroyed as soon as the course
            // menu returns and each visit starts with a new one.
            CCourse course;
            if (gEditorEntries.courseMenu) gEditorEntries.courseMenu(&course);
            break;
        }
        case 'A':
            if (gEditorEntries.fileManagerMenu) gEditorEntries.fileManagerMenu();
            break;
        case 'S':
            if (gEditorEntries.skeletonEditorMenu) gEditorEntries.skeletonEditorMenu();
            break;
        case 'Z':
            showMemoryUsage();
            break;
        case 'N':
            gGame->hostNetworkGame();
            break;
        case 'J':
            gGame->joinNetworkGame();
            break;
        case 'B': {
            // A morph the editor can work on; without memory for one the key does nothing.
            CMorph* morph = new (std::nothrow) CMorph;
            if (!morph) break;
            if (gEditorEntries.morphEditor) gEditorEntries.morphEditor(morph);
            delete morph;
            break;
        }
        case '1':
            gGame->startGame(0);
            break;
        case 'M':
            if (gEditorEntries.missionEditor) gEditorEntries.missionEditor();
            break;
        default:
            break;
        }
    }
    clearKeyboard();
}
