// moloch.cpp - CMoloch, the shape-shifter: registration, his two bodies and the morph between
// them, his controls and companion AI, the change of form and its drawing, his stored form.
#include "characters/moloch.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/herotable.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "skeletal/deformable.h"

const char* const MOLOCH_HUMAN_MODEL = "moloch_h.dfm";
const char* const MOLOCH_MONSTER_MODEL = "moloch_d.dfm";

CMorvexActor* createCMoloch() { return new (__FILE__, __LINE__) CMoloch(); }

CMoloch::CMoloch() : inHumanForm(1), morphing(0), morphTimer(0.0f) {
    copyString(humanToMorvexCond, sizeof humanToMorvexCond, "molochToMorvex");
    copyString(morvexToHumanCond, sizeof morvexToHumanCond, "molochToHuman");
    modelInstance.setModelName(MOLOCH_HUMAN_MODEL);
}

CMoloch::~CMoloch() = default;

SActorType* CMoloch::getActorType() { return &gTypeCMoloch; }

// Drawing a weapon has no effect on him; applyControls() uses the draw control to start a change
// of form instead.
void CMoloch::setDrawnWeapon(int) {}

int CMoloch::getDrawnWeapon() { return 0; }

void CMoloch::takeDamage(SDamageInfo& damage) { CHero::takeDamage(damage); }

void CMoloch::archive() {
    CHero::archive();
    ioString(humanToMorvexCond, "humanToMorvexCond");
    ioString(morvexToHumanCond, "morvexToHumanCond");
    ioInt(&inHumanForm, "inHumanForm");
    ioInt(&morphing, "morphing");
    ioFloat(&morphTimer, "morphTimer");
}

void CMoloch::buildPropertyList(CActorPropertyList* list) {
    CHero::buildPropertyList(list);
    list->addBool("In human form", &inHumanForm);
    list->addCondition("humanToMorvexCond", humanToMorvexCond);
    list->addCondition("morvexToHumanCond", morvexToHumanCond);
}

void CMoloch::bindForms() {
    // The current form is bound to modelInstance as morph part 0 and the opposite one to otherForm
    // as part 1. inHumanForm must therefore be right before this runs.
    modelInstance.setModelName(inHumanForm ? MOLOCH_HUMAN_MODEL : MOLOCH_MONSTER_MODEL);
    modelInstance.preCache();
    otherForm.setModelName(inHumanForm ? MOLOCH_MONSTER_MODEL : MOLOCH_HUMAN_MODEL);
    otherForm.preCache();
    morph.setupPart(0, &modelInstance);
    morph.setupPart(1, &otherForm);
    morph.getReady();
}

void CMoloch::setup() {
    // This is set before bindForms(), which readies the morph.
    morph.fitBoxes = 0;
    // The forms are bound before the hero's set-up so that it works on the body inHumanForm asks
    // for; the constructor has named the human one.
    bindForms();
    CHero::setup();
}

// --- The step -------------------------------------------------------------------------------------

void CMoloch::process() {
    // A suspended step does nothing at all, so a morph under way stays at its present point.
    if (AITask == HERO_TASK_SUSPEND) return;
    runStep(gFrameSeconds);
}

bool CMoloch::isControlState(int32_t state) const {
    return state >= MOLOCH_STATE_STAND && state <= MOLOCH_STATE_BACK;
}

void CMoloch::applyControls() {
    const int32_t state = currentState();
    // In the air or in another state the controls are not read, and a draw request is left
    // standing rather than consumed.
    if (!isControlState(state) || !onGround) return;
    int32_t desired = MOLOCH_STATE_STAND;
    // Back wins when both directions are held.
    if (controls.back)
        desired = MOLOCH_STATE_BACK;
    else if (controls.forward)
        desired = MOLOCH_STATE_WALK;
    if (controls.draw) {
        // The request is consumed even during a morph, so it is dropped rather than kept for
        // afterwards.
        controls.draw = 0;
        if (!morphing) beginMorph();
    }
    turn = controls.turn * maxTurnRate;
    if (desired != state) requestState(desired);
}

void CMoloch::companionAI(float dt) {
    // The controls are cleared before the early return, so nothing from an earlier step stays
    // held.
    controls = SPlayerControls();
    if (AITask != HERO_TASK_FOLLOW || !gLocalHero) return;
    const CVector at = gLocalHero->position(), here = position();
    const float d = std::sqrt((at.x - here.x) * (at.x - here.x) + (at.y - here.y) * (at.y - here.y) +
                              (at.z - here.z) * (at.z - here.z));
    turn = 0.0f;
    if (d > MOLOCH_FOLLOW_DISTANCE) {
        CMorvexActor* hero = actorCast(gLocalHero, gTypeCHero.hash);
        steerAlong(hero ? static_cast<CHero*>(hero)->getPath() : nullptr);
        // The timer is reset while he is far away, so giving way begins afresh once he is near.
        giveWayTimer = 0.0f;
    } else if (!localHeroHasWeaponDrawn()) {
        stepAsideFromHero(dt);
    }
}

// --- The change of form -----------------------------------------------------------------------------

void CMoloch::beginMorph() {
    morphTimer = 0.0f;
    morphing = 1;
    // inHumanForm still names the form he is leaving: with 1 the sound is the one for turning into
    // the monster.
    playSound(inHumanForm ? "moloch-morph-tomorvex.wav" : "moloch-morph-tohuman.wav");
}

void CMoloch::completeMorph() {
    // The flag is flipped before bindForms(), which reads it to swap the two models.
    inHumanForm = inHumanForm ? 0 : 1;
    morphing = 0;
    morphTimer = 0.0f;
    char motion[MOTION_NAME_SIZE] = {};
    float frame = 0.0f;
    const bool moving = modelInstance.modelPtr && modelInstance.getMotionList();
    if (moving) {
        // The name is copied rather than pointed to, because bindForms() replaces the model it
        // belongs to.
        copyString(motion, sizeof motion, modelInstance.getCurrentMotion()->name);
        frame = modelInstance.curFrameNumber;
    }
    bindForms();
    // The new body resumes at the same motion and frame, so the swap does not restart his
    // movement. Both models need motions of the same names for this.
    if (moving) modelInstance.setMotionByName(motion, frame);
}

void CMoloch::afterAnimation(float dt) {
    // Only the condition that leads out of the current form is asked, and not during a morph. A
    // morph begun here already advances by dt in this same call.
    if (!morphing &&
        gEventList.testCondition(inHumanForm ? humanToMorvexCond : morvexToHumanCond))
        beginMorph();
    if (!morphing) return;
    if (modelInstance.modelPtr && modelInstance.getMotionList() && otherForm.getMotionList()) {
        // The other body is set to the same motion and frame in each step, so that the two poses
        // match while they are blended.
        otherForm.setMotionByName(modelInstance.getCurrentMotion()->name,
                                  modelInstance.curFrameNumber);
        otherForm.computePose();
        otherForm.updatePose();
    }
    morphTimer += dt;
    if (morphTimer > MOLOCH_MORPH_SECONDS) completeMorph();
}

// --- Drawing --------------------------------------------------------------------------------------

int CMoloch::render() {
    if (!morphing) return CCharacter::render();
    // The top byte of the colour is its alpha: 0x00FFFFFF gives 0 and clears drawn, 0x80FFFFFF
    // gives 0x80 and leaves it. The unsigned cast keeps the sign bit from spreading in the shift.
    if ((uint32_t(gScreen.currentColor) >> 24) == 0) drawn = 0;
    if (inBackground) return 0;
    // From here on there must be no early return, since restoreRenderTransform() below has to undo
    // this.
    setRenderTransform();
    const bool visible = isBoxOnScreen();
    if (visible) {
        drawn = 1;
        morph.animateModel(0, &modelInstance, 0);
        morph.animateModel(1, &otherForm, 0);
        // At 0 the body is the current form, at 1 the other, at half the time 0.5.
        // afterAnimation() completes the morph once the timer passes the limit, so it does not
        // leave a fraction above 1.
        morph.blend(morphTimer / MOLOCH_MORPH_SECONDS);
    }
    if (gMotionDebugFlag && !gRenderer->getShadowMode() && modelInstance.getMotionList())
        modelInstance.drawDebugText(this);
    restoreRenderTransform();
    return visible ? 1 : 0;
}
