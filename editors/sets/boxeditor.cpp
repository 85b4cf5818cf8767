// boxeditor.cpp - the virtual director box editor and the room editor: one editing loop over
// oriented boxes (the director's boxes with their groups and the cameras, or the rooms with
// their size classes), the translucent box, the camera symbol and the help screens.
#include "editors/sets/boxeditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/boxfaces.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/vecmath.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/backend.h"
#include "raster/cursorcross.h"
#include "raster/keyboardclear.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "skeletal/freeviewer.h"
#include "ui/edkeys.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

// Lets the user select, move, size, insert and delete oriented boxes inside a rendered set, with
// one group of templates serving two record types. SBoxEditorKind points at the set's own records
// and count, so edits act on the set at once and Escape keeps them. Each pass of runBoxEditor
// places the camera, draws, presents and then takes input, so a change shows in the next pass.
// With a selection the viewer is derived from the orbit around it; without one it flies freely
// from where it last stood.
constexpr float HALF_PI = 1.57079632675f;
constexpr float TWO_PI = 6.2831854820251465f;
constexpr float START_DISTANCE = 40.0f;
constexpr float MIN_DISTANCE = 0.5f;
constexpr float MIN_HALF_SIZE = 1.0f;
constexpr float NEW_HALF_SIZE = 10.0f;
constexpr float EDITOR_LENS = 28.0f;
constexpr float EDITOR_FAR_DISTANCE = 150.0f;
constexpr float PICK_LENGTH = 1000.0f;
constexpr float REPLICA_OFFSET = 0.5f;
constexpr float CROSS_SIZE = 2.0f;
constexpr int GROUP_WIRE_COLOUR = 2;
constexpr int CAMERA_IN_GROUP_COLOUR = 251;
constexpr int CAMERA_COLOUR = 4;
constexpr int32_t BOX_TEXEL = 8 << 16; // the translucent faces' fixed texture coordinates
constexpr int HELP_ROW = 11;

const char* const ROOM_SIZE_NAMES[] = {"Outside", "Small", "Medium (e.g. Mausoleum)",
                                       "Large (e.g. Warehouse)", "Humongous"};
// Has to match the number of names above: pickRoomSize limits its starting row with it.
constexpr int32_t ROOM_SIZES = 5;

// The size class last chosen for a new room; kept for the program's run.
int32_t sNewRoomSize = 0;

// The angles (pitch, heading, bank) of an orientation.
CVector anglesOf(const CMatrix& m) {
    CVector angles;
    m.getAngles(angles);
    return angles;
}

CMatrix rotationOf(const CVector& angles) {
    CMatrix m;
    m.setRotation(angles);
    return m;
}

// The size class of a room (director boxes have none).
int32_t roomSizeOf(const CMorvexSet::SRoom& room) { return room.roomSize; }
// This pair lets the templates compile for director boxes. The 0 is not shown, since callers test
// the rooms flag first.
int32_t roomSizeOf(const CMorvexSet::SVDBox&) { return 0; }
void setRoomSize(CMorvexSet::SRoom& room, int32_t size) { room.roomSize = size; }
void setRoomSize(CMorvexSet::SVDBox&, int32_t) {}

// What the two editors differ in, around the records they edit.
template <typename TRecord>
struct SBoxEditorKind {
    TRecord* records;
    // A pointer, so that inserting and deleting change the set's own count.
    int32_t* count;
    int32_t limit;
    bool rooms;
};

// The editing state of one call.
struct SBoxEditorState {
    // Any value outside the records means no selection, such as -1 after N or 0 in an empty set;
    // validIndex decides.
    int32_t selected = 0;
    // x is the pitch and y the heading relative to the selected record's; z stays 0.
    CVector orbit{0.0f, 0.0f, 0.0f};
    float distance = START_DISTANCE;
    // Serves as the camera and as the place where a new record appears.
    CFreeViewer viewer;
};

template <typename TRecord>
bool validIndex(const SBoxEditorKind<TRecord>& kind, int32_t index) {
    return index >= 0 && index < *kind.count;
}

// The record's oriented frame for drawing: translated to its centre, turned by its angles.
template <typename TRecord>
void pushRecordFrame(const TRecord& record) {
    // Until the caller's popTransform, coordinates are the record's own, with its centre at the
    // origin. That is why the boxes can be drawn from minus to plus the half size.
    gRenderer->translate(record.centre);
    gRenderer->pushTransform(anglesOf(record.orientation), nullptr);
}

