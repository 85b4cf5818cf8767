// morpheditor.cpp - the morph editor's frame loop (skinning, hover and partner search, the two
// windows, control points under the mouse, keys), its blend preview and the vertex marker.
#include "editors/skeletal/morpheditor.h"

#include <cstdio>

#include "editors/skeletal/modelviewer.h"
#include "editors/skeletal/skeletonmenu.h"
#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "skeletal/morph.h"
#include "ui/edlayout.h"
#include "ui/edkeys.h"
#include "ui/edtools.h"

namespace {

constexpr int BACKGROUND_COLOUR = 4;
constexpr int CONTROL_COLOUR = 255;
// At 2.0, holding a key carries the factor across its whole 0 to 1 range in half a second.
constexpr float PREVIEW_SPEED = 2.0f; // blend factor per second of frame time
constexpr float FAR_DISTANCE = 1e30f;
// Skinned points are integers with 8 fraction bits, so a stored 384 is 1.5 world units.
constexpr float INV_FIXED = 1.0f / 256.0f;
// The pool slot a single marked point is projected into.
constexpr int32_t MARKER_SLOT = GLOBAL_VERTEX_COUNT - 1;

CKeyboard& keys() { return *gKeyboard; }

} // namespace

void applySpotCamera() {
    gSpotView.setCamera();
    gRenderer->translate(CVector(0.0f, 0.0f, 0.0f));
}

// Reads the projection already in the pool, so the vertex must have been projected in the current
// window first. An index outside the pool, such as -1, draws nothing. The screen coordinates carry
// 16 fraction bits, which the shifts drop to get whole pixels.
void drawMarker(int32_t vertex, int32_t arm) {
    if (vertex < 0 || vertex >= GLOBAL_VERTEX_COUNT) return;
    const SVertex48& v = gVertexPool[vertex];
    if (isOffScreen(v)) return;
    edtools::plotDiagonalCross(v.screenX >> 16, v.screenY >> 16, arm, gScreen.currentColor, false);
}

// Overwrites the last pool slot on each call. vertexCountOf keeps model vertices out of that slot,
// so a marker does not disturb the projections findHover writes there.
void markPosition(const CVector& position, int32_t arm) {
    int32_t point[3];
    position.toFixedPoint(point);
    projectPoint(&gVertexPool[MARKER_SLOT], point);
    drawMarker(MARKER_SLOT, arm);
}

CMorphEditor::CMorphEditor(CMorph* edited) : morph(edited) {}

void morphEditor(CMorph* morph) {
    CMorphEditor editor(morph);
    editor.run();
}

// Both names are chosen and both files tested before either instance takes a model, so a cancel or
// an unreadable file returns with the instances untouched.
void CMorphEditor::run() {
    char names[2][MAX_PATH_SIZE] = {};
    if (!gEdTools->chooseFile("Select 1st model file", "models", "*.dfm", names[0], 0)) return;
    if (!gEdTools->chooseFile("Select 2nd model file", "models", "*.dfm", names[1], 0)) return;
    for (const char* name : names)
        if (!deformableModelIsReadable(name)) return;
    gEdTools->showStatus("Loading...");
    for (int s = 0; s < 2; ++s) instances[s].setModelName(names[s]);
    runLoaded();
}

// Entry and exit around the frame loop. The two instances must already have their models. State
// that a previous run may have left, such as control points, a drag or the button, is reset before
// the first frame.
void CMorphEditor::runLoaded() {
    for (CDeformableModelInstance& instance : instances) instance.preCache();
    savedLightsDisabled = gSet.lightsDisabled;
    gSet.lightsDisabled = 1;
    gSpotView.storeHome();
    gGame->startFrameTimer();
    // A click left over from the file choosers would otherwise count as a new press and could
    // create a control point in the first frame.
    clearMouseButtons();
    buttonWasDown = false;
    controlCount = 0;
    dragControl = dragSide = -1;
    // Quitting is tested before the frame, so no further frame runs once it is set.
    while (!gQuitting && frame()) {}
    gSet.lightsDisabled = savedLightsDisabled;
    clearKeyboard();
    controlCount = 0;
    for (CDeformableModelInstance& instance : instances) instance.freePointList();
}

