// frontend.cpp - the front-end loop: until the menus exist it presents frames (which pumps the
// messages) until Escape is pressed or the window is closed, and opens the debug/editor menu on
// Ctrl+D or Ctrl+L; and the debug/editor menu, from which the editors are entered.
#include "game/frontend.h"

#include <cstdio>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/editorentries.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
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
constexpr const char* MEMORY_DUMP = "memdump.txt";
constexpr size_t HEAP_REPORT_SIZE = 256;

// The debug/editor menu's lines, in the small font at x 0.
struct SMenuLine {
    int y;
    const char* text;
};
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
    if (!file) GTFO("Can't createpen %s", MEMORY_DUMP);
    dumpMemoryUsage(file);
    DEBUG_FCLOSE(file);
    gEdTools->message("%s\nAlso dumped memory usage to %s", report, MEMORY_DUMP);
}
} // namespace

// STAND-IN: the front-end menus replace this loop.
int frontEndLoop() {
    bool drawn = true; // the frame holds a picture not presented yet (start-up's, at first)
    while (!gKeyDown[eScanEscape] && !gQuitting) {
        if (gKeyboard->isDown(eScanLeftCtrl) &&
            (gKeyboard->wasPressed(eScanD) | gKeyboard->wasPressed(eScanL))) {
            editorMainMenu();
            drawMenuPicture();
            drawn = true;
        }
        drawn ? pagePresent() : pagePresentAgain();
        drawn = false;
    }
    return 0;
}

void editorMainMenu() {
    if (!gEditorEntries.ensurePodIni || !gEditorEntries.ensurePodIni()) return;
    for (;;) {
        clearFrameBuffer();
        for (const SMenuLine& line : MENU_LINES) drawStringAt(0, line.y, line.text);
        pagePresent();
        const int key = readMenuChoice();
        if (key == 0) break;
        switch (key) {
        case '2':
            shapeEditorMain();
            break;
        case '4':
            if (gEditorEntries.setEditorMenu) gEditorEntries.setEditorMenu(&gSet);
            break;
        case '5': {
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
        // STAND-IN: playing a mission (1) and the mission editor (M) each
        // take their key here; until then they do nothing.
        default:
            break;
        }
    }
    clearKeyboard();
}