CVector negated(const CVector& v) { return CVector(-v.x, -v.y, -v.z); }

// Step 5 for every record, and the cameras for the director boxes (step 6).
template <typename TRecord>
void drawRecords(CMorvexSet& set, const SBoxEditorKind<TRecord>& kind, int32_t selected) {
    const bool haveSelection = validIndex(kind, selected);
    // Stays -1 for rooms and without a selection, which switches the group branch below off.
    const int32_t root = haveSelection && !kind.rooms ? set.directorBoxRoot(selected) : -1;
    for (int32_t i = 0; i < *kind.count; ++i) {
        const TRecord& record = kind.records[i];
        const CVector& half = record.halfSize;
        pushRecordFrame(record);
        if (haveSelection && i == selected) {
            drawTranslucentBox(negated(half), half, 0.5f, 0, 255, 0);
            const int pointer = gEdTools->pointerColour();
            gEdTools->drawCross3D(CROSS_SIZE, pointer);
            gEdTools->drawBox3D(negated(half), half, pointer);
        } else if (root >= 0 && set.directorBoxRoot(i) == root) {
            // Another box with the same root as the selected one, drawn in a weaker green;
            // unrelated boxes are blue.
            drawTranslucentBox(negated(half), half, 0.3f, 0, 128, 0);
            gEdTools->drawBox3D(negated(half), half, GROUP_WIRE_COLOUR);
        } else {
            drawTranslucentBox(negated(half), half, 0.2f, 0, 0, 255);
        }
        gRenderer->popTransform();
    }
    if (kind.rooms) return;
    for (int32_t i = 0; i < set.cameraCount; ++i) {
        const C3DSCamera& camera = set.cameras[i];
        gRenderer->translate(camera.pos);
        gRenderer->pushTransform(camera.orient, nullptr);
        // Tells by colour which cameras stand inside the selected box's group. The second argument
        // also changes the way the lines are drawn.
        if (haveSelection && set.isPointInDirectorGroup(selected, camera.pos))
            drawCameraSymbol(CAMERA_IN_GROUP_COLOUR, 0);
        else
            drawCameraSymbol(CAMERA_COLOUR, 1);
        gRenderer->popTransform();
    }
}

// Movement of a pass: the free viewer without a selection; with one, the orbit, the distance and
// the selected record sized (Ctrl) or moved.
template <typename TRecord>
void moveInput(const SBoxEditorKind<TRecord>& kind, SBoxEditorState& state) {
    CKeyboard& keys = *gKeyboard;
    // Without a selection the viewer takes the movement keys for itself, and orbit and distance
    // keep their values for the next selection.
    if (!validIndex(kind, state.selected)) {
        state.viewer.update();
        return;
    }
    TRecord& record = kind.records[state.selected];
    float t = gGame->getFrameTime();
    // Alt wins when Shift is held as well.
    if (keys.isDown(eScanLeftAlt))
        t *= 0.05f;
    else if (keys.isDown(eScanLeftShift))
        t *= 10.0f;
    const float turn = t * HALF_PI;
    if (keys.isDown(eScanPadMinus)) state.orbit.x += turn;
    if (keys.isDown(eScanPadPlus)) state.orbit.x -= turn;
    if (keys.isDown(eScanPad0)) state.orbit.y += turn;
    if (keys.isDown(eScanPadPoint)) state.orbit.y -= turn;
    if (keys.wasPressed(eScanEquals)) state.distance -= state.distance * 0.5f * t;
    if (keys.wasPressed(eScanMinus)) state.distance += state.distance * 0.5f * t;
    // Stops at straight up or down, so the view does not roll over the top.
    state.orbit.x = std::clamp(state.orbit.x, -HALF_PI, HALF_PI);
    // Keeps the heading within half a turn either way: 3.2 becomes about -3.08. One correction is
    // enough as long as a single pass turns less than a full circle.
    if (state.orbit.y > TWO_PI / 2.0f) state.orbit.y -= TWO_PI;
    if (state.orbit.y < -TWO_PI / 2.0f) state.orbit.y += TWO_PI;
    // Keeps the viewer off the record's centre.
    state.distance = std::max(state.distance, MIN_DISTANCE);

    if (keys.isDown(eScanLeftCtrl)) {
        // Sizing has its own speed from the plain frame time: Alt slows it to a tenth and Shift
        // has no effect.
        float s = gGame->getFrameTime() * 4.0f;
        if (keys.isDown(eScanLeftAlt)) s *= 0.1f;
        CVector& half = record.halfSize;
        if (keys.isDown(eScanLeft)) half.x -= s;
        if (keys.isDown(eScanRight)) half.x += s;
        if (keys.isDown(eScanA)) half.y -= s;
        if (keys.isDown(eScanQ)) half.y += s;
        if (keys.isDown(eScanDown)) half.z -= s;
        if (keys.isDown(eScanUp)) half.z += s;
        // These are half sizes about a fixed centre, so an edge cannot get shorter than 2 units,
        // and adding 0.2 widens the box by 0.4.
        half = CVector(std::max(half.x, MIN_HALF_SIZE), std::max(half.y, MIN_HALF_SIZE),
                       std::max(half.z, MIN_HALF_SIZE));
        // Leaves before the mover below, so the arrow keys do not also shift the box being sized.
        return;
    }
    // Borrows the viewer's movement keys for the record: a temporary viewer takes its place and
    // angles, is updated once and is read back. Being new in each pass, it carries nothing over
    // from the last one.
    CFreeViewer mover;
    const CVector angles = anglesOf(record.orientation);
    mover.x = record.centre.x;
    mover.y = record.centre.y;
    mover.z = record.centre.z;
    mover.pitch = angles.x;
    mover.heading = angles.y;
    mover.roll = angles.z;
    mover.update();
    record.centre = CVector(mover.x, mover.y, mover.z);
    // Pitch, heading and roll go back in the x, y, z order in which anglesOf gave them.
    record.orientation = rotationOf(CVector(mover.pitch, mover.heading, mover.roll));
}