// Capped one below the pool size because vertex i is projected into slot i and the last slot
// belongs to markPosition. Vertices past the cap can be neither hovered nor chosen as partners.
int32_t CMorphEditor::vertexCountOf(int32_t side) const {
    const int32_t count = instances[side].getModelPtr()->vertexCount[0];
    return count < GLOBAL_VERTEX_COUNT - 1 ? count : GLOBAL_VERTEX_COUNT - 1;
}

// Reads the instance's skinned point list, so deformVerticies must have run; the control points
// index LOD 0.
CVector CMorphEditor::vertexPosition(int32_t side, int32_t vertex) const {
    const int32_t* p = instances[side].pointList[vertex];
    return CVector(float(p[0]) * INV_FIXED, float(p[1]) * INV_FIXED, float(p[2]) * INV_FIXED);
}

// A linear search over at most MAX_CONTROL_POINTS entries; the lowest index wins if two control
// points share the vertex on this side.
int32_t CMorphEditor::controlAt(int32_t side, int32_t vertex) const {
    for (int32_t i = 0; i < controlCount; ++i)
        if (controls[i].vertex[side] == vertex) return i;
    return -1;
}

// The caller must pop the window again. The camera is set after the push so that projection
// follows the new window.
void CMorphEditor::pushSideWindow(int32_t side) const {
    const int32_t width = gScreen.width / 2, quarter = gScreen.height / 4;
    const int32_t height = gScreen.height - 2 * quarter;
    gRenderer->pushWindow(side * width, quarter, width - 1, height - 1);
    applySpotCamera();
}

// The order matters: skinning supplies the points that hovering projects, hovering gives the
// vertex whose partner is sought, and both windows and the mouse handling use those results.
// Escape returns before processKeys, so T, M and O pressed in the same frame are dropped.
bool CMorphEditor::frame() {
    skinModels();
    // 2.
    fillRect(0, 0, gScreen.width - 1, gScreen.height - 1, BACKGROUND_COLOUR);
    clearZRows();
    findHover();
    findPartner();
    hoveredControl = hoveredSide >= 0 ? controlAt(hoveredSide, hoveredVertex) : -1;
    drawWindow(0);
    drawWindow(1);
    handleMouse();
    // 7.
    pagePresent();
    gGame->updateFrameTime();
    gSpotView.processKeys(SPOT_ALL);
    // 8.
    if (keys().wasPressed(eScanEscape)) return false;
    processKeys();
    return true;
}

// 1. Rest pose, bone matrices and skinned LOD 0 for both models; their boxes; the control
// points' positions.
void CMorphEditor::skinModels() {
    for (int32_t s = 0; s < 2; ++s) {
        CDeformableModelInstance& instance = instances[s];
        // Skinning reads the bone matrices and these come from the pose, so the three calls must
        // stay in this order.
        instance.resetPose();
        instance.computeBoneMatrices();
        instance.deformVerticies(0);
        const int32_t count = vertexCountOf(s);
        // A model without vertices gets a zero box instead of one built from no points.
        if (count > 0)
            boxes[s].setFromPoints(count, instance.pointList);
        else
            boxes[s].minimum = boxes[s].maximum = CVector(0.0f, 0.0f, 0.0f);
        for (int32_t i = 0; i < controlCount; ++i)
            controls[i].position[s] = vertexPosition(s, controls[i].vertex[s]);
    }
}

