// seteditormenu.cpp - the set editor's main menu: each pass draws the menu's lines and runs the
// entry of the key pressed, until Escape.
#include "editors/sets/seteditormenu.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editors/sets/boxeditor.h"
#include "editors/sets/cameraeditor.h"
#include "editors/sets/fogeditor.h"
#include "editors/sets/groundtypelist.h"
#include "editors/sets/lighteditor.h"
#include "editors/sets/savesetdialog.h"
#include "editors/sets/unsavedset.h"
#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/herolight.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "scene/world/raytrace.h"
#include "sets/groundtypes.h"
#include "sets/set.h"
#include "sets/weather.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

// Runs the set editor's menu as a loop that draws the table below, waits for one key and hands the
// set to the matching entry. The table supplies the rows and keys for drawing, while the switch in
// setEditorMenu dispatches on the same key characters, so a new entry needs a row, a case and a
// larger SET_MENU_LINES. The entries share the set's saved/changed mark: loading and saving clear
// it, the entries that alter the set here raise it, and leaving goes through maySetEditorLeave.
const SSetMenuLine SET_MENU[SET_MENU_LINES] = {
    {22, "1.  Load set", '1'},
    {33, "2.  Save set", '2'},
    {44, "3.  Import set", '3'},
    {66, "4.  View set", '4'},
    {88, "7.  Light editor", '7'},
    {110, "9.  Camera editor", '9'},
    {121, "A.  Fog editor", 'A'},
    {143, "C.  Rebuild thumbs", 'C'},
    {154, "D.  Default ground type: %s", 'D'},
    {165, "E.  Room editor", 'E'},
    {176, "F.  Export lights/cameras to .LC file", 'F'},
    {187, "G.  Virtual director box editor", 'G'},
    {198, "H.  Weather: %s", 'H'},
    {209, "I.  Edit ground types", 'I'},
};

namespace {
constexpr int32_t FIRST_DEFAULT_GROUND = 2; // the list offers ground types 2 .. 13

// Only the D and H rows go through printAt with a name to fill their %s. A new row containing a
// format needs its own branch, since the others are drawn as plain strings.
void drawMenu(const CMorvexSet& set) {
    clearFrameBuffer();
    for (const SSetMenuLine& line : SET_MENU) {
        if (line.key == 'D')
            printAt(0, line.y, line.text, groundTypeName(set.defaultGroundType));
        else if (line.key == 'H')
            printAt(0, line.y, line.text, weatherTypeName(set.weatherType));
        else
            drawStringAt(0, line.y, line.text);
    }
}

void loadItem(CMorvexSet& set) {
    char name[MAX_PATH_SIZE] = "";
    if (!gEdTools->chooseFile("Load set", "models", "*.set", name, 0)) return;
    // A file the reader refuses is reported; the set in the editor stays, with its marks.
    std::string failure;
    if (!set.tryLoad(name, &failure)) {
        gEdTools->error("%s", failure.c_str());
        return;
    }
    // Reached only after a successful load, so a cancelled or refused one leaves the mark of the
    // current set alone.
    markSetSaved();
}

// The import, marked as a change when it brought a scene in (the geometry's name or the count of
// lights or cameras differs).
void importItem(CMorvexSet& set) {
    // importSet returns nothing, so its outcome is judged from values taken beforehand. The name
    // must be a copy because the import overwrites the field; an import abandoned at its questions
    // puts the old name back and nothing differs.
    char geometry[sizeof set.geometryName];
    copyString(geometry, sizeof geometry, set.geometryName);
    const int32_t lights = set.lightCount, cameras = set.cameraCount;
    set.importSet();
    if (!equalFolded(geometry, set.geometryName) || lights != set.lightCount ||
        cameras != set.cameraCount)
        markSetChanged();
}

// The room and director box editors, marked as a change when they leave the boxes other than
// they found them (the records compared byte for byte).
template <typename TRecord>
void boxEditorItem(CMorvexSet& set, void (*editor)(CMorvexSet*), const TRecord* records,
                   const int32_t& count, size_t capacity) {
    // The whole array is compared, not just the records in use, so an edit that keeps the count is
    // noticed too. count is a reference into the set and is read again after the editor returns.
    const size_t bytes = sizeof(TRecord) * capacity;
    std::vector<uint8_t> before(bytes);
    std::memcpy(before.data(), records, bytes);
    const int32_t countBefore = count;
    editor(&set);
    if (count != countBefore || std::memcmp(before.data(), records, bytes) != 0) markSetChanged();
}

void defaultGroundItem(CMorvexSet& set) {
    CPickList list;
    for (int32_t type = FIRST_DEFAULT_GROUND; type <= GROUND_TYPE_LAST; ++type)
        list.add(groundTypeName(type));
    // List rows start at 0 and types at 2: with type 5 set, row 3 is preselected, and choosing row
    // 3 again gives 5, which counts as no change.
    const int chosen =
        list.run("Select default ground type.", set.defaultGroundType - FIRST_DEFAULT_GROUND, 0);
    if (chosen < 0 || chosen + FIRST_DEFAULT_GROUND == set.defaultGroundType) return;
    set.defaultGroundType = chosen + FIRST_DEFAULT_GROUND;
    markSetChanged();
}

void groundTypesItem(const CMorvexSet& set) {
    // The browser starts in the ground-types folder, made when it is missing.
    if (!makeFolder(groundTypeDirectory)) {
        gEdTools->error("Can't create the ground type folder %s", groundTypeDirectory);
        return;
    }
    char path[MAX_PATH_SIZE];
    // path carries the starting place into the browser and the picked file out of it.
    groundTypeStartPath(set, path);
    if (gEdTools->browseForFile("Select ground type file to edit", "*.txt", path, 1))
        editGroundTypes(path);
}
} // namespace

