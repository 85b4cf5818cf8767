// backgroundactor.cpp - the background actor: dormant unless solid, drawn into the static
// background, its property sheet and stored properties.
#include "props/backgroundactor.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "scene/models/keyframedmodel.h"
#include "sets/collision.h"

namespace {
constexpr char DEFAULT_MODEL[] = "candle.kfm";
} // namespace

CMorvexActor* createCBackgroundActor() { return new (__FILE__, __LINE__) CBackgroundActor(); }

CBackgroundActor::CBackgroundActor() { model.setModelName(DEFAULT_MODEL); }

CBackgroundActor::~CBackgroundActor() = default;

SActorType* CBackgroundActor::getActorType() { return &gTypeCBackgroundActor; }

// collideWithMe is sampled here: 0 sets both noProcess and collisionExempt to 1. Nothing else in
// this class updates the two flags, so a later change of collideWithMe reaches them only through
// another setup().
void CBackgroundActor::setup() {
    model.preCache();
    CMorvexActor::setup();
    const int dormant = collideWithMe ? 0 : 1;
    noProcess = dormant;
    collisionExempt = dormant;
}

void CBackgroundActor::process() {}

// Shared by render() and renderBackground(). The visibility is kept in a local instead of
// returning early, because restoreRenderTransform() must follow setRenderTransform() on both
// outcomes.
int CBackgroundActor::drawModel() {
    if (!model.model) return 0;
    setRenderTransform();
    CBoundingBox3D box;
    getBoundingBox(box);
    const int visible = box.isVisible() ? 1 : 0;
    if (visible) model.draw(0.0f, -1);
    restoreRenderTransform();
    return visible;
}

int CBackgroundActor::render() {
    CHECK_ACTOR(this);
    if (!gSit->editing) return 0;
    return drawModel();
}

void CBackgroundActor::renderBackground(int rebuilding) {
    CHECK_ACTOR(this);
    // The editing test mirrors the one in render(), so a given mode draws the model by one path
    // and not by both.
    if (!rebuilding || gSit->editing) return;
    drawModel();
}

CBoundingBox3D& CBackgroundActor::getBoundingBox(CBoundingBox3D& box) {
    if (model.model) {
        box = model.model->bounds;
    } else {
        box.minimum = CVector(0.0f, 0.0f, 0.0f);
        box.maximum = CVector(0.0f, 0.0f, 0.0f);
    }
    return box;
}

int CBackgroundActor::getCollisionType(SCollisionInfo& shape) {
    if (!collideWithMe) return 0;
    // Without collision triangles shape stays as the caller filled it, and the result is still 1.
    if (model.model && model.model->collisionTriangles) shape.keyFramedModelInstancePtr = &model;
    return 1;
}

int CBackgroundActor::getGroundType() { return groundType; }

void CBackgroundActor::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addBool("Collision enabled", &collideWithMe);
    // The row depends on the flag's value when the list is built.
    if (collideWithMe) list->addGroundType("ground type", &groundType);
}

void CBackgroundActor::addFilesToExtractList(std::FILE* list) {
    CMorvexActor::addFilesToExtractList(list);
    model.writeRefs(list);
}

void CBackgroundActor::archive() {
    CMorvexActor::archive();
    ioModelInstanceName(&model, "modelName");
    ioInt(&collideWithMe, "collideWithMe");
    // Version 1 data has no groundType key; the field then keeps its value, 0 on a new actor.
    if (gVersionCBackgroundActor >= 2) ioInt(&groundType, "groundType");
}