// 3. The last vertex within the hover distance of the mouse wins, side 1 over side 0.
void CMorphEditor::findHover() {
    // Cleared each frame, so a vertex the mouse has left does not stay hovered.
    hoveredSide = hoveredVertex = -1;
    for (int32_t s = 0; s < 2; ++s) {
        pushSideWindow(s);
        const int32_t count = vertexCountOf(s);
        for (int32_t i = 0; i < count; ++i) {
            // Both sides project into the same slots from 0 up, side 1 over side 0. The test
            // against the mouse therefore happens right here, while the slot still holds this
            // side's vertex.
            SVertex48& v = gVertexPool[i];
            projectPoint(&v, instances[s].pointList[i]);
            if (isOffScreen(v)) continue;
            // With a hover distance of 5 the mouse catches vertices in an 11 by 11 pixel square
            // around it.
            const int32_t dx = (v.screenX >> 16) - gMouseX, dy = (v.screenY >> 16) - gMouseY;
            if (dx >= -MORPH_HOVER_PIXELS && dx <= MORPH_HOVER_PIXELS &&
                dy >= -MORPH_HOVER_PIXELS && dy <= MORPH_HOVER_PIXELS) {
                hoveredSide = s;
                hoveredVertex = i;
            }
        }
        gRenderer->popWindow();
    }
}

// 4. The other end of a control point, else the other model's vertex nearest to the hovered
// one carried from its model's box onto the other's.
void CMorphEditor::findPartner() {
    partnerVertex = -1;
    if (hoveredSide < 0) return;
    hoveredPosition = vertexPosition(hoveredSide, hoveredVertex);
    findPartnerVertex();
    if (partnerVertex >= 0) partnerPosition = vertexPosition(1 - hoveredSide, partnerVertex);
}

// Leaves partnerVertex at the -1 set by findPartner when the other model has no vertices.
void CMorphEditor::findPartnerVertex() {
    const int32_t other = 1 - hoveredSide;
    const int32_t control = controlAt(hoveredSide, hoveredVertex);
    if (control >= 0) {
        partnerVertex = controls[control].vertex[other];
        return;
    }
    // The two models may differ in size and place, so the hovered position is first carried into
    // the other model's box; comparing raw coordinates would favour the wrong end of a larger or
    // shifted model.
    const CVector q = mapBetweenBoxes(hoveredPosition, boxes[hoveredSide], boxes[other]);
    float best = FAR_DISTANCE;
    const int32_t count = vertexCountOf(other);
    for (int32_t i = 0; i < count; ++i) {
        const CVector p = vertexPosition(other, i);
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        const float d = dx * dx + dy * dy + dz * dz;
        // Squared distances are enough for finding the nearest. The strict comparison keeps the
        // lowest index among equally near vertices.
        if (d < best) {
            best = d;
            partnerVertex = i;
        }
    }
}

// 5. The model, the control points' ends and the hovered vertex or its partner.
void CMorphEditor::drawWindow(int32_t side) {
    pushSideWindow(side);
    CDeformableModelInstance& instance = instances[side];
    if (outlines) {
        instance.rotateVertices(0);
        gRenderer->setLineColor(CONTROL_COLOUR);
        instance.outlinePolygons();
    } else {
        instance.draw(-1, -1, 1, 0);
    }
    {
        // The braces bound the colour scope, so the marker colour does not carry over to the
        // hovered vertex drawn next.
        CColorScope colour(CONTROL_COLOUR);
        for (int32_t i = 0; i < controlCount; ++i)
            markPosition(controls[i].position[side], MORPH_MARKER_ARM);
    }
    if (hoveredSide >= 0) {
        CColorScope colour(gEdTools->pointerColour());
        if (side == hoveredSide)
            markPosition(hoveredPosition, MORPH_MARKER_ARM);
        else if (partnerVertex >= 0)
            markPosition(partnerPosition, MORPH_MARKER_ARM);
    }
    gRenderer->popWindow();
}

