// beast.cpp - CBeast: its frame, its collision and its stored properties.
#include "monsters/beast.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "foundation/frametime.h"
#include "sets/collision.h"

// Keeps a creature in place and plays whatever motion its model holds. Setup readies the model at
// the stored scale before the shared enemy setup; after that, a frame goes through beginFrame, the
// pose and the animation, with no choice of state here. A blow is emptied of its amount before the
// base class sees it.
CMorvexActor* createCBeast() { return new (__FILE__, __LINE__) CBeast(); }

CBeast::CBeast() {
    modelInstance.setModelName("beast.dfm");
    floorRadius = 10.0f;
    collisionRadius = 10.0f;
    activityHeight = 100.0f;
    activityRadius = 100.0f;
}

CBeast::~CBeast() = default;

SActorType* CBeast::getActorType() { return &gTypeCBeast; }

void CBeast::setup() {
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    CEnemy::setup();
}

int CBeast::getAimPoints(CVector* points) {
    // The bone index is 0 once a model is bound and -1 before that.
    return aimAtBone(points, modelInstance.modelPtr ? 0 : -1);
}

int CBeast::getDeathState() { return 0; }

int CBeast::getCollisionType(SCollisionInfo& shape) {
    if (shape.rayType != 1) return 0;
    // Without a model the pointer in shape is left as the caller had it, though the answer is
    // still 1.
    if (hasModel()) shape.deformableModelInstancePtr = &modelInstance;
    return 1;
}

void CBeast::archive() {
    CEnemy::archive();
    ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    ioMotionState(&modelInstance, "motion state");
}

void CBeast::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CBeast::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

void CBeast::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    if (!beginFrame(dt, 0.0f, 1.0f, events)) return;
    // Drops the movement left by the motion, so it cannot build up over later frames.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    if (hasModel() && modelInstance.modelPtr) modelInstance.computePose();
    animate(dt);
}

void CBeast::takeDamage(SDamageInfo& damage) {
    damage.amount = 0.0f;
    CEnemy::takeDamage(damage);
}