// A new record at the viewer's position, turned by its heading only, half size 10.
template <typename TRecord>
void appendRecord(const SBoxEditorKind<TRecord>& kind, SBoxEditorState& state) {
    // The first free slot. Callers compare the count with the limit beforehand; nothing here does.
    TRecord& record = kind.records[*kind.count];
    // The slot may still hold a deleted record, so it is reset before the fields are set.
    record = TRecord{};
    // With a selection the viewer is the orbiting camera, so the new box is centred on the eye and
    // the next pass backs away from it.
    record.centre = CVector(state.viewer.x, state.viewer.y, state.viewer.z);
    record.halfSize = CVector(NEW_HALF_SIZE, NEW_HALF_SIZE, NEW_HALF_SIZE);
    record.orientation = rotationOf(CVector(0.0f, state.viewer.heading, 0.0f));
    state.selected = (*kind.count)++;
}

// D: the selected record removed after the confirmation; box 0 selected when past the end.
template <typename TRecord>
void deleteSelected(const SBoxEditorKind<TRecord>& kind, SBoxEditorState& state) {
    if (!validIndex(kind, state.selected)) return;
    if (!gEdTools->confirm(kind.rooms ? "Delete the selected room?" : "Delete the selected box?"))
        return;
    // Closing the gap keeps the order but lowers the index of each later record by one. Deleting
    // record 1 of 5 moves 2 to 4 down, and the selection then names the former record 2.
    for (int32_t i = state.selected; i + 1 < *kind.count; ++i)
        kind.records[i] = kind.records[i + 1];
    --*kind.count;
    if (state.selected >= *kind.count) state.selected = 0;
}