// 6. A new press picks up a control point's end or makes a new control point; a held button
// drags the end over free vertices of its side; a release ends the drag.
void CMorphEditor::handleMouse() {
    // Drawing may have skinned another detail level: the control points need LOD 0.
    for (CDeformableModelInstance& instance : instances)
        if (instance.pointsLOD != 0) instance.deformVerticies(0);
    // Bit 0 is the button used for dragging; comparing it with the last frame's state tells a new
    // press from a held button.
    const bool down = (gMouseButtons & 1) != 0;
    if (down && !buttonWasDown) {
        if (hoveredControl >= 0) {
            dragControl = hoveredControl;
            dragSide = hoveredSide;
        } else if (hoveredSide >= 0) {
            if (controlCount >= MAX_CONTROL_POINTS) {
                gEdTools->message(
                    "Can't add any more control points.  MAX_CONTROL_POINTS reached.");
            } else {
                SMorphControlPoint& c = controls[controlCount];
                c.vertex[hoveredSide] = hoveredVertex;
                // With no partner found, the other end falls back to vertex 0.
                c.vertex[1 - hoveredSide] = partnerVertex >= 0 ? partnerVertex : 0;
                for (int32_t s = 0; s < 2; ++s) c.position[s] = vertexPosition(s, c.vertex[s]);
                // The new control point is dragged at once by the end under the mouse, so one
                // press can both create and place it.
                dragControl = controlCount++;
                dragSide = hoveredSide;
            }
        }
    } else if (down && dragControl >= 0 && hoveredSide == dragSide) {
        // A vertex that is already another control point's end is refused, so dragging cannot put
        // two ends on one vertex. The dragged point's own vertex is accepted and changes nothing.
        const int32_t owner = controlAt(dragSide, hoveredVertex);
        if (owner < 0 || owner == dragControl) {
            controls[dragControl].vertex[dragSide] = hoveredVertex;
            controls[dragControl].position[dragSide] = vertexPosition(dragSide, hoveredVertex);
        }
    }
    if (!down) dragControl = dragSide = -1;
    // The message box may have taken the release: read the button again.
    buttonWasDown = (gMouseButtons & 1) != 0;
    // While a vertex is hovered, its marker stands in for the mouse pointer.
    if (hoveredSide < 0) gEdTools->drawMousePointer(0);
}

void CMorphEditor::processKeys() {
    if (keys().wasPressed(eScanT)) tryMorph();
    if (keys().wasPressed(eScanM)) selectMotion();
    if (keys().wasPressed(eScanO)) outlines = !outlines;
}

// Both models go back to their rest pose before they are handed to the morph as parts 0 and 1. The
// parts must be set before getReady, and the preview needs the result; clear then empties the
// morph for the next try.
void CMorphEditor::tryMorph() {
    for (CDeformableModelInstance& instance : instances) {
        instance.resetPose();
        instance.computeBoneMatrices();
    }
    morph->setupPart(0, &instances[0]);
    morph->setupPart(1, &instances[1]);
    morph->getReady();
    morphEditorPreview(morph);
    morph->clear();
}

// Acts on the hovered model, or on model 0 when nothing is hovered. A cancelled choice, -1, keeps
// the current motion.
void CMorphEditor::selectMotion() {
    CDeformableModelInstance& instance = instances[hoveredSide >= 0 ? hoveredSide : 0];
    const int32_t choice = chooseMotion(instance);
    if (choice >= 0) instance.setMotionByName(instance.getMotionList()->motions[choice].name, 0.0f);
}

float morphEditorPreview(CMorph* morph) {
    float factor = 0.0f;
    // Drops the T that opened the preview and anything else still pending.
    clearKeyboard();
    while (!gQuitting) {
        fillRect(0, 0, gScreen.width - 1, gScreen.height - 1, BACKGROUND_COLOUR);
        clearZRows();
        applySpotCamera();
        morph->blend(factor);
        pagePresent();
        gGame->updateFrameTime();
        gSpotView.processKeys(SPOT_ALL);
        // A frame of 0.05 seconds gives a step of 0.1, or about 0.033 with Alt. Holding both keys
        // cancels out.
        float step = gGame->getFrameTime() * PREVIEW_SPEED;
        if (keys().isDown(eScanLeftAlt)) step /= 3.0f;
        if (keys().isDown(eScanComma)) factor -= step;
        if (keys().isDown(eScanPeriod)) factor += step;
        // Clamped after both keys have acted, so the next blend and the returned factor stay
        // within 0 to 1.
        if (factor < 0.0f) factor = 0.0f;
        if (factor > 1.0f) factor = 1.0f;
        if (keys().wasPressed(eScanEscape)) break;
    }
    // Without this the Escape that ended the preview could also end the editor in its next key
    // check.
    clearKeyboard();
    return factor;
}
