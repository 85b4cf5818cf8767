// succubus.cpp - CSuccubus: its frame (the walk up to its victim, the change into the winged fire
// creature that takes its place, the murmur), its drawing in and out of mirrors, and its stored
// properties.
#include "monsters/succubus.h"

#include <cstdio>
#include <utility>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "monsters/hotmorvex.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float DEGREES_10 = 0.17453292f;
constexpr float STAND_OFF = 1.5f;
constexpr float ROOT_RAISE = 0.4f;
constexpr const char* WINGS = "hdwing.cth";

} // namespace

CMorvexActor* createCSuccubus() { return new (__FILE__, __LINE__) CSuccubus(); }

CSuccubus::CSuccubus() {
    modelInstance.setModelName("succubus.dfm");
    trueForm.setModelName("hotmorvex.dfm");
    wings.add(WINGS);
    floorRadius = 0.6f;
    collisionRadius = 0.9f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CSuccubus::~CSuccubus() = default;

SActorType* CSuccubus::getActorType() { return &gTypeCSuccubus; }

void CSuccubus::setup() {
    const bool nude = gGame->nudityFlag != 0;
    // Replaces the model names set by the constructor or read from stored data, and has to do so
    // before CEnemy::setup and the caching use the instances.
    modelInstance.setModelName(nude ? "succubus.dfm" : "succubusx.dfm");
    trueForm.setModelName(nude ? "hotmorvex.dfm" : "hotmorvexx.dfm");
    CEnemy::setup();
    modelInstance.scale = sizeScale;
    modelInstance.preCache();
    trueForm.scale = sizeScale;
    trueForm.preCache();
    wings.load();
    // The wings hang on the true form, so that model is scaled and cached first; one step of 0.05
    // s then moves them against it.
    wings.reset(position(), orient, &trueForm);
    wings.collide(position(), orient, 0.05f, floorHeight, &trueForm);
    clothList.collide(position(), orient, 0.05f, floorHeight, &trueForm);
    for (int i = 0; i < IMP_BONES; ++i)
        bones[i] = modelInstance.getSkeleton()->findBone(IMP_BONE_NAMES[i], 1);

    modelInstance.resetPose();
    trueForm.resetPose();
    // The raise has to come after resetPose, and before computeBoneMatrices so that the matrices
    // in force when the morph part is registered contain it. The true form is not raised.
    modelInstance.rootOffset.y += ROOT_RAISE;
    modelInstance.computeBoneMatrices();
    trueForm.computeBoneMatrices();
    morph.clear();
    morph.setupPart(0, &modelInstance);
    morph.setupPart(1, &trueForm);
    // The wings belong to part 1 alone. They must be loaded by now, since cloths[0] is used
    // directly, and getReady follows once both parts are complete.
    morphAddBothSides(morph, 1, wings.cloths[0], 0);
    morph.getReady();
    morphing = 0;
    morphTime = 0.0f;
    voice = 0;
    voiceTimer = 5.0f;
    modelInstance.computePose();
    trueForm.computePose();
}

void CSuccubus::archive() {
    CEnemy::archive();
    archiveModel(false, gVersionCSuccubus);
}

void CSuccubus::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
}

void CSuccubus::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

int CSuccubus::getAimPoints(CVector*) { return 0; }

void CSuccubus::takeDamage(SDamageInfo& damage) {
    damage.amount = 0.0f;
    CEnemy::takeDamage(damage);
}

// --- The frame ------------------------------------------------------------------------------------

void CSuccubus::startMorph() {
    morphing = 1;
    morphTime = 0.0f;
    if (voice) killSfx(SfxHandle(voice));
    voice = 0;
    // Too long a wait to run out during the change: after four seconds 9995.9 is still left, so
    // murmur starts no new sound meanwhile.
    voiceTimer = 9999.9f;
    playSoundTracked("succubus-morph.wav");
}

void CSuccubus::walkToVictim(int32_t state, float dt) {
    chooseVictim(dt);
    if (!victim) {
        // patrol is called once on either path. From a walk its result picks walking or standing;
        // from standing it can only start the walk, so eStand is not set anew each frame.
        if (state != eStand)
            setState(patrol(dt) ? eWalk : eStand);
        else if (patrol(dt))
            setState(eWalk);
        return;
    }
    if (state == eStand) {
        if (distanceBetween(victim->position(), position()) < guardDistance) setState(eWalk);
        return;
    }
    const int walk = walkToPoint(victim->position(), victim->getPath(),
                                 CVector(0.0f, 0.0f, STAND_OFF), 0.5f, DEGREES_10);
    // The test on morphing keeps a change under way from being started again, which would set
    // morphTime back to 0. The distance is measured after the step.
    if (walk >= 0 && !morphing &&
        distanceBetween(victim->position(), position()) < SUCCUBUS_MORPH_REACH)
        startMorph();
}