// The keys pressed in a pass, in the editor's order.
template <typename TRecord>
void keyInput(CMorvexSet& set, const SBoxEditorKind<TRecord>& kind, SBoxEditorState& state) {
    CKeyboard& keys = *gKeyboard;
    if (kind.rooms && keys.wasPressed(eScanS)) {
        // The list works on a copy, so cancelling leaves the set's value alone.
        int32_t size = set.defaultRoomSize;
        if (pickRoomSize("Select default room size", &size)) set.defaultRoomSize = size;
    }
    // Steps round in a circle: with 3 records, Tab goes from 2 to 0 and Shift+Tab from 0 to 2.
    // From no selection (-1) they give 0 and 2.
    if (keys.wasPressed(eScanTab)) {
        const int32_t n = *kind.count;
        if (keys.isDown(eScanLeftShift))
            state.selected = state.selected <= 0 ? n - 1 : state.selected - 1;
        else
            state.selected = state.selected + 1 >= n ? 0 : state.selected + 1;
        // With no records, stepping backwards gives -1; this sets it to 0.
        if (n == 0) state.selected = 0;
    }
    if (keys.wasPressed(eScanI)) {
        // Tested before the size is asked for, because appendRecord writes past the count without
        // a test.
        if (*kind.count >= kind.limit) {
            gEdTools->error(
                kind.rooms ? "Max number of rooms has been reached, can't add any more rooms."
                           : "Max number of boxes has been reached, can't add any more boxes.");
        } else if (!kind.rooms) {
            appendRecord(kind, state);
        } else {
            int32_t size = sNewRoomSize;
            if (pickRoomSize("Create new room", &size)) {
                sNewRoomSize = size;
                // Has to come before the size is stored, since it resets the record and moves the
                // selection to it.
                appendRecord(kind, state);
                setRoomSize(kind.records[state.selected], size);
            }
        }
    }
    if (!kind.rooms && keys.wasPressed(eScanR)) {
        if (*kind.count >= kind.limit) {
            gEdTools->error("Max number of boxes has been reached, can't replicate.");
        } else if (!validIndex(kind, state.selected)) {
            gEdTools->error("No box selected - can't replicate");
        } else {
            // Takes over the size, the turn and the remaining fields of the original; the centre
            // alone is changed below.
            TRecord& copy = kind.records[*kind.count];
            copy = kind.records[state.selected];
            // The offset of half a unit per axis is turned into the box's directions, so the copy
            // does not lie exactly on the original.
            CVector offset;
            copy.orientation.transformVector(
                offset, CVector(REPLICA_OFFSET, REPLICA_OFFSET, REPLICA_OFFSET));
            copy.centre = CVector(copy.centre.x + offset.x, copy.centre.y + offset.y,
                                  copy.centre.z + offset.z);
            state.selected = (*kind.count)++;
        }
    }
    if (keys.wasPressed(eScanD)) deleteSelected(kind, state);
    // The viewer keeps its last orbit position, and free flight goes on from there.
    if (keys.wasPressed(eScanN)) state.selected = -1;
    if (kind.rooms && keys.wasPressed(eScanEnter) && validIndex(kind, state.selected)) {
        int32_t size = roomSizeOf(kind.records[state.selected]);
        if (pickRoomSize("Choose room size", &size))
            setRoomSize(kind.records[state.selected], size);
    }
    if (keys.wasPressed(eScanF1)) {
        if (kind.rooms)
            showRoomEditorHelp();
        else
            showBoxEditorHelp();
    }
}

// The mouse pick: the nearest record hit by a ray of 1000 units through the pixel under the
// mouse; the selection stays when none is hit.
template <typename TRecord>
void mousePick(const SBoxEditorKind<TRecord>& kind, SBoxEditorState& state) {
    // The camera still stands as in the picture just presented, so the ray matches what the user
    // clicked on, even though input has been handled since.
    const CVector start = gSetCamera.position;
    const CVector ray = gSetCamera.getPixelRay(gMouseX, gMouseY);
    const CVector delta(ray.x * PICK_LENGTH, ray.y * PICK_LENGTH, ray.z * PICK_LENGTH);
    // Hits are fractions of the ray: 0.05 lies 50 units away. Starting at 1 leaves out anything at
    // or beyond its end.
    float best = 1.0f;
    int32_t hit = -1;
    for (int32_t i = 0; i < *kind.count; ++i) {
        const TRecord& record = kind.records[i];
        CVector localStart, localDelta;
        // The box test works along the axes, so the ray is brought into the record's frame instead
        // of turning the box. Rotation keeps lengths, so fractions from different records can be
        // compared.
        record.orientation.inverseTransformVector(localStart, CVector(start.x - record.centre.x,
                                                                      start.y - record.centre.y,
                                                                      start.z - record.centre.z));
        record.orientation.inverseTransformVector(localDelta, delta);
        CBoundingBox3D box;
        box.minimum = negated(record.halfSize);
        box.maximum = record.halfSize;
        const float t = box.intersectLine(localStart, localDelta, nullptr);
        // Negative results are passed over. With equal fractions the earlier record stays.
        if (t >= 0.0f && t < best) {
            best = t;
            hit = i;
        }
    }
    if (hit >= 0) state.selected = hit;
}

