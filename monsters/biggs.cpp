// biggs.cpp - CBiggs: its scripted frame, the melt into its target shape and its drawing, being
// hurt, and its stored properties.
#include "monsters/biggs.h"

#include <algorithm>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "skeletal/deformable.h"

namespace {

// Runs a scripted walker that can melt from its skeletal model into a keyframed shape. Setup
// builds a two-part morph, process starts and times the change, and render draws either the
// ordinary character or the blend. The three share morphing and morphTimer; both are archived, so
// a change under way goes on after loading.
constexpr float PI = 3.14159265f;

} // namespace

CMorvexActor* createCBiggs() { return new (__FILE__, __LINE__) CBiggs(); }

CBiggs::CBiggs() {
    modelInstance.setModelName("biggs.dfm");
    targetShape.setModelName("question.kfm");
    floorRadius = 0.6f;
    collisionRadius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CBiggs::~CBiggs() = default;

SActorType* CBiggs::getActorType() { return &gTypeCBiggs; }

void CBiggs::setup() {
    CEnemy::setup();
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    targetShape.preCache();
    // Both models are readied before the morph takes its parts from them, and clearing first lets
    // a second setup start from an empty morph.
    morph.clear();
    morph.setupPart(0, &modelInstance);
    morph.setupFromKeyFramed(1, targetShape.model, 0);
    morph.getReady();
}

void CBiggs::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    scriptWalk(dt, eStand, eWalk);
    endFrame(dt);
    // Each frame in which the condition holds puts the timer back to 0, so the melt gets past its
    // first step once the condition stops holding.
    if (gEventList.testCondition(morphEvent)) {
        morphTimer = 0.0f;
        morphing = 1;
    }
    // The clamp keeps the blend factor in render within 0 to 1: one second gives 1 / 4 = 0.25, and
    // from four seconds on it stays at 1. Nothing here clears morphing, so the shape remains.
    if (morphing) morphTimer = std::min(morphTimer + dt, BIGGS_MORPH_SECONDS);
}

int CBiggs::render() {
    if (!morphing) return CEnemy::render();
    CHECK_ACTOR(this);
    if ((uint32_t(gScreen.currentColor) >> 24) == 0) drawn = 0;
    if (inBackground) return 0;
    if (!isBoxOnScreen()) return 0;
    drawn = 1;
    setRenderTransform();
    morph.animateModel(0, &modelInstance, 0);
    morph.animateKeyFramed(1, targetShape.model, 0, 0);
    morph.blend(morphTimer / BIGGS_MORPH_SECONDS);
    if (gMotionDebugFlag && !gRenderer->getShadowMode() && modelInstance.getMotionList())
        modelInstance.drawDebugText(this);
    // The returns above all come before setRenderTransform, so each path that sets the transform
    // also restores it.
    restoreRenderTransform();
    return 1;
}

int CBiggs::getAimPoints(CVector* points) { return aimAtBone(points, 0); }

void CBiggs::takeDamage(SDamageInfo& damage) {
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        setState(eDeath);
    } else {
        // The random bounds are inclusive: 4 + 0, 1 or 2 gives eHit1, eHit2 or eHit3, which
        // therefore must keep consecutive values.
        setState(eHit1 + enemyRandomInt(0, 2));
    }
    CEnemy::takeDamage(damage);
}

void CBiggs::archive() {
    CEnemy::archive();
    archiveModel(false, gVersionCBiggs);
    ioInt(&morphing, "morphing");
    ioFloat(&morphTimer, "morphTimer");
    ioString(morphEvent, "morphEvent");
}

void CBiggs::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    list->addCondition("Morph cond", morphEvent);
}

void CBiggs::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }
