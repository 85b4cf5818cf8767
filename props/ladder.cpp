// ladder.cpp - the ladder: riding its master, its box and collision, the editor's rungs,
// sizing, help, property sheet and stored properties.
#include "props/ladder.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "props/slewkeys.h"
#include "raster/pipeline3d.h"
#include "raster/rastersettings.h"
#include "raster/screen.h"
#include "scene/floatmath.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"

namespace {

// Places a ladder, optionally carried by a master actor, and gives it a box either from its model
// or from ladderSize. Reading a ladder stores its pose relative to the master, and process
// rebuilds the world pose from that offset in each step. Whether the model has polygons decides
// drawing, box and collision alike. In the editor, rungs show the size and slew changes it while
// CTRL is held.
constexpr char DEFAULT_MODEL[] = "null.kfm";
constexpr int32_t RUNG_COLOUR = 251;
constexpr float RUNG_SPACING = 1.0f;
constexpr float TOP_SLACK = 0.001f;
constexpr float WIDTH_RATE = 4.0f;
constexpr float BOX_MARGIN = 0.1f;
constexpr int MAX_RUNGS = 2000; // rungs drawn at most (a height from a file may be any)

CXform placeOf(const CVector& position, const CVector& angles) {
    CXform x;
    x.set(position, angles);
    return x;
}

// Both points are in the ladder's local axes, so setRenderTransform must be in force. Each call
// overwrites vertex slots 0 and 1.
void line(const CVector& a, const CVector& b) {
    int32_t from[3], to[3];
    fixedPointOf(a, from);
    fixedPointOf(b, to);
    transformByMatrix(0, from);
    transformByMatrix(1, to);
    draw3DLineIdx(0, 1);
}

} // namespace

CMorvexActor* createCLadder() { return new (__FILE__, __LINE__) CLadder(); }

CLadder::CLadder() { model.setModelName(DEFAULT_MODEL); }

CLadder::~CLadder() = default;

SActorType* CLadder::getActorType() { return &gTypeCLadder; }

// A missing model counts as having no polygons, so callers may read model.model after a true
// answer.
bool CLadder::hasPolygons() const { return model.model && model.model->polyCount > 0; }

void CLadder::setup() {
    CMorvexActor::setup();
    model.preCache();
}

// Multiplies the ladder's placement by the inverse of the master's; process multiplies by the
// master's placement in the same order, which undoes it. With no rotation, a ladder at x = 5 on a
// master at x = 2 stores 3, and when the master reaches 10 the ladder goes to 13.
void CLadder::updateOffset() {
    if (!masterActor) return;
    const CXform offset =
        CXform::multiply(placeOf(position(), orient),
                         placeOf(masterActor->position(), masterActor->orient).inverse());
    offsetPosition = offset.getTranslation();
    offset.getAngles(offsetAngles);
}

void CLadder::process() {
    if (!masterActor) return;
    const CXform world = CXform::multiply(placeOf(offsetPosition, offsetAngles),
                                          placeOf(masterActor->position(), masterActor->orient));
    const CVector at = world.getTranslation();
    location.x = at.x;
    location.y = at.y;
    location.z = at.z;
    world.getAngles(orient);
    // Needed after writing orient, so that drawing and local tests use the new angles.
    updateOrientation();
}

int CLadder::render() {
    CHECK_ACTOR(this);
    setRenderTransform();
    CBoundingBox3D box;
    getBoundingBox(box);
    const int visible = box.isVisible() ? 1 : 0;
    if (visible && hasPolygons()) model.draw(0.0f, -1);
    if (visible && gSit->editing && !gRaster.shadowModeFlag) {
        const CColorScope rungs(RUNG_COLOUR);
        const float half = ladderSize.x * 0.5f;
        int rung = 0;
        // The comparison is strict, so the slack is what lets the top rung through: a height of 3
        // draws rungs at 0, 1, 2 and 3. The rung count bounds the loop for a huge stored height.
        for (float y = 0.0f; y < ladderSize.y + TOP_SLACK && rung < MAX_RUNGS;
             y += RUNG_SPACING, ++rung) {
            line(CVector(-half, y, 0.0f), CVector(half, y, 0.0f));
            if (rung == 0) continue;
            const float below = y - RUNG_SPACING;
            // The two slanted lines meet at the middle of the upper rung, forming an arrow that
            // points up the ladder.
            line(CVector(-half, below, 0.0f), CVector(0.0f, y, 0.0f));
            line(CVector(half, below, 0.0f), CVector(0.0f, y, 0.0f));
        }
    }
    restoreRenderTransform();
    return visible;
}

CBoundingBox3D& CLadder::getBoundingBox(CBoundingBox3D& box) {
    if (hasPolygons()) {
        box = model.model->bounds;
        return box;
    }
    // Without polygons the box is centred in x and stands on the origin: width 2 and height 8 give
    // x from -1 to 1 and y from -0.1 to 8.1.
    box.minimum = CVector(-0.5f * ladderSize.x, -BOX_MARGIN, -0.5f * ladderSize.z);
    box.maximum = CVector(0.5f * ladderSize.x, ladderSize.y + BOX_MARGIN, 0.5f * ladderSize.z);
    return box;
}

int CLadder::getCollisionType(SCollisionInfo&) { return hasPolygons() ? 1 : 0; }

int CLadder::getGroundType() { return groundType; }

void CLadder::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    // Drops the pointer before it dangles; process then returns at once and the ladder stays where
    // it last was.
    if (masterActor == actor) masterActor = nullptr;
}

void CLadder::slew() {
    if (gKeyboard->isDown(SLEW_KEY_CTRL)) {
        // Width changes smoothly while a key is held, 0.2 units in a frame of 0.05 s, whereas
        // height changes by one unit per key press.
        const float step = gFrameSeconds * WIDTH_RATE;
        if (gKeyboard->isDown(SLEW_KEY_LEFT)) ladderSize.x -= step;
        if (gKeyboard->isDown(SLEW_KEY_RIGHT)) ladderSize.x += step;
        if (ladderSize.x < LADDER_MIN_WIDTH) ladderSize.x = LADDER_MIN_WIDTH;
        if (gKeyboard->wasPressed(SLEW_KEY_A)) ladderSize.y -= 1.0f;
        if (gKeyboard->wasPressed(SLEW_KEY_Q)) ladderSize.y += 1.0f;
        if (ladderSize.y < LADDER_MIN_HEIGHT) ladderSize.y = LADDER_MIN_HEIGHT;
    } else {
        CMorvexActor::slew();
    }
    // Whole heights match the rung spacing: 7.4 becomes 7. This and the zero depth also apply
    // after an ordinary slew without CTRL.
    ladderSize.y = std::floor(ladderSize.y + 0.5f);
    ladderSize.z = 0.0f;
}

void CLadder::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model", &model, 0);
    list->addActor("Master actor", &masterActor, 1, "", nullptr);
    list->addGroundType("ground type", &groundType);
}

int CLadder::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    row = drawHelpText(row, "");
    row = drawHelpText(row, "With CTRL held down, use slew keys to size ladder.");
    return drawHelpText(row, "  A/Q removes or adds one unit of height");
}

void CLadder::addFilesToExtractList(std::FILE* list) {
    CMorvexActor::addFilesToExtractList(list);
    model.writeRefs(list);
}

void CLadder::archive() {
    CMorvexActor::archive();
    ioModelInstanceName(&model, "model");
    ioVector(&ladderSize, "ladderSize");
    ioActorPointer(&masterActor, "masterActor");
    if (gActorIo.mode == ACTOR_IO_READ) {
        // A pointer in the marker range does not refer to an actor. It is checked ahead of
        // updateOffset, which reads the master's position through it.
        const uintptr_t value = reinterpret_cast<uintptr_t>(masterActor);
        if (value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST)
            propertyIoError("Actor pointer", "masterActor");
        updateOffset();
    }
    if (gVersionCLadder >= 2) ioInt(&groundType, "groundType");
}
