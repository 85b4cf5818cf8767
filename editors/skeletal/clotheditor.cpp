// clotheditor.cpp - the cloth editor: its menu, the locked-vertex editor, adding a collision
// cylinder, the bone editor, the cylinder drawing and the small markers.
#include "editors/skeletal/clotheditor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "editors/skeletal/modelviewer.h"
#include "editors/skeletal/morpheditor.h"
#include "editors/skeletal/skeletonmenu.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/readstop.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/backend.h"
#include "raster/capture.h"
#include "raster/keyboardclear.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "sets/set.h"
#include "skeletal/cloth.h"
#include "skeletal/deformable.h"
#include "skeletal/freeviewer.h"
#include "ui/edlayout.h"
#include "ui/edkeys.h"
#include "ui/edtools.h"
#include "ui/picklist.h"
#include "ui/spotview.h"

namespace {

constexpr int BACKGROUND_COLOUR = 248;
constexpr int WIRE_COLOUR = 255;
constexpr int LOCKED_COLOUR = 1, FREE_COLOUR = 4;
// These replace the locked and free marker colours while a vertex lies inside the drag rectangle,
// so the user still sees its present state as well as the fact that a release will reach it.
constexpr int LOCKED_INSIDE_COLOUR = 249, FREE_INSIDE_COLOUR = 252;
constexpr int CYLINDER_COLOUR = 255;
constexpr int VERTEX_MARKER_ARM = 2; // five pixels across
// Ring points are 30 degrees apart. Two rings of twelve take 24 pool slots, from
// GLOBAL_VERTEX_COUNT - 27 to GLOBAL_VERTEX_COUNT - 4, so the last three slots stay out of their
// reach.
constexpr int RING_SIDES = 12;
constexpr int LINE = 11;
// The offset is multiplied by this before a slew and divided by it afterwards, so one unit of
// viewer travel moves a cylinder by 0.1.
constexpr float SLEW_SCALE = 10.0f;
constexpr float TWO_PI = 6.283185307f;
// Pool slots of the cylinder's ring points (two rings), clear of the marker and line slots.
constexpr int32_t RING_FIRST_SLOT = GLOBAL_VERTEX_COUNT - 3 - 2 * RING_SIDES;

CKeyboard& keys() { return *gKeyboard; }

const CVector ORIGIN(0.0f, 0.0f, 0.0f);

// Vertices the simulation holds of the mesh.
int32_t clothVertexCount(const CCloth* cloth) {
    // The mesh may have more vertices than the simulation's limit. Loops over cloth->vertices use
    // this clamped count, not cloth->vertexCount.
    return cloth->vertexCount < CLOTH_MAX_VERTICES ? cloth->vertexCount : CLOTH_MAX_VERTICES;
}

// The box of the cloth's vertex positions.
CBoundingBox3D clothBox(const CCloth* cloth) {
    CBoundingBox3D box;
    const int32_t count = clothVertexCount(cloth);
    // Starting from the first vertex keeps the origin out of the box unless the mesh really
    // reaches it. A cloth without vertices gives a box of zero size at the origin.
    box.minimum = box.maximum = count > 0 ? cloth->vertices[0].position : ORIGIN;
    for (int32_t i = 1; i < count; ++i) box.addPoint(cloth->vertices[i].position);
    return box;
}

// True when the bone has a child in the skeleton (a cylinder is oriented along it).
bool hasChildBone(const CSkeleton& skeleton, int32_t bone) {
    for (int32_t i = 0; i < skeleton.boneCount; ++i)
        if (skeleton.boneList[i].parent == bone) return true;
    return false;
}

// True when every cylinder of the cloth sits on a bone of the skeleton that has a child; else
// an error box names the first that does not (the cloth and the model were chosen apart).
bool cylindersFit(const CCloth* cloth, const CSkeleton& skeleton) {
    // The check stops at the first misfit, so at most one box appears. A cloth without cylinders
    // passes. Cylinders are matched to the skeleton by bone name, not by a stored index.
    for (int32_t i = 0; i < cloth->collideBoneCount; ++i) {
        const int32_t bone = skeleton.findBone(cloth->bones[i].name, 0);
        if (bone < 0) {
            gEdTools->error("The skeleton has no bone %s for cylinder %d.", cloth->bones[i].name,
                            int(i));
            return false;
        }
        if (!hasChildBone(skeleton, bone)) {
            gEdTools->error("Can't orient bone with no children!");
            return false;
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------------------------

void drawVertexMarker(int32_t vertex) { drawMarker(vertex, VERTEX_MARKER_ARM); }

void drawPointMarker(const CVector& point) { markPosition(point, VERTEX_MARKER_ARM); }

void plotPixelClipped(int x, int y) { edtools::plotPixel(x, y, gScreen.currentColor, false); }

// The same object comes back from each call, so the model chosen in the menu is the one the bone
// editor poses and the one whose bones clothEditorAddBone lists.
CDeformableModelInstance& clothEditorInstance() {
    static CDeformableModelInstance instance;
    return instance;
}

// The count is returned by reference so that F4 can raise it in place. It carries on when the bone
// editor is reopened, and the first picture of a program run is zyr1.pcx.
int32_t& clothScreenshotCounter() {
    static int32_t counter = 0;
    return counter;
}

// Draws the cylinder as two rings joined by side lines. The stored worldOrigin, worldRotation and
// length are used as they stand and none is computed here, so they must be up to date before the
// call. An index out of range draws nothing.
void CCloth::drawBone(int32_t cylinder, int32_t colour, int32_t axisCross) {
    if (cylinder < 0 || cylinder >= collideBoneCount) return;
    const SClothBone& b = bones[cylinder];
    const float(*r)[3] = b.worldRotation;
    // A point of the cylinder's frame in the cloth's frame.
    const auto place = [&](float x, float y, float z) {
        // The columns of the rotation are the cylinder's own axes: the local point (0, 0, 1) lands
        // at the origin plus (r[0][2], r[1][2], r[2][2]). The cylinder's length runs along that
        // third axis.
        return CVector(b.worldOrigin.x + r[0][0] * x + r[0][1] * y + r[0][2] * z,
                       b.worldOrigin.y + r[1][0] * x + r[1][1] * y + r[1][2] * z,
                       b.worldOrigin.z + r[2][0] * x + r[2][1] * y + r[2][2] * z);
    };
    const auto project = [](int32_t slot, const CVector& p) {
        int32_t fixed[3];
        p.toFixedPoint(fixed);
        projectPoint(&gVertexPool[slot], fixed);
    };
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < RING_SIDES; ++i) {
            // Step i = 3 gives a quarter turn and so the point (0, yRadius); unequal radii make
            // the ring an ellipse. Ring 0 lies at z = 0 and ring 1 at z = length, its points
            // twelve slots further on.
            const float a = TWO_PI * float(i) / float(RING_SIDES);
            project(RING_FIRST_SLOT + ring * RING_SIDES + i,
                    place(std::cos(a) * b.xRadius, std::sin(a) * b.yRadius,
                          ring == 0 ? 0.0f : b.length));
        }
    CMorvexRenderer& renderer = *gRenderer;
    renderer.setLineColor(colour);
    for (int i = 0; i < RING_SIDES; ++i) {
        // The remainder closes the ring: after point 11 comes point 0 again.
        const int next = (i + 1) % RING_SIDES;
        for (int ring = 0; ring < 2; ++ring)
            renderer.drawLine3D(gVertexPool[RING_FIRST_SLOT + ring * RING_SIDES + i],
                                gVertexPool[RING_FIRST_SLOT + ring * RING_SIDES + next]);
        renderer.drawLine3D(gVertexPool[RING_FIRST_SLOT + i],
                            gVertexPool[RING_FIRST_SLOT + RING_SIDES + i]);
    }
    if (axisCross) {
        // The sum of the radii makes the cross at least as long as either radius, so its x and y
        // arms are not shorter than the outline they cross.
        const float size = b.xRadius + b.yRadius;
        // The cross reuses the first two ring slots, so it has to come after the ring lines. The
        // second slot is overwritten for each axis, which relies on drawLine3D being done with its
        // vertices when it returns.
        project(RING_FIRST_SLOT, b.worldOrigin);
        const CVector ends[3] = {place(size, 0, 0), place(0, size, 0), place(0, 0, size)};
        for (const CVector& end : ends) {
            project(RING_FIRST_SLOT + 1, end);
            renderer.drawLine3D(gVertexPool[RING_FIRST_SLOT], gVertexPool[RING_FIRST_SLOT + 1]);
        }
    }
    renderer.setClipping(1);
}

// ---------------------------------------------------------------------------------------------
// The menu
// ---------------------------------------------------------------------------------------------

CClothEditorMenu::CClothEditorMenu(CCloth* edited) : cloth(edited) {}

// The menu object lives for one call, so both remembered paths start empty on each run, even when
// the cloth passed in already has contents.
void clothEditorMenu(CCloth* cloth) {
    CClothEditorMenu menu(cloth);
    menu.run();
}

void CClothEditorMenu::draw() const {
    static const char* const LINES[] = {"Zandrel(R) Cloth Editor", "1.  Load cloth file",
                                        "2.  Save cloth file",     "3.  Locked vertex editor",
                                        "4.  Load skeleton",       "5.  Bone editor",
                                        "6.  Edit transparency",   "7.  Create cloth from .KFM"};
    clearFrameBuffer();
    drawStringAt(0, 0, LINES[0]);
    // Item 1 is drawn at y = 22 and item 7 at y = 88, which leaves an empty row under the title.
    // The loop bound must match the number of strings in LINES.
    for (int i = 1; i < 8; ++i) drawStringAt(0, 11 + LINE * i, LINES[i]);
    pagePresent();
}

void CClothEditorMenu::run() {
    for (;;) {
        // The menu is drawn again on each pass because the editors and dialogs it opens paint over
        // the screen.
        draw();
        const int key = readMenuChoice();
        if (key == 0) break;
        switch (key) {
        case '1':
            loadCloth();
            break;
        case '2':
            saveCloth();
            break;
        case '3':
            clothLockedVertexEditor(cloth);
            break;
        case '4':
            chooseModel();
            break;
        case '5':
            // The order of the tests matters: the skeleton is fetched only once a model has been
            // chosen in this run. clothPath is filled by a load, a save or a creation from a mesh.
            // With either path empty the key does nothing and no box appears.
            if (modelPath[0] && clothPath[0] &&
                cylindersFit(cloth, *clothEditorInstance().getSkeleton()))
                clothBoneEditor(cloth);
            break;
        case '6':
            gEdTools->inputFloat("Enter transparency (0..1.0)", &cloth->transparency, 1, 0.0f, 1.0f,
                                 1);
            break;
        case '7':
            createFromMesh();
            break;
        default:
            break;
        }
    }
    clearKeyboard();
    // The skinned points go with the menu (nothing is left allocated at exit); the instance
    // keeps its model name, and option 4 binds a model afresh in every run.
    clothEditorInstance().freePointList();
}

void CClothEditorMenu::loadCloth() {
    char name[MAX_PATH_SIZE] = {};
    if (!gEdTools->chooseFile("Load cloth file", "models", "*.cth", name, 0)) return;
    // Read into a cloth of its own first: a file the reader refuses is a box, and the cloth in
    // the editor stays.
    {
        std::unique_ptr<CCloth> check(new (std::nothrow) CCloth);
        if (!check) GTFO("CClothEditorMenu::loadCloth - out of memory");
        std::string failure;
        if (!tryReading([&] { check->load(name); }, &failure)) {
            gEdTools->error("%s", failure.c_str());
            return;
        }
    }
    // The trial copy has been freed by now, and only a file that it could read gets this far. The
    // file is read a second time, into the caller's cloth, and the path is recorded after that.
    cloth->load(name);
    copyString(clothPath, sizeof clothPath, name);
}

void CClothEditorMenu::saveCloth() {
    char name[EDTOOLS_FILENAME_SIZE] = {};
    // The remembered path is offered as the default name, and the last argument of inputFilename
    // tells whether there is one.
    copyString(name, sizeof name, clothPath);
    if (!gEdTools->inputFilename("Save cloth file", "models", "cth", name, clothPath[0] ? 1 : 0))
        return;
    std::string failure;
    // clothPath changes only after a successful write, so a failed save leaves the earlier name as
    // the next default.
    if (!cloth->trySave(name, &failure)) {
        gEdTools->error("%s", failure.c_str());
        return;
    }
    copyString(clothPath, sizeof clothPath, name);
}

void CClothEditorMenu::chooseModel() {
    char name[MAX_PATH_SIZE] = {};
    if (!gEdTools->chooseFile("Select deformable model", "models", "*.dfm", name, 0)) return;
    // The file is checked before the shared instance is touched, so a cancelled choice or an
    // unreadable file leaves the previous model and modelPath in place.
    if (!deformableModelIsReadable(name)) return;
    CDeformableModelInstance& instance = clothEditorInstance();
    instance.setModelName(name);
    instance.preCache();
    // Recorded last, because a filled modelPath is what lets option 5 use the instance's skeleton.
    copyString(modelPath, sizeof modelPath, name);
}

void CClothEditorMenu::createFromMesh() {
    char name[MAX_PATH_SIZE] = {};
    if (!gEdTools->chooseFile("Create cloth file from KFM", "models", "*.kfm", name, 0)) return;
    // A mesh the cloth cannot take is a box; the cloth and its path stay.
    std::string failure;
    if (!cloth->tryCreateFromModel(name, &failure)) {
        gEdTools->error("%s", failure.c_str());
        return;
    }
    char path[MAX_PATH_SIZE] = {};
    copyString(path, sizeof path, name);
    // The text after the last dot is swapped for the cloth extension: models/flag.kfm becomes
    // models/flag.cth. The result is the name a later save offers, and it also satisfies option
    // 5's test for a cloth path.
    char* dot = std::strrchr(path, '.');
    if (dot) *dot = '\0';
    appendFormat(path, sizeof path, ".cth");
    copyString(clothPath, sizeof clothPath, path);
}

// ---------------------------------------------------------------------------------------------
// The locked-vertex editor
// ---------------------------------------------------------------------------------------------

namespace {

// The locked list rebuilt from the flags (at most 100), or every flag put back from the list.
void applyLocking(CCloth* cloth) {
    // The flags are counted before anything is written, so the old list is still whole if the new
    // selection turns out to be too large.
    const int32_t count = clothVertexCount(cloth);
    int32_t locked = 0;
    for (int32_t i = 0; i < count; ++i)
        if (cloth->vertices[i].locked) ++locked;
    if (locked > CLOTH_MAX_LOCKED) {
        gEdTools->message("Can't lock this many vertices!");
        // The list still holds the last accepted selection, since it is rewritten only further
        // down. Clearing the flags and setting them again from it undoes the whole drag, not just
        // the vertices above the limit.
        for (int32_t i = 0; i < count; ++i) cloth->vertices[i].locked = 0;
        for (int32_t i = 0; i < cloth->lockedVertexCount; ++i) {
            const int32_t v = cloth->lockedVertexList[i];
            if (v >= 0 && v < count) cloth->vertices[v].locked = 1;
        }
        return;
    }
    // The list is rebuilt from nothing in rising vertex order, so it has no duplicates, and
    // unlocked vertices drop out of it.
    int32_t listed = 0;
    for (int32_t i = 0; i < count && listed < CLOTH_MAX_LOCKED; ++i)
        if (cloth->vertices[i].locked) cloth->lockedVertexList[listed++] = i;
    // With the count already within the limit, the loop must list exactly the vertices counted
    // above; a difference means the two passes disagree, and the program stops.
    if (listed != locked) GTFO("Bug!");
    cloth->lockedVertexCount = listed;
}

} // namespace

void clothLockedVertexEditor(CCloth* cloth) {
    clearKeyboard();
    // The reset comes before the box is measured, so the view is centred on the cloth as reset and
    // not on where a simulation left it. The null instance means no skeleton takes part.
    cloth->reset(ORIGIN, ORIGIN, nullptr);
    const CBoundingBox3D box = clothBox(cloth);
    gSpotView.targetX = (box.minimum.x + box.maximum.x) * 0.5f;
    gSpotView.targetY = (box.minimum.y + box.maximum.y) * 0.5f;
    gSpotView.targetZ = (box.minimum.z + box.maximum.z) * 0.5f;
    bool lockMode = true, numbers = false;
    bool dragging = false;
    int startX = 0, startY = 0;
    const int32_t count = clothVertexCount(cloth);
    // The wire may include mesh vertices beyond the simulated ones, so it has a limit of its own.
    // Vertex i is projected into pool slot i, and the last three slots are left out;
    // drawPointMarker uses the last one.
    const int32_t meshCount =
        cloth->vertexCount < GLOBAL_VERTEX_COUNT - 3 ? cloth->vertexCount : GLOBAL_VERTEX_COUNT - 3;
    while (!gQuitting) {
        // 2.
        fillRect(0, 0, gScreen.width - 1, gScreen.height - 1, BACKGROUND_COLOUR);
        clearZRows(); // the wire lines are depth tested
        gSpotView.processKeys(SPOT_ALL);
        // The camera must be applied after the keys have moved it and before the points are
        // projected, or the picture would lag behind the input.
        applySpotCamera();
        const int32_t* positions = cloth->getFrameVertices(0);
        for (int32_t i = 0; i < meshCount && positions; ++i)
            projectPoint(&gVertexPool[i], positions + 3 * i);
        gRenderer->setLineColor(WIRE_COLOUR);
        for (int32_t f = 0; f < cloth->polyCount; ++f) {
            const SKeyFramedPoly& poly = cloth->polys[f];
            const int32_t corners =
                poly.cornerCount < KFM_MAX_CORNERS ? poly.cornerCount : KFM_MAX_CORNERS;
            for (int32_t k = 0; k < corners; ++k) {
                // The remainder joins the last corner to the first: with four corners, k = 3 gives
                // the edge from corner 3 to corner 0. An edge shared by two polygons is drawn
                // twice.
                const int32_t a = poly.corner[k][0], b = poly.corner[(k + 1) % corners][0];
                if (a >= 0 && a < meshCount && b >= 0 && b < meshCount)
                    gRenderer->drawLine3D(gVertexPool[a], gVertexPool[b]);
            }
        }
        gRenderer->setClipping(1);
        // 3. The rectangle.
        const bool down = (gMouseButtons & 1) != 0;
        // The start point is taken only on the first frame with the button down. On the release
        // frame down is false while dragging is still true, and the code below uses that one frame
        // to apply the rectangle.
        if (down && !dragging) {
            dragging = true;
            startX = gMouseX;
            startY = gMouseY;
        }
        // Sorting the corners lets the user drag in any direction: a start at x = 200 with the
        // mouse at 120 gives left 120 and right 200.
        const int left = startX < gMouseX ? startX : gMouseX;
        const int right = startX < gMouseX ? gMouseX : startX;
        const int top = startY < gMouseY ? startY : gMouseY;
        const int bottom = startY < gMouseY ? gMouseY : startY;
        if (dragging) {
            CColorScope colour(gEdTools->pointerColour());
            drawRect(left, top, right, bottom);
        }
        // 4. The markers; a release gives the vertices inside the mode.
        for (int32_t i = 0; i < count && i < meshCount; ++i) {
            const SVertex48& v = gVertexPool[i];
            // Screen positions carry 16 fraction bits, so the shift gives whole pixels: 7897088 is
            // 120.5 and becomes 120. The rectangle's edges count as inside.
            const bool inside = dragging && !isOffScreen(v) && (v.screenX >> 16) >= left &&
                                (v.screenX >> 16) <= right && (v.screenY >> 16) >= top &&
                                (v.screenY >> 16) <= bottom;
            // Read before the flag may change below, so on the release frame a marker still shows
            // the old state and takes its new colour on the next frame.
            const bool locked = cloth->vertices[i].locked != 0;
            int colour = locked ? LOCKED_COLOUR : FREE_COLOUR;
            if (inside) colour = locked ? LOCKED_INSIDE_COLOUR : FREE_INSIDE_COLOUR;
            CColorScope scope(colour);
            drawVertexMarker(i);
            // The mode is assigned, not toggled, so vertices already in the wanted state stay as
            // they are. Only the flag changes here; the locked list follows in applyLocking.
            if (inside && !down) cloth->vertices[i].locked = lockMode ? 1 : 0;
        }
        // 5.
        if (dragging && !down) {
            // Cleared only after the marker loop, because the inside test there depends on it.
            dragging = false;
            applyLocking(cloth);
        }
        // 6.
        if (numbers && cloth->vertexOrder)
            for (int32_t k = 0; k < count && k < meshCount; ++k) {
                // The number printed is the place in vertexOrder, not the vertex index: if
                // vertexOrder[5] is 17, a 5 appears beside vertex 17.
                const int32_t vertex = cloth->vertexOrder[k];
                if (vertex < 0 || vertex >= meshCount) continue;
                const SVertex48& v = gVertexPool[vertex];
                if (!isOffScreen(v)) printAt(v.screenX >> 16, v.screenY >> 16, "%d", int(k));
            }
        // 7.
        drawStringAt(0, 0,
                     lockMode ? "Use mouse to lock vertices." : "Use mouse to unlock vertices.");
        drawStringAt(0, LINE, "L Toggle locking/unlocking vertices.");
        drawStringAt(0, 2 * LINE, "N Toggle vertex numbers.");
        gEdTools->drawMousePointer(0);
        pagePresent();
        gGame->updateFrameTime();
        // 8.
        if (keys().wasPressed(eScanL)) lockMode = !lockMode;
        if (keys().wasPressed(eScanN)) numbers = !numbers;
        if (keys().wasPressed(eScanEscape)) break;
    }
    gSpotView.storeHome();
    // The target was moved to the middle of the cloth on entry. It goes to the origin now, not
    // back to the value it had before.
    gSpotView.targetX = gSpotView.targetY = gSpotView.targetZ = 0.0f;
    clearKeyboard();
}

// ---------------------------------------------------------------------------------------------
// Adding a cylinder
// ---------------------------------------------------------------------------------------------

int clothEditorAddBone(CCloth* cloth) {
    CDeformableModelInstance& instance = clothEditorInstance();
    const CSkeleton& skeleton = *instance.getSkeleton();
    CPickList names;
    // Names are added in bone order because the returned choice is used directly as an index into
    // boneList.
    for (int32_t i = 0; i < skeleton.boneCount; ++i) names.add(skeleton.boneList[i].name);
    const int bone = names.run("Select bone to add", 0, 0);
    if (bone < 0) return 0;
    if (cloth->collideBoneCount >= CLOTH_MAX_BONES) {
        gEdTools->error("Can't add any more cylinders.");
        return 0;
    }
    if (!hasChildBone(skeleton, bone)) {
        gEdTools->error("Can't orient bone with no children!");
        return 0;
    }
    // The bone editor's range: a radius the .cth file writes and reads again.
    float xRadius = 0.0f, yRadius = 0.0f;
    if (!gEdTools->inputFloat("Enter in X radius : ", &xRadius, 1, 0.0f, CLOTH_EDIT_MAX_SIZE, 0))
        return 0;
    if (!gEdTools->inputFloat("Enter in Y radius : ", &yRadius, 1, 0.0f, CLOTH_EDIT_MAX_SIZE, 0))
        return 0;
    SClothBone& b = cloth->bones[cloth->collideBoneCount];
    // The slot may still hold a deleted cylinder, since deletion only shifts the entries and
    // lowers the count. Clearing it keeps old angles and other fields out of the new one.
    b = SClothBone{};
    copyString(b.name, sizeof b.name, skeleton.boneList[bone].name);
    b.xRadius = xRadius;
    b.yRadius = yRadius;
    b.offset = ORIGIN;
    // Zero means that the cylinder takes its length from the bone.
    b.lengthOverride = 0.0f;
    b.skeletonBone = -1;
    // The count rises only once the entry is filled, and the reset follows so that it already
    // takes in the new cylinder.
    ++cloth->collideBoneCount;
    cloth->reset(ORIGIN, ORIGIN, &instance);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The bone editor
// ---------------------------------------------------------------------------------------------

CClothBoneEditor::CClothBoneEditor(CCloth* edited)
    : cloth(edited), instance(&clothEditorInstance()) {}

void clothBoneEditor(CCloth* cloth) {
    CClothBoneEditor editor(cloth);
    editor.run();
}

void CClothBoneEditor::run() {
    // Playback starts at the first motion's first frame, and leftover travel is cleared so that
    // the first pose() does not shift the cloth's anchor by it.
    instance->currentMotion = 0;
    instance->curFrameNumber = 0.0f;
    instance->movement = ORIGIN;
    gSet.lightsDisabled = 1;
    cloth->reset(ORIGIN, ORIGIN, instance);
    // The timer starts after the reset, so the first frame's time does not take in the set-up.
    gGame->startFrameTimer();
    clearKeyboard();
    while (!gQuitting && frame()) {}
    gSet.lightsDisabled = 0;
    clearKeyboard();
}

// One pass advances the motion, poses the model, steps the cloth and draws, in that order, since
// each stage uses the results of the one before. Keys are handled after drawing, so most toggles
// show on the next frame. Escape leaves before the page is presented.
bool CClothBoneEditor::frame() {
    // 1.
    gGame->updateFrameTime();
    frameTime = gGame->getFrameTime();
    advance();
    pose();
    draw();
    drawText();
    if (keys().wasPressed(eScanEscape)) return false;
    processKeys();
    if (boneMode == 2 && selected >= 0 && selected < cloth->collideBoneCount) editCylinder();
    // 8.
    pagePresent();
    return true;
}

// 1. The motion's frame advances (wrapping), its travel recorded in the instance.
void CClothBoneEditor::advance() {
    CMotionList* list = instance->getMotionList();
    // A pause stops only the motion; pose() still steps the cloth, which can go on settling on the
    // halted model.
    if (paused || !list || list->motionCount < 1) return;
    const SMotion& m = *instance->getCurrentMotion();
    const float length = float(m.frameCount);
    // curFrameNumber counts from the motion's own beginning, while accumulateMovement gets
    // positions offset by frameStart, so the start is added to both ends of each span.
    const float start = float(m.frameStart);
    float f = instance->curFrameNumber + frameTime * m.fps;
    // Travel across the wrap is recorded in two spans, as one span from the old frame to the new
    // would run backwards. With start 100, length 30, frame 29.5 and a step of 1, the spans are
    // 129.5 to 130 and 100 to 100.5, and the new frame is 0.5.
    if (f >= length) {
        instance->accumulateMovement(start + instance->curFrameNumber, start + length, 1.0f);
        f = std::fmod(f, length);
        instance->accumulateMovement(start, start + f, 1.0f);
    } else {
        instance->accumulateMovement(start + instance->curFrameNumber, start + f, 1.0f);
    }
    instance->curFrameNumber = f;
}

// 2. and 3. The pose, the travel taken from the instance, the cloth's step.
void CClothBoneEditor::pose() {
    CMotionList* list = instance->getMotionList();
    if (homePose || !list || list->motionCount < 1)
        instance->resetPose();
    else
        instance->setPoseFrame(instance->currentMotion, instance->curFrameNumber);
    instance->computeBoneMatrices();
    // The travel is taken and cleared at once, so it is applied only one time.
    const CVector travel = instance->movement;
    instance->movement = ORIGIN;
    // The instance's movement has just been put back to the origin, so the travel goes to the
    // anchor with its sign reversed: a travel of 2 along x takes the anchor from 0 to -2.
    cloth->anchorPosition =
        CVector(cloth->anchorPosition.x - travel.x, cloth->anchorPosition.y - travel.y,
                cloth->anchorPosition.z - travel.z);
    // In the home pose the cloth is not simulated; its mesh is written straight from the rest
    // positions.
    if (homePose) {
        const int32_t count = clothVertexCount(cloth);
        int32_t* mesh = cloth->positions;
        for (int32_t i = 0; i < count && mesh; ++i) {
            const CVector& rest = cloth->vertices[i].restPosition;
            // Mesh coordinates have 8 fraction bits, so 1.5 is stored as 384. Rounding instead of
            // truncating turns 0.999, which is 255.744 after scaling, into 256 and not 255.
            mesh[3 * i] = int32_t(std::nearbyint(rest.x * 256.0f));
            mesh[3 * i + 1] = int32_t(std::nearbyint(rest.y * 256.0f));
            mesh[3 * i + 2] = int32_t(std::nearbyint(rest.z * 256.0f));
        }
        // No cloth step runs in this branch, so the cylinders are updated from the posed bones
        // here, ready for drawBone.
        for (int32_t i = 0; i < cloth->collideBoneCount; ++i) cloth->updateBone(i, instance);
    } else {
        cloth->collide(ORIGIN, ORIGIN, frameTime, 0.0f, instance);
    }
}

// 4.
void CClothBoneEditor::draw() {
    applySpotCamera();
    fillRect(0, 0, gScreen.width - 1, gScreen.height - 1, BACKGROUND_COLOUR);
    clearZRows();
    if (showSkeleton) instance->draw(-1, -1, 1, 0);
    if (showCloth) cloth->drawJoined(nullptr);
    // The picture is saved in the middle of drawing, so it shows the skeleton and cloth if they
    // are switched on, but not the locked markers, the cylinders or the text.
    if (keys().wasPressed(eScanF4)) {
        char name[32];
        std::snprintf(name, sizeof name, "zyr%d.pcx", int(++clothScreenshotCounter()));
        saveScreenPCX(name);
    }
    if (showLocked) {
        CColorScope colour(gEdTools->pointerColour());
        for (int32_t i = 0; i < cloth->lockedVertexCount; ++i) {
            const int32_t v = cloth->lockedVertexList[i];
            if (v >= 0 && v < clothVertexCount(cloth)) drawPointMarker(cloth->vertices[v].position);
        }
    }
    if (boneMode > 0)
        for (int32_t i = 0; i < cloth->collideBoneCount; ++i) {
            // Only edit mode singles out a cylinder, with the pointer's colour and the axis cross;
            // in mode 1 they look alike.
            const bool chosen = boneMode == 2 && i == selected;
            cloth->drawBone(i, chosen ? gEdTools->pointerColour() : CYLINDER_COLOUR,
                            chosen ? 1 : 0);
        }
}

// 5. and the cylinder lines of 7.
void CClothBoneEditor::drawText() const {
    CMotionList* list = instance->getMotionList();
    printAt(0, 0, "Model motion : %s frame %f",
            list && list->motionCount > 0 ? instance->getCurrentMotion()->name : "",
            double(instance->curFrameNumber));
    char rate[32];
    // The rate is the inverse of the frame time: 0.05 seconds gives 20. A frame time of zero
    // prints 0 instead of dividing by it.
    std::snprintf(rate, sizeof rate, "%f", frameTime > 0.0f ? 1.0 / double(frameTime) : 0.0);
    drawStringRightAt(gScreen.width - 1, gScreen.height - LINE, rate);
    static const char* const KEYS[] = {
        "C. Toggle cloth render", "S. Toggle skeleton render", "P. Pause/unpause animation",
        "H. Home pose toggle",    "L. Toggle locked vertices", "Z. Restart cloth",
        "M. Select motion"};
    drawStringAt(0, 2 * LINE, "1. Toggle bone drawing/editing");
    drawStringAt(0, 3 * LINE, "2. Add bone");
    for (int i = 0; i < 7; ++i) drawStringAt(0, (5 + i) * LINE, KEYS[i]);
    if (boneMode != 2 || selected < 0 || selected >= cloth->collideBoneCount) return;
    static const char* const EDIT[] = {
        "Cylinder edit keys:",         "D. Delete cylinder",
        "X. Adjust x radius",          "Y. Adjust y radius",
        "O. Cylinder length override", "Use TAB/Shift-TAB to select cylinder",
        "Use CTRL to slew cylinder"};
    for (int i = 0; i < 7; ++i) drawStringAt(0, (13 + i) * LINE, EDIT[i]);
    printAt(0, gScreen.height - 3 * LINE, "Editing cylinder %d, on bone %s", int(selected),
            cloth->bones[selected].name);
}

// 6.
void CClothBoneEditor::processKeys() {
    CKeyboard& k = keys();
    if (k.wasPressed(eScanM)) selectMotion();
    if (k.wasPressed(eScanR)) gSpotView.storeHome();
    // Steps through 0, 1, 2 and back to 0. The test at the end of this function sees the new mode
    // in the same frame.
    if (k.wasPressed(eScan1)) boneMode = (boneMode + 1) % 3;
    // The new cylinder is the last in the list, so it becomes the selected one. The mode is not
    // changed, so key 1 may still be needed to edit it.
    if (k.wasPressed(eScan2) && clothEditorAddBone(cloth)) selected = cloth->collideBoneCount - 1;
    if (k.wasPressed(eScanH)) homePose = !homePose;
    if (k.wasPressed(eScanC)) showCloth = !showCloth;
    if (k.wasPressed(eScanS)) showSkeleton = !showSkeleton;
    if (k.wasPressed(eScanP)) paused = !paused;
    if (k.wasPressed(eScanL)) showLocked = !showLocked;
    if (k.wasPressed(eScanZ)) cloth->reset(ORIGIN, ORIGIN, instance);
    // This is the exact opposite of the test in frame() that calls editCylinder, which moves the
    // view itself when Ctrl is up. The view therefore gets its keys once per frame, not twice.
    if (boneMode != 2 || selected < 0 || selected >= cloth->collideBoneCount)
        gSpotView.processKeys(SPOT_ALL);
}

void CClothBoneEditor::selectMotion() {
    const int32_t choice = chooseMotion(*instance);
    // The list gives an index but the instance takes a name, so the choice is looked up first. A
    // negative choice keeps the current motion.
    if (choice >= 0)
        instance->setMotionByName(instance->getMotionList()->motions[choice].name, 0.0f);
}

// 7. The selected cylinder's keys; it is re-oriented on the rest pose every frame.
void CClothBoneEditor::editCylinder() {
    CKeyboard& k = keys();
    SClothBone& b = cloth->bones[selected];
    if (k.isDown(eScanLeftCtrl)) {
        // A temporary viewer borrows the free-flight keys: it is loaded with the cylinder's offset
        // and angles, updated once and copied back. Offsets are scaled, so 0.5 goes in as 5 and a
        // move to 6 comes back as 0.6; angles are not.
        CFreeViewer slew;
        slew.x = b.offset.x * SLEW_SCALE;
        slew.y = b.offset.y * SLEW_SCALE;
        slew.z = b.offset.z * SLEW_SCALE;
        slew.pitch = b.angles[0];
        slew.roll = b.angles[1];
        slew.heading = b.angles[2];
        slew.update();
        b.offset = CVector(slew.x / SLEW_SCALE, slew.y / SLEW_SCALE, slew.z / SLEW_SCALE);
        b.angles[0] = slew.pitch;
        b.angles[1] = slew.roll;
        b.angles[2] = slew.heading;
    } else {
        gSpotView.processKeys(SPOT_ALL);
    }
    if (k.wasPressed(eScanD) && gEdTools->askYesNo("Delete this bone?")) {
        // Later cylinders move down one place and keep their order: deleting 1 of 4 moves 2 to 1
        // and 3 to 2. The selection then rests on the one that followed, or on 0 if the last was
        // deleted.
        for (int32_t i = selected; i + 1 < cloth->collideBoneCount; ++i)
            cloth->bones[i] = cloth->bones[i + 1];
        --cloth->collideBoneCount;
        if (selected >= cloth->collideBoneCount) selected = 0;
    }
    // True only when the last remaining cylinder has been deleted. It keeps the code below from
    // using an empty list and from taking a remainder by zero.
    if (selected >= cloth->collideBoneCount) return;
    SClothBone& edited = cloth->bones[selected];
    if (k.wasPressed(eScanX))
        gEdTools->inputFloat("Enter X radius", &edited.xRadius, 1, 0.0f, CLOTH_EDIT_MAX_SIZE, 1);
    if (k.wasPressed(eScanY))
        gEdTools->inputFloat("Enter Y radius", &edited.yRadius, 1, 0.0f, CLOTH_EDIT_MAX_SIZE, 1);
    if (k.wasPressed(eScanO))
        gEdTools->inputFloat("Enter cylinder length, 0 to use length of bone",
                             &edited.lengthOverride, 1, 0.0f, CLOTH_EDIT_MAX_SIZE, 1);
    // The cylinder is oriented against the rest pose, so the current animation frame has no effect
    // on it. This frame's model is already drawn, and pose() sets the pose again on the next one.
    instance->resetPose();
    instance->computeBoneMatrices();
    cloth->orientBone(selected, instance);
    if (k.wasPressed(eScanTab)) {
        const int32_t n = cloth->collideBoneCount;
        // Adding n before subtracting keeps the value from going negative: with three cylinders,
        // stepping back from 0 gives 2. The change comes last, so the prompts and orientBone above
        // all worked on the same cylinder.
        selected = k.isDown(eScanLeftShift) ? (selected + n - 1) % n : (selected + 1) % n;
    }
}
