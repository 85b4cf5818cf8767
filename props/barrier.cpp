// barrier.cpp - the barrier: the actors it blocks, its path grid obstacle, the editor view,
// sizing, help, property sheet and stored properties.
#include "props/barrier.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "props/slewkeys.h"
#include "raster/rastersettings.h"
#include "sets/collision.h"
#include "sets/set.h"

namespace {

constexpr int32_t ORDINARY_QUERY = 0;
constexpr float SIZE_RATE = 5.0f;
constexpr float SHIFT_RATE = 5.0f;
constexpr float ALT_RATE = 0.2f;
constexpr float BOX_MARGIN = 0.1f;
constexpr int TINT_RED = 64;
constexpr int32_t SELECTED_ALPHA = 128;
constexpr int32_t ALPHA = 64;

float atLeast(float value) { return value < BARRIER_MIN_SIZE ? BARRIER_MIN_SIZE : value; }

} // namespace

CMorvexActor* createCBarrier() { return new (__FILE__, __LINE__) CBarrier(); }

CBarrier::CBarrier() = default;
CBarrier::~CBarrier() = default;

SActorType* CBarrier::getActorType() { return &gTypeCBarrier; }

void CBarrier::setup() {
    CMorvexActor::setup();
    // Written after the base set-up so that these values stand whatever the base stores.
    drawNormal = 0;
    drawLate = gSit->editing ? 1 : 0;
}

int CBarrier::renderTransparent() {
    CHECK_ACTOR(this);
    if (!gSit->editing || gRaster.shadowModeFlag) return 0;
    const int32_t alpha = gSit->selectedActor == this ? SELECTED_ALPHA : ALPHA;
    // The alpha is passed scaled by 256: 128 becomes 32768 for the selected barrier, 64 becomes
    // 16384 for the others.
    drawTintedBox(TINT_RED, 0, 0, alpha * 256);
    return 1;
}

CBoundingBox3D& CBarrier::getBoundingBox(CBoundingBox3D& box) {
    // The actor's position is the middle of the floor. The default size 5, 5, 5 gives x and z from
    // -2.5 to 2.5 and y from -0.1 to 5.1; only the height gets the margin.
    box.minimum = CVector(-0.5f * size.x, -BOX_MARGIN, -0.5f * size.z);
    box.maximum = CVector(0.5f * size.x, size.y + BOX_MARGIN, 0.5f * size.z);
    return box;
}

int CBarrier::getCollisionType(SCollisionInfo& shape) {
    if (shape.rayType != ORDINARY_QUERY) return 0;
    // The empty list is tested before gCurrentActor, so such a barrier blocks even when no actor
    // is being processed. With a list, a null gCurrentActor cannot match and must be caught before
    // its type is asked for.
    if (effectClassNameList[0] == 0) return 1;
    if (gCurrentActor == nullptr) return 0;
    return matchesClassExpression(gCurrentActor->getActorType(), effectClassNameList) ? 1 : 0;
}

void CBarrier::addObstacles() {
    // The class list plays no part here: a barrier that blocks only some classes still enters the
    // grid as an obstacle.
    if (addToPathGrid) gSet.addObstacle(this);
}

void CBarrier::slew() {
    if (!gKeyboard->isDown(SLEW_KEY_CTRL)) {
        CMorvexActor::slew();
        return;
    }
    // For a frame of 0.02 s the step is 0.1, with Shift 0.5, with Alt 0.02. Both together give 0.1
    // again, since 5.0 x 0.2 is 1.
    float step = gFrameSeconds * SIZE_RATE;
    if (gKeyboard->isDown(SLEW_KEY_SHIFT)) step *= SHIFT_RATE;
    if (gKeyboard->isDown(SLEW_KEY_ALT)) step *= ALT_RATE;
    if (gKeyboard->isDown(SLEW_KEY_LEFT)) size.x -= step;
    if (gKeyboard->isDown(SLEW_KEY_RIGHT)) size.x += step;
    if (gKeyboard->isDown(SLEW_KEY_A)) size.y -= step;
    if (gKeyboard->isDown(SLEW_KEY_Q)) size.y += step;
    if (gKeyboard->isDown(SLEW_KEY_DOWN)) size.z -= step;
    if (gKeyboard->isDown(SLEW_KEY_UP)) size.z += step;
    // The minimum is applied once after all keys, on each slew with Ctrl held, even if no size key
    // is down.
    size = CVector(atLeast(size.x), atLeast(size.y), atLeast(size.z));
}

void CBarrier::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addVector("size", &size, nullptr);
    // One less than the array's size leaves room for the closing zero.
    list->addString("effectClassNameList", effectClassNameList, BARRIER_CLASS_LIST_SIZE - 1,
                    nullptr);
    list->addBool("addToPathGrid", &addToPathGrid);
}

int CBarrier::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    row = drawHelpText(row, "");
    row = drawHelpText(row, "With CTRL held down, use slew keys to size box.");
    row = drawHelpText(row, "");
    row = drawHelpText(
        row, "effectClassNameList is used to select which actors are blocked by the barrier.");
    row = drawHelpText(
        row, "If this is empty, then all actors are blocked.  If non-empty, then only those");
    return drawHelpText(row, "actors of the type(s) listed are blocked.");
}

void CBarrier::archive() {
    CMorvexActor::archive();
    ioVector(&size, "size");
    // A version 1 barrier keeps its constructor values: an empty list, which blocks every actor,
    // and a place in the path grid.
    if (gVersionCBarrier >= 2) {
        ioString(effectClassNameList, "effectClassNameList");
        ioInt(&addToPathGrid, "addToPathGrid");
    }
}
