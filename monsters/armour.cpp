// armour.cpp - CArmour: its frame, bursting on a hit or its condition, and its stored properties.
#include "monsters/armour.h"

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"

namespace {
// Drives an enemy that follows a path, turns and animates each frame, and bursts apart either when
// it is damaged or when its event condition holds. The condition text in fallApartEvent starts in
// the constructor, is offered for editing by buildPropertyList, is passed through archive and is
// tested at the end of process.
constexpr float PI = 3.14159265f;
} // namespace

CMorvexActor* createCArmour() { return new (__FILE__, __LINE__) CArmour(); }

CArmour::CArmour() : fallApartEvent{} {
    modelInstance.setModelName("armour.dfm");
    floorRadius = 0.6f;
    collisionRadius = 2.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    bloodType = 2;
    copyString(fallApartEvent, sizeof fallApartEvent, "none");
}

CArmour::~CArmour() = default;

SActorType* CArmour::getActorType() { return &gTypeCArmour; }

void CArmour::setup() {
    CEnemy::setup();
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
}

// Reports no aim points and leaves the caller's array untouched.
int CArmour::getAimPoints(CVector*) { return 0; }

int CArmour::getCollisionType(SCollisionInfo& shape) { return CEnemy::getCollisionType(shape); }

void CArmour::archive() {
    CEnemy::archive();
    ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    ioMotionState(&modelInstance, "motion state");
    ioString(fallApartEvent, "fallApartEvent");
}

void CArmour::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    list->addCondition("Fall event", fallApartEvent);
}

void CArmour::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

void CArmour::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    // A false result skips the rest of the frame, including the fall event test.
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    // The model's own movement is cleared only when followPath returns true, whereas step is
    // cleared every frame before turning and animating.
    if (followPath(dt)) modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    step = CVector(0.0f, 0.0f, 0.0f);
    applyTurn();
    if (hasModel() && modelInstance.modelPtr) modelInstance.computePose();
    animate(dt);
    if (gEventList.testCondition(fallApartEvent)) {
        playSound("armour.wav");
        const CVector up(0.0f, 0.0f, 5.0f);
        burst(&up, -1.0f, 1);
    }
}

void CArmour::takeDamage(SDamageInfo& damage) {
    // Any damage bursts it, whatever the amount, and with no vector, unlike the (0, 0, 5) passed
    // in process. The base class handles the damage afterwards.
    burst(nullptr, -1.0f, 1);
    playSound("armour.wav");
    CEnemy::takeDamage(damage);
}