CHotMorvex* CSuccubus::completeMorph() {
    CHotMorvex* creature = new (__FILE__, __LINE__) CHotMorvex();
    if (!creature) GTFO("Out of memory");
    wasCreated = 2;
    gSit->assignDefaultName(creature);
    creature->setPosition(position(), orient);
    creature->location.set = location.set;
    // Puts the wings at index 0, the slot that the swap below exchanges for the simulated cloth.
    creature->clothList.clear();
    creature->clothList.add(WINGS);
    creature->setup();
    // Carries on the same motion at the same frame number, so the creature takes over where the
    // succubus is in its movement. A missing motion list on either side skips this.
    if (creature->modelInstance.getMotionList() && modelInstance.getMotionList())
        creature->modelInstance.setMotionByName(modelInstance.getCurrentMotion()->name,
                                                modelInstance.curFrameNumber);
    for (int i = 0; i < 3; ++i) creature->scale[i] = scale[i];
    gSit->addActor(creature);
    // The creature wears the wings the succubus has been simulating.
    std::swap(creature->clothList.cloths[0], wings.cloths[0]);
    // Only one creature: the change is over.
    morphing = 0;
    return creature;
}

void CSuccubus::murmur(float dt) {
    if (gEventList.testCondition("succubusShutUp")) {
        if (voice) killSfx(SfxHandle(voice));
        voice = 0;
        return;
    }
    // The countdown stands still while a murmur plays: with a wait of 7 s and a sound of 2 s, the
    // next one starts about 9 s after the previous start.
    if (voice && isSfxPlaying(SfxHandle(voice))) return;
    voiceTimer -= dt;
    if (voiceTimer < 0.0f) {
        voiceTimer = enemyRandomFloat(5.0f, 10.0f);
        voice = uint32_t(playSound("succubus-horny-?.wav"));
    }
}

void CSuccubus::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    if (!scriptWalk(dt, eStand, eWalk)) {
        const int32_t state = currentState();
        if (state == eStand || state == eWalk || state == eRun) walkToVictim(state, dt);
    }
    endFrame(dt);
    // Done after endFrame, so that the true form copies the motion and frame number as they stand
    // at the end of the succubus's own step; the mirror image and the blend then show both in the
    // same pose.
    if (trueForm.modelPtr && trueForm.getMotionList() && modelInstance.getMotionList()) {
        trueForm.setMotionByName(modelInstance.getCurrentMotion()->name,
                                 modelInstance.curFrameNumber);
        trueForm.computePose();
        trueForm.computeBoneMatrices();
    }
    if (morphing) {
        morphTime += dt;
        // The change ends on the first frame past 4 s and completeMorph clears morphing, so the
        // factor render passes to blend does not exceed 1; 3 s give 0.75.
        if (morphTime > SUCCUBUS_MORPH_SECONDS) completeMorph();
    }
    if (drawn) wings.collide(position(), orient, dt, floorHeight, &trueForm);
    murmur(dt);
}

// --- Drawing --------------------------------------------------------------------------------------

int CSuccubus::render() {
    CHECK_ACTOR(this);
    // A nonzero top byte in the current colour marks a mirror pass. The other pass alone clears
    // drawn, so a mirror pass that follows it can still set the flag when the succubus itself was
    // off screen, and process goes on moving the wings.
    const bool mirrorPass = (uint32_t(gScreen.currentColor) >> 24) != 0;
    if (!mirrorPass) drawn = 0;
    if (inBackground) return 0;
    setRenderTransform();
    const bool visible = isBoxOnScreen();
    if (visible) {
        drawn = 1;
        if (mirrorPass) {
            trueForm.draw(-1, -1, 1, 0, characterDrawRoute());
            wings.draw(&trueForm);
        } else if (morphing) {
            // Both models and both sides of the cloth are brought up to date in the parts that
            // setup registered, and blend then mixes them.
            morph.animateModel(0, &modelInstance, 0);
            morph.animateModel(1, &trueForm, 0);
            morph.animateKeyFramed(1, wings.cloths[0], 0, 1);
            morph.animateKeyFramed(1, wings.cloths[0], 0, 2);
            morph.blend(morphTime / SUCCUBUS_MORPH_SECONDS);
        } else {
            drawCharacter();
        }
        if (gMotionDebugFlag && !gRenderer->getShadowMode() && modelInstance.getMotionList())
            modelInstance.drawDebugText(this);
    }
    restoreRenderTransform();
    return visible ? 1 : 0;
}