template <typename TRecord>
void runBoxEditor(CMorvexSet& set, const SBoxEditorKind<TRecord>& kind) {
    gEdTools->showStatus("Preparing set.");
    set.initScene();
    set.actors.count = 0;
    clearFrameBuffer();
    clearKeyboard();
    SBoxEditorState state;
    gGame->startFrameTimer();
    // Held for the whole visit and cleared again after the loop.
    set.lightsDisabled = set.noWater = set.noSky = 1;

    while (!gQuitting) {
        // 1. - 2.
        const int32_t buttonsBefore = gMouseButtons;
        // Repeated in each pass because moving or sizing may change which boxes belong together;
        // drawRecords relies on the roots.
        if (!kind.rooms) set.groupDirectorBoxes();
        noOpHook();
        clearFrameBuffer();
        clearZRows();

        // 3. The orbit around the selected record.
        if (validIndex(kind, state.selected)) {
            const TRecord& record = kind.records[state.selected];
            CVector angles = state.orbit;
            // Adding the record's heading makes the camera turn along with the box. Its pitch and
            // roll are left out, so the view stays level when the box is tilted.
            angles.y += anglesOf(record.orientation).y;
            CVector back;
            // A step backwards along the line of sight, which keeps the record's centre in
            // mid-view. With all angles 0, distance 40 and the centre at (10, 0, 5), the viewer
            // stands at (10, 0, -35).
            rotationOf(angles).transformVector(back, CVector(0.0f, 0.0f, -state.distance));
            state.viewer.x = record.centre.x + back.x;
            state.viewer.y = record.centre.y + back.y;
            state.viewer.z = record.centre.z + back.z;
            state.viewer.pitch = angles.x;
            state.viewer.heading = angles.y;
            state.viewer.roll = angles.z;
        }

        // 4. - 7. The view, the records, the cameras.
        gSetCamera.position = CVector(state.viewer.x, state.viewer.y, state.viewer.z);
        gSetCamera.orientation.setRotation(
            CVector(state.viewer.pitch, state.viewer.heading, state.viewer.roll));
        gSetCamera.zoom = EDITOR_LENS;
        gSetCamera.beginScene(1);
        set.renderScene(EDITOR_FAR_DISTANCE, 0);
        gRenderer->setClipping(1);
        // Follows the set's own rendering, so that the translucent faces lie over the scene.
        drawRecords(set, kind, state.selected);
        if (kind.rooms) {
            if (validIndex(kind, state.selected))
                printAt(0, 0, "Room size: %d", int(roomSizeOf(kind.records[state.selected])));
            else
                drawStringAt(0, 0, "No room selected");
        }
        gSetCamera.endScene();
        // The pointer is drawn for the box editor alone, the one that picks with the mouse.
        if (!kind.rooms) gEdTools->drawMousePointer(0);
        pagePresent();
        gGame->updateFrameTime();

        // 8. - 11.
        if (gKeyboard->wasPressed(eScanEscape)) break;
        // Works on the selection that was on screen, before keyInput can change it.
        moveInput(kind, state);
        keyInput(set, kind, state);
        // Picks on release: the button of bit 0 was down when the pass began and is up now.
        // Holding it does not pick again.
        if (!kind.rooms && (buttonsBefore & 1) && !(gMouseButtons & 1)) mousePick(kind, state);
    }

    set.resetLights();
    clearKeyboard();
    // The flags go to 0 whatever they were on entry.
    set.lightsDisabled = set.noWater = set.noSky = 0;
}

// A help screen: the lines, then one key.
struct SHelpLine {
    // A row number, multiplied by HELP_ROW for the screen: row 6 is at y = 66.
    int line;
    const char* key;
    const char* meaning;
};
template <size_t N>
void showHelp(const SHelpLine (&lines)[N], const char* position, const char* sizing,
              int firstNoteLine) {
    clearFrameBuffer();
    for (const SHelpLine& l : lines) drawHelpKeyLine(0, l.line, l.key, l.meaning);
    drawStringAt(0, firstNoteLine * HELP_ROW, position);
    drawStringAt(0, (firstNoteLine + 1) * HELP_ROW, sizing);
    pagePresent();
    // Cleared before the wait so that the key which opened the screen does not close it, and
    // afterwards so that the closing key does not act in the editor.
    clearKeyboard();
    waitKey();
    clearKeyboard();
}

constexpr const char* POSITION_NOTE = "To position the selected box, use the normal slew keys.";
constexpr const char* SIZING_NOTE = "To size the selected box, use arrow keys and Q/A with CTRL.";

} // namespace

void vdBoxEditor(CMorvexSet* set) {
    const SBoxEditorKind<CMorvexSet::SVDBox> kind{set->vdBoxes, &set->vdBoxCount, MAX_VD_BOXES,
                                                  false};
    runBoxEditor(*set, kind);
}

