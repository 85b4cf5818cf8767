// coursemenu.cpp - the course system menu: loading and saving ".pth" courses, importing ".CRS"
// and ".BON" exports, viewing, and the edits of every frame (rotate, scale, remove bank, loop).
#include "editors/sets/coursemenu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/readstop.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "scene/floatmath.h"
#include "scene/models/keyframedmanager.h"
#include "sets/course.h"
#include "ui/edtools.h"

namespace {

// Runs a modal text menu that edits one course in place on behalf of its caller. The loop in
// courseMenu redraws the list, waits for a key and passes the course to the function for that
// choice, so the next redraw shows the result. The paths and the save name outlive a single choice
// because they sit in one SCourseMenuState that load, import and save share. The operations that
// need frames first test for an empty course, since some of them read frame 0 straight away.
constexpr int TITLE_ROW = 0, FIRST_ROW = 22, ROW = 11;
// The minimum is above zero because a factor of 0 would put every frame on the centre, and no
// later scaling could separate them again.
constexpr float MIN_SCALE = 0.001f, MAX_SCALE = 9999.0f;

// What the menu keeps while it is open.
struct SCourseMenuState {
    // Written by a successful load or import, then offered as the name when saving.
    char fileName[EDTOOLS_FILENAME_SIZE] = "";
    // Kept apart from the .BON path so that browsing for one kind does not disturb the last choice
    // of the other.
    char crsPath[MAX_PATH_SIZE] = "";
    char bonPath[MAX_PATH_SIZE] = "";
};

void drawMenu(const CCourse& course) {
    clearFrameBuffer();
    drawStringAt(0, TITLE_ROW, "Morvex Course system menu");
    static const char* const ITEMS[] = {
        "1. Load course from .PTH file",
        "2. Save course to .PTH file",
        "3. Import course from .CRS file",
        "4. Import course from .BON file",
        "5. View course",
        "6. Rotate all course orientations on local axis",
        "7. Scale course about its center",
        "8. Remove bank",
    };
    // The items take rows 22, 33 and so on to 99, which leaves y at 110 for the loop line.
    int y = FIRST_ROW;
    for (const char* item : ITEMS) {
        drawStringAt(0, y, item);
        y += ROW;
    }
    printAt(0, y, "L. Loop flag is now %s", course.loop ? "ON" : "OFF");
}

// Imports through the browser until an import succeeds or the browser is left; on success the
// menu's file name becomes the imported file's name with ".pth".
void importLoop(CCourse& course, SCourseMenuState& state, bool bon) {
    char* path = bon ? state.bonPath : state.crsPath;
    // A failed import goes round again with the path still filled in, so the browser reopens with
    // a 1 as its last argument. Leaving the browser returns without touching the save name.
    for (;;) {
        if (!gEdTools->browseForFile(bon ? "Import .BON file" : "Import .CRS file",
                                     bon ? "*.bon" : "*.crs", path, path[0] ? 1 : 0))
            return;
        if (bon ? course.importBON(path) : course.importCRS(path)) break;
    }
    char name[MAX_PATH_SIZE];
    splitPath(path, nullptr, nullptr, name, nullptr);
    copyString(state.fileName, sizeof state.fileName, (std::string(name) + ".pth").c_str());
}

void viewItem(CCourse& course) {
    if (course.numFrames < 1) {
        gEdTools->error("No course to view!");
        return;
    }
    char model[MAX_PATH_SIZE] = "";
    if (!gEdTools->chooseFile("Select model to fly around", "models", "*.kfm", model, 0)) return;
    viewCourse(&course, getKeyFramedModel(model));
}

// Every orientation turned first about its own axes by (p, b, h).
void rotateItem(CCourse& course) {
    if (course.numFrames < 1) {
        gEdTools->error("No course to rotate!");
        return;
    }
    CVector pbh(0.0f, 0.0f, 0.0f);
    if (!gEdTools->inputVector("Enter local P,B,H to apply:", &pbh, 0)) return;
    CQuat turn;
    // The user types pitch, bank, heading, but angle vectors here hold pitch, heading, bank, so
    // the last two swap: an entry of (10, 20, 30) is passed as (10, 30, 20).
    turn.setAngles(CVector(pbh.x, pbh.z, pbh.y));
    // Quaternion products do not commute: turn must stay the first operand for the rotation to be
    // local. Positions are left alone.
    for (int32_t i = 0; i < course.numFrames; ++i)
        course.frames[i].orient = CQuat::multiply(turn, course.frames[i].orient);
}

// Every position moved away from (or towards) the centre of the positions' bounding box by the
// factor.
void scaleItem(CCourse& course) {
    if (course.numFrames < 1) {
        gEdTools->error("No course to scale!");
        return;
    }
    float factor = 1.0f;
    if (!gEdTools->inputFloat("Enter scale factor", &factor, 1, MIN_SCALE, MAX_SCALE, 0)) return;
    // Both corners start at frame 0 rather than at zero, otherwise the box would always include
    // the origin. This is why an empty course must be refused above.
    CVector low = course.frames[0].position, high = low;
    for (int32_t i = 1; i < course.numFrames; ++i) {
        const CVector& p = course.frames[i].position;
        low = CVector(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = CVector(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    // This is the middle of the box, not the mean of the positions: x values 0, 0 and 10 give 5.
    // It is fixed before any frame moves, so all frames scale about the same point.
    const CVector centre((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    for (int32_t i = 0; i < course.numFrames; ++i) {
        CVector& p = course.frames[i].position;
        // With a centre of 5 and a factor of 2, x = 10 becomes 15 and x = 0 becomes -5.
        p = CVector(centre.x + (p.x - centre.x) * factor, centre.y + (p.y - centre.y) * factor,
                    centre.z + (p.z - centre.z) * factor);
    }
}

void removeBankItem(CCourse& course) {
    if (course.numFrames < 1) {
        gEdTools->error("No course in memory!");
        return;
    }
    if (!gEdTools->askYesNo("Remove bank from course?")) return;
    for (int32_t i = 0; i < course.numFrames; ++i) {
        CVector angles;
        course.frames[i].orient.getAngles(angles);
        // In this angle order z is the bank, so pitch and heading go back as they were read.
        angles.z = 0.0f;
        course.frames[i].orient.setAngles(angles);
    }
}

} // namespace

void courseMenu(CCourse* course) {
    SCourseMenuState state;
    for (;;) {
        drawMenu(*course);
        pagePresent();
        const int key = readMenuChoice();
        if (key == 0) break;
        switch (key) {
        case '1': {
            char name[MAX_PATH_SIZE] = "";
            if (gEdTools->chooseFile("Load course", "data", "*.pth", name, 0)) {
                // Read into a course of its own first: a file the reader refuses is a box,
                // and the course in the editor stays.
                CCourse check;
                std::string failure;
                if (!tryReading([&] { check.load(name); }, &failure)) {
                    gEdTools->error("%s", failure.c_str());
                    break;
                }
                // Reached only after the trial read succeeded, so a refused file leaves both the
                // course and the save name as they were.
                course->load(name);
                copyString(state.fileName, sizeof state.fileName, name);
            }
            break;
        }
        case '2':
            if (course->numFrames < 1)
                gEdTools->error("No course to save!");
            else if (gEdTools->inputFilename("Save course", "data", "pth", state.fileName, 1))
                course->save(state.fileName);
            break;
        case '3':
            importLoop(*course, state, false);
            break;
        case '4':
            importLoop(*course, state, true);
            break;
        case '5':
            viewItem(*course);
            break;
        case '6':
            rotateItem(*course);
            break;
        case '7':
            scaleItem(*course);
            break;
        case '8':
            removeBankItem(*course);
            break;
        case 'L':
            if (course->numFrames < 1)
                gEdTools->error("No course in memory!");
            else
                course->loop = !course->loop;
            break;
        default:
            break;
        }
    }
    // Drops keys still held in the keyboard state so that they do not reach the caller's own loop.
    clearKeyboard();
}