// Steps 0, 1, 2, 0; a stored value above 2 also returns to 0.
int32_t nextWeatherType(int32_t type) { return type >= 2 ? 0 : type + 1; }

void groundTypeStartPath(const CMorvexSet& set, char* out) {
    copyString(out, MAX_PATH_SIZE, groundTypeDirectory);
    if (set.geometryName[0] == 0) return;
    char drive[MAX_PATH_SIZE], folder[MAX_PATH_SIZE], name[MAX_PATH_SIZE];
    char directory[GROUND_TYPE_DIRECTORY_SIZE + 2];
    // The trailing backslash makes splitPath take the last folder as part of the path, not as a
    // file name. Geometry HALL.geo then gives HALL.txt inside that folder.
    std::snprintf(directory, sizeof directory, "%s\\", groundTypeDirectory);
    splitPath(directory, drive, folder, nullptr, nullptr);
    splitPath(set.geometryName, nullptr, nullptr, name, nullptr);
    makePath(out, drive, folder, name, ".txt");
}

void setEditorMenu(CMorvexSet* set) {
    // Set once before the loop and not restored here on leaving.
    set->actors.count = 0;
    gHeroLight.effects = 0;
    gRaytrace.drawMode = 1;
    for (;;) {
        drawMenu(*set);
        pagePresent();
        const int key = readMenuChoice();
        if (gQuitting || key == 0) {
            // A refusal to leave redraws the menu, unless the program is quitting. gQuitting is
            // tested again because it may become set during the call.
            if (maySetEditorLeave(*set) || gQuitting) break;
            continue;
        }
        switch (key) {
        case '1':
            loadItem(*set);
            break;
        case '2':
            // The result can be ignored: the dialog reports failures and marks the set saved
            // itself.
            saveSetDialog(*set);
            break;
        case '3':
            importItem(*set);
            break;
        case '4':
            viewSet(set);
            break;
        case '7':
            lightEditor(*set);
            break;
        case '9':
            cameraEditor(*set);
            break;
        case 'A':
            fogEditor(*set);
            break;
        case 'C':
            if (hasGeometryName(*set, "No thumbs to build")) set->buildThumbnails(1);
            break;
        case 'D':
            defaultGroundItem(*set);
            break;
        case 'E':
            boxEditorItem(*set, roomEditor, set->rooms, set->roomCount, MAX_ROOMS);
            break;
        case 'F':
            set->exportLC();
            break;
        case 'G':
            boxEditorItem(*set, vdBoxEditor, set->vdBoxes, set->vdBoxCount, MAX_VD_BOXES);
            break;
        case 'H':
            set->weatherType = nextWeatherType(set->weatherType);
            markSetChanged();
            break;
        case 'I':
            groundTypesItem(*set);
            break;
        default:
            break;
        }
    }
    // Drops keys still waiting, so the caller does not act on them.
    clearKeyboard();
}