void roomEditor(CMorvexSet* set) {
    const SBoxEditorKind<CMorvexSet::SRoom> kind{set->rooms, &set->roomCount, MAX_ROOMS, true};
    runBoxEditor(*set, kind);
}

void drawTranslucentBox(const CVector& minimum, const CVector& maximum, float opacity, int red,
                        int green, int blue) {
    CBoundingBox3D box;
    box.minimum = minimum;
    box.maximum = maximum;
    // Opacity from 0 to 1 becomes 0 to 65535 and is limited to that range: 0.5 gives 32767.
    const int32_t alpha = int32_t(std::clamp(opacity * 65535.0f, 0.0f, 65535.0f));
    int32_t corners[8][3];
    boxCornersFixed(box, corners);
    // The eight corners lie one after another in memory, so the array passes as a flat list. The
    // caller must have pushed the box's frame already, as drawRecords does.
    gSet.rotateVerticies(8, &corners[0][0]);
    selectBoxTexture();
    drawTintedBoxFaces(box, red, green, blue, alpha, BOX_TEXEL);
}

void drawCameraSymbol(int colour, int rendererLines) {
    // The symbol is a cut-off pyramid: a square of half size 0.3 at the camera's position widens
    // to half size 1 at 2 units along its z axis.
    constexpr float FAR = 1.0f, NEAR = 0.3f, DEPTH = 2.0f;
    static const float CORNERS[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const int32_t far[3] = {fixedUnitsOf(CORNERS[i][0] * FAR),
                                fixedUnitsOf(CORNERS[i][1] * FAR), fixedUnitsOf(DEPTH)};
        const int32_t near[3] = {fixedUnitsOf(CORNERS[i][0] * NEAR),
                                 fixedUnitsOf(CORNERS[i][1] * NEAR), 0};
        // Slots 0 to 3 hold the wide square and 4 to 7 the narrow one; the edge loop counts on
        // this numbering.
        transformByMatrix(i, far);
        transformByMatrix(4 + i, near);
    }
    auto edge = [&](int a, int b) {
        if (rendererLines)
            gRenderer->drawLine3D(gVertexPool[a], gVertexPool[b]);
        else
            draw3DLineIdx(a, b);
    };
    // The two ways of drawing lines take their colour from different places, so both are set.
    if (rendererLines) gRenderer->setLineColor(colour);
    const CColorScope scope(colour);
    for (int i = 0; i < 4; ++i) {
        // The remainder closes the square: i = 3 joins corner 3 to corner 0. The three calls make
        // 12 edges in four rounds.
        edge(i, (i + 1) % 4);
        edge(4 + i, 4 + (i + 1) % 4);
        edge(i, 4 + i);
    }
}

void drawHelpKeyLine(int column, int line, const char* key, const char* meaning) {
    // Column 1 starts at mid-screen: at a width of 640 its key is at x = 320 and the meaning at
    // 384.
    const int x = column * gScreen.width / 2;
    drawStringAt(x, line * HELP_ROW, key);
    drawStringAt(x + gScreen.width / 10, line * HELP_ROW, meaning);
}

void showBoxEditorHelp() {
    static const SHelpLine LINES[] = {
        {0, "F1", "Show this help screen"},
        {1, "TAB", "Next box"},
        {2, "SHIFT+TAB", "Previous box"},
        {3, "I", "Insert box"},
        {4, "D", "Delete box"},
        {5, "N", "Deselect box"},
        {6, "R", "Replicate box"},
    };
    showHelp(LINES, POSITION_NOTE, SIZING_NOTE, 9);
}

void showRoomEditorHelp() {
    static const SHelpLine LINES[] = {
        {0, "F1", "Show this help screen"},
        {1, "S", "Set default room size for set"},
        {2, "TAB", "Next room"},
        {3, "SHIFT+TAB", "Previous room"},
        {4, "I", "Insert room"},
        {5, "D", "Delete room"},
        {6, "N", "Deselect room"},
    };
    showHelp(LINES, POSITION_NOTE, SIZING_NOTE, 8);
}

int pickRoomSize(const char* title, int32_t* size) {
    CPickList list;
    for (const char* name : ROOM_SIZE_NAMES) list.add(name);
    // A stored size outside the list still gives a valid starting row: 7 starts on row 4.
    const int chosen = list.run(title, std::clamp(*size, int32_t(0), ROOM_SIZES - 1), 0);
    // Nothing was chosen, so the caller's value stays as it was; the callers skip their change on
    // 0.
    if (chosen < 0) return 0;
    *size = chosen;
    return 1;
}
