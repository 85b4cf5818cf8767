// flamecan.cpp - the fuel can: catching fire, the countdown and explosion, its drawing with its
// flame, property sheet and stored properties.
#include "weapons/flamecan.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "sets/collision.h"
#include "weapons/firesystem.h"

// Drives a fuel can from its trigger to its explosion, with an embedded CFlame as the visible
// fire. setup() places and sizes that flame from the model's box, ignite() lights it, and
// process() steps it while the countdown runs. render() must come before renderTransparent() in a
// frame, because it sets the drawn flag that decides whether the flame is drawn.
CMorvexActor* createCFlameCan() { return new (__FILE__, __LINE__) CFlameCan(); }

CFlameCan::CFlameCan() { model.setModelName("question.kfm"); }

SActorType* CFlameCan::getActorType() { return &gTypeCFlameCan; }

void CFlameCan::setup() {
    CMorvexActor::setup();
    // The model has to be bound before getBoundingBox() below, which reads through its pointer
    // unchecked.
    model.preCache();
    flame.setup();
    flame.flameState = 0;
    CBoundingBox3D box;
    getBoundingBox(box);
    const CVector size = vecSub(box.maximum, box.minimum);
    flame.location = location;
    flame.location.y += size.y;
    // A box 1 wide and 1.5 high gives a flame 2 high; one 3 high keeps 3.
    flame.flameSize = CVector(size.x, size.y < 2.0f * size.x ? 2.0f * size.x : size.y, size.z);
    flame.whichFlame = FLAME_TORCH;
    // With a factor of 0 the flame's size test fails in its transparent pass, so no point light is
    // queued.
    flame.globeScalar = 0.0f;
    drawn = 0;
    drawLate = 1;
}

void CFlameCan::ignite() {
    CHECK_ACTOR(this);
    onFire = 1;
    for (int i = 0; i < 5; ++i)
        gFire.addSpark(flame.position(), nullptr, 0x4000, 0x4000, 0, 0xffff);
    flame.flameState = 1;
}

void CFlameCan::process() {
    CHECK_ACTOR(this);
    if (gEventList.testCondition(onFireCondition)) ignite();
    if (!onFire) return;
    const float dt = gFrameSeconds;
    flame.step(dt);
    timeToExplode -= dt;
    if (timeToExplode <= 0.0f) {
        // The can is only marked here, and its flame's position is still read for the explosion on
        // the next line.
        gSit->markActorToDelete(this, 1);
        gFire.explode(flame.position(), 16.0f, 1500.0f, 4.0f);
    }
}

int CFlameCan::render() {
    CHECK_ACTOR(this);
    CBoundingBox3D box, world;
    getBoundingBox(box);
    world.clear();
    for (int corner = 0; corner < 8; ++corner) {
        CVector point, placed;
        box.getCorner(point, corner);
        world.addPoint(localToWorld(placed, point));
    }
    drawn = world.isVisible() ? 1 : 0;
    if (drawn) {
        setRenderTransform();
        model.draw(0.0f, -1);
        restoreRenderTransform();
    }
    return drawn;
}

int CFlameCan::renderTransparent() {
    if (drawn) flame.renderTransparent();
    return drawn;
}

CBoundingBox3D& CFlameCan::getBoundingBox(CBoundingBox3D& box) {
    // Frame 0 is the pose that is drawn, so its own box is preferred; the model's overall box
    // serves when there are no frame boxes.
    CKeyFramedModel* bound = model.getModelPtr();
    if (bound->frameBounds && bound->frameCount > 0)
        box = bound->frameBounds[0];
    else
        box = bound->bounds;
    return box;
}

int CFlameCan::getCollisionType(SCollisionInfo&) { return 1; }

int CFlameCan::getAimPoints(CVector* points) {
    CBoundingBox3D box;
    getBoundingBox(box);
    // Writes one point, so the caller's array needs room for at least one.
    localToWorld(points[0], box.centre());
    return 1;
}

void CFlameCan::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addFloat("Time to explode", &timeToExplode, nullptr);
    list->addBool("On fire", &onFire);
    list->addCondition("Event to catch on fire", onFireCondition);
}

void CFlameCan::archive() {
    CMorvexActor::archive();
    ioModelInstanceName(&model, "modelName");
    ioInt(&onFire, "onFire");
    ioFloat(&timeToExplode, "timeToExplode");
    ioString(onFireCondition, "onFireCondition");
}
