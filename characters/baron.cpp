// baron.cpp - CBaron, the summoned phantom, and CBaronWeapon, his summoning weapon: registration,
// set-up, the step, serving, the lightning attack and the weapon's relays.
#include "characters/baron.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "skeletal/modelmanager.h"
#include "weapons/firesystem.h"

// Runs a phantom ally whose visit is a cycle of motion states: an event condition or serve()
// starts the appearing motion, process() steps him and reads his controls, and events in his
// motions launch attack() or end the visit. The weapon fires nothing itself. It finds or makes the
// phantom, hands him its carrier when drawn and sets his fire control, which a later process()
// turns into the attack motion. The bone indices, the shell and its spin are shared through
// gBaronShared, so setup() has to run before process() and drawing rely on them.
SBaronShared gBaronShared;

namespace {

constexpr float PI = 3.14159265f;
// Radians per second. process() turns it into a limit for one step: at 1/60 s about 12.57 / 60 =
// 0.21 radians, and a third of that in letterbox mode.
constexpr float TURN_RATE = 4.0f * PI;
constexpr float GRAVITY = 32.0f;
constexpr float TRAIL_SIZE = 2.0f, TRAIL_OPACITY = 0.5f, TRAIL_LIFE = 0.5f;
constexpr float SMOKE_SIZE = 2.0f, SMOKE_HEIGHT = 2.0f, SMOKE_SPREAD = 2.0f;
constexpr int32_t SMOKE_OPACITY = 0xFFFF;
constexpr float HAND_BOLT_WIDTH = 0.5f, HAND_BOLT_END_WIDTH = 4.0f;
constexpr float SKY_BOLT_SIZE = 16.0f, CRATER_SIZE = 4.0f;
constexpr int32_t HOLD_TYPE = 8;
constexpr float RANGE = 200.0f;

// The lightning trails' texture, owned by the class.
STextureRef sGlowTexture = [] {
    STextureRef ref{TEXTURE_REF_TYPE, 0, {}};
    copyString(ref.name, sizeof ref.name, "BLUEGLOW.RAW");
    return ref;
}();

// Gives null both for a null actor and for one that is not a character, so callers need a single
// test.
CCharacter* asCharacter(CMorvexActor* actor) {
    return actor ? static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash)) : nullptr;
}

} // namespace

CMorvexActor* createCBaron() { return new (__FILE__, __LINE__) CBaron(); }
CMorvexActor* createCBaronWeapon() { return new (__FILE__, __LINE__) CBaronWeapon(); }

// --- The phantom ----------------------------------------------------------------------------------

CBaron::CBaron()
    : headAngles(0.0f, 0.0f, 0.0f), headWeight(1.0f), servedActor(nullptr), firstAttackFrame(0),
      leftHandPrev(0.0f, 0.0f, 0.0f), rightHandPrev(0.0f, 0.0f, 0.0f), summoned(0), shellOn(0) {
    copyString(summonEvent, sizeof summonEvent, "none");
    copyString(goAwayEvent, sizeof goAwayEvent, "none");
    drawLate = 1;
    modelInstance.setModelName("baron.dfm");
}

CBaron::~CBaron() = default;

SActorType* CBaron::getActorType() { return &gTypeCBaron; }

// The bone indices go into the class-wide table, so a later phantom's set-up overwrites them. They
// fit every phantom only while all of them use the same skeleton.
void CBaron::setup() {
    CHero::setup();
    if (hasModel() && modelInstance.modelPtr) {
        CSkeleton* skeleton = modelInstance.getSkeleton();
        for (int i = 0; i < eScriptedBoneCount; ++i)
            gBaronShared.bones[i] = skeleton->findBone(SCRIPTED_BONE_NAMES[i], 1);
        gestureBranchRoot = skeleton->findBone("Bip01 Spine1", 0);
    }
    servedActor = nullptr;
    gBaronShared.shell.setModelName("baronshell.kfm");
    gBaronShared.shell.preCache();
}

int CBaron::render() { return 0; }

// Scales the fade by the progress of the motion. At frame 10 of 40 an appearing motion gives 65000
// * 10 / 40 = 16250 and a leaving one 65000 * 30 / 40 = 48750. A motion without frames gives the
// full fade, which also avoids dividing by zero.
int32_t CBaron::fadeLevel() const {
    if (!modelInstance.modelPtr || !modelInstance.getMotionList()) return BARON_FULL_FADE;
    const SMotion* motion = modelInstance.getCurrentMotion();
    const float length = float(motion->frameCount);
    const float time = modelInstance.curFrameNumber;
    if (length <= 0.0f) return BARON_FULL_FADE;
    if (motion->state == BARON_STATE_APPEAR_A || motion->state == BARON_STATE_APPEAR)
        return int32_t(float(BARON_FULL_FADE) * time / length);
    if (motion->state == BARON_STATE_LEAVE)
        return int32_t(float(BARON_FULL_FADE) * (length - time) / length);
    return BARON_FULL_FADE;
}

int CBaron::renderTransparent() {
    if (!summoned && controlType == 2) return 0;
    const int32_t fade = fadeLevel();
    if (shellOn && gBaronShared.shell.model) {
        const CVector at = position();
        // The spin angle is in radians and shared: every phantom that reaches the end of process()
        // adds its step time to it, so two active phantoms turn the shell twice as fast.
        gRenderer->pushTransform(CVector(0.0f, gBaronShared.spin, 0.0f), &at);
        gRenderer->setShade(fade * 2 / 3);
        gBaronShared.shell.draw(0.0f, BARON_SHELL_MODE);
        gRenderer->popTransform();
    }
    // The shell alone does not count as drawn: the result is 0 here even if it was just shown.
    if (!hasModel() || !modelInstance.modelPtr) return 0;
    setRenderTransform();
    const bool visible = isBoxOnScreen();
    if (visible) {
        gRenderer->setAdditive(1);
        gRenderer->setShade(fade);
        gRenderer->beginCapture(0);
        modelInstance.draw(-1, BARON_DRAW_FLAGS, 1, 0, nullptr);
        gRenderer->flushCapture();
        gRenderer->setAdditive(0);
    }
    // Undoes setRenderTransform() on the off-screen path too, because the box test needs the
    // transform set first.
    restoreRenderTransform();
    return visible ? 1 : 0;
}

int CBaron::getCollisionType(SCollisionInfo&) { return 0; }

int CBaron::canBeGrabbedBy(CMorvexActor*) { return 0; }

// Writes into the caller's own record, so a caller that reads the amount afterwards finds 0. The
// call goes straight to CCharacter and skips whatever CHero does with damage.
void CBaron::takeDamage(SDamageInfo& damage) {
    damage.amount = 0.0f;
    CCharacter::takeDamage(damage);
}

void CBaron::setDrawnWeapon(int) {}

int CBaron::getDrawnWeapon() { return 0; }

void CBaron::actorDeleted(CMorvexActor* actor) {
    CCharacter::actorDeleted(actor);
    // process() dereferences servedActor on later steps, so a deleted actor must not stay in it.
    if (servedActor == actor) servedActor = nullptr;
}

void CBaron::archive() {
    CHero::archive();
    // Data older than version 2 lacks these fields, so a phantom loaded from it keeps the
    // constructor's "none" conditions and summoned 0. servedActor and shellOn are not stored here.
    if (gVersionCBaron >= 2) {
        ioString(summonEvent, "summonEvent");
        ioString(goAwayEvent, "goAwayEvent");
        ioInt(&summoned, "summoned");
    }
}

void CBaron::buildPropertyList(CActorPropertyList* list) {
    CHero::buildPropertyList(list);
    list->addCondition("Summon condition", summonEvent);
    list->addCondition("Go away condition", goAwayEvent);
    list->addBool("Summoned", &summoned);
}

// The -1 lies outside every state range tested in this class, so a phantom without motions is
// neither steered by the controls nor reported as ready.
int32_t CBaron::currentState() const {
    if (!modelInstance.modelPtr || !modelInstance.getMotionList()) return -1;
    return modelInstance.getCurrentMotion()->state;
}

// Drops a state the motion list does not have and leaves the motion alone. With a list of 7 states
// the valid ones are 0 to 6, and a request for BARON_STATE_LEAVE (7) would do nothing.
void CBaron::requestState(int32_t state) {
    const CMotionList* list = modelInstance.modelPtr ? modelInstance.getMotionList() : nullptr;
    if (!list || state < 0 || state >= list->stateCount) return;
    modelInstance.setDesiredState(state, 0);
}

void CBaron::serve(CMorvexActor* actor) {
    if (servedActor || !actor) return;
    if (CCharacter* character = asCharacter(actor))
        if (character->getDeathState() != 0) return;
    servedActor = actor;
    CVector behind;
    actor->localToWorld(behind, CVector(0.0f, 0.0f, -BARON_BEHIND));
    setPosition(behind, actor->orient);
    // Clears a fire press left from before, which would otherwise start an attack once he hovers.
    controls = SPlayerControls();
    requestState(BARON_STATE_APPEAR);
    summoned = 1;
    shellOn = 0;
}

// summoned stays 1 until motion event 110, so he is still stepped and drawn while he fades out.
// Forgetting the served actor at once stops him following it and lets serve() accept another one
// during the leaving motion.
void CBaron::leave() {
    requestState(BARON_STATE_LEAVE);
    servedActor = nullptr;
}

void CBaron::attack() {
    float distance = 0.0f;
    CMorvexActor* target = findAimTarget(distance);
    if (!target) return;
    CVector local;
    worldToLocal(local, target->position());
    // The angle is 0 straight ahead. A target 3 to the side and 4 ahead is at about 37 degrees and
    // gets the hand bolts; one 4 to the side and 3 ahead is at about 53 degrees and gets the bolt
    // from the sky.
    const float bearing = std::atan2(local.x, local.z);
    if (std::fabs(bearing) <= BARON_HAND_CONE) {
        CVector points[ACTOR_MAX_AIM_POINTS];
        const int count = target->getAimPoints(points);
        CVector aim = target->position();
        // Picked once before the loop, so both bolts end at the same point. A target without aim
        // points is struck at its position.
        if (count > 0) aim = points[randomInt(0, count - 1)];
        for (int32_t bone :
             {gBaronShared.bones[eScriptedLHand], gBaronShared.bones[eScriptedRHand]}) {
            CVector hand = position();
            if (bone >= 0 && modelInstance.modelPtr)
                localToWorld(hand, modelInstance.getBoneOrigin(bone));
            gFire.addLightningBoltBetween(hand, aim, 1, HAND_BOLT_WIDTH, HAND_BOLT_END_WIDTH);
        }
        playSound("baron-attack.wav");
    } else {
        gFire.addLightningBolt(target->position(), SKY_BOLT_SIZE, 1, 0.0f);
        gFire.addCrater(target->position(), CRATER_SIZE);
    }
    SDamageInfo damage;
    damage.amount = BARON_BOLT_DAMAGE;
    damage.damageKind = DAMAGE_KIND_SHOCK;
    damage.source = this;
    damage.sourceCarrier = servedActor ? servedActor : this;
    // The damage goes to the target directly and does not depend on a bolt touching it. A target
    // that is not a character gets the effects alone. The timer is set after takeDamage(), so this
    // value is the one that stands.
    if (CCharacter* character = asCharacter(target)) {
        character->takeDamage(damage);
        character->shockTimer = BARON_SHOCK_SECONDS;
    }
}

void CBaron::process() {
    const float dt = gFrameSeconds;
    // 1. - 2. The conditions.
    if (!summoned && gEventList.testCondition(summonEvent)) {
        // Set at once, so the go-away condition is first tested on the next step. If the summon
        // condition still holds when event 110 ends the visit, he appears again on the following
        // step.
        summoned = 1;
        shellOn = 1;
        requestState(BARON_STATE_APPEAR);
    } else if (summoned && gEventList.testCondition(goAwayEvent)) {
        // Unlike leave(), this keeps servedActor until event 110, so he goes on following while he
        // fades.
        requestState(BARON_STATE_LEAVE);
    }
    // An absent companion stops here, before timers and motion, until the summon condition or
    // serve() sets summoned.
    if (!summoned && controlType == 2) return;
    // 3.
    if (!updateTimers(dt)) return;
    // 4. Beside the served actor.
    if (controlType == 2 && servedActor) {
        CVector behind;
        servedActor->localToWorld(behind, CVector(0.0f, 0.0f, -BARON_BEHIND));
        setPosition(behind, servedActor->orient);
        CCharacter* served = asCharacter(servedActor);
        // serve() refuses any death state but 0, while an actor already served is kept until its
        // state is 2.
        if (served && served->getDeathState() == 2) leave();
    }
    // 5.
    maxTurnRate = TURN_RATE * dt;
    if (gGame->letterboxMode) maxTurnRate /= 3.0f;
    invulnerabilityTime = std::fmax(invulnerabilityTime - dt, 0.0f);
    // 6. The motion and its events.
    modelInstance.rootOffset = CVector(0.0f, 0.0f, 0.0f);
    playMotionEvents(*this, dt, [this](int32_t event) {
        if (event == 100) {
            // The strike falls on the motion's event, not on the fire press that started the
            // motion.
            attack();
        } else if (event == 110) {
            // The test of summoned after the events then ends this step, without movement, pose or
            // smoke.
            summoned = shellOn = 0;
            servedActor = nullptr;
        }
        return true;
    });
    // 7.
    if (!summoned) return;
    // 8. A script walk, else the controls.
    const int32_t walking =
        scriptWalkState(*this, dt, BARON_STATE_FORWARD, BARON_STATE_FAST, BARON_STATE_HOVER);
    // While a script walks him the controls are not read. A fire press stays pending, and the
    // weapon's isReady() answers 0 until it is consumed.
    if (walking >= 0) {
        requestState(walking);
    } else {
        const int32_t state = currentState();
        const auto handAt = [&](int32_t bone) {
            CVector at = position();
            if (bone >= 0 && modelInstance.modelPtr)
                localToWorld(at, modelInstance.getBoneOrigin(bone));
            return at;
        };
        if (state == BARON_STATE_ATTACK) {
            const CVector leftHand = handAt(gBaronShared.bones[eScriptedLHand]);
            const CVector rightHand = handAt(gBaronShared.bones[eScriptedRHand]);
            // On the first frame the previous hand points are still those of an earlier attack, or
            // zero, and a trail from them would streak across the set. That frame just records the
            // points.
            if (!firstAttackFrame) {
                gFire.addTrailLine(leftHandPrev, leftHand, TRAIL_SIZE, TRAIL_OPACITY, TRAIL_LIFE,
                                   &sGlowTexture);
                gFire.addTrailLine(rightHandPrev, rightHand, TRAIL_SIZE, TRAIL_OPACITY, TRAIL_LIFE,
                                   &sGlowTexture);
            }
            leftHandPrev = leftHand;
            rightHandPrev = rightHand;
            firstAttackFrame = 0;
        } else if (state >= BARON_STATE_HOVER && state <= BARON_STATE_FAST) {
            // Fire wins over back, and back over forward.
            if (controls.fire) {
                firstAttackFrame = 1;
                // Consuming the press makes one press one attack and lets isReady() go by the
                // motion state again.
                controls.fire = 0;
                requestState(BARON_STATE_ATTACK);
            } else if (controls.back) {
                requestState(BARON_STATE_BACKWARD);
            } else if (controls.forward) {
                requestState(controls.run ? BARON_STATE_FAST : BARON_STATE_FORWARD);
            } else {
                requestState(BARON_STATE_HOVER);
            }
            turn = controls.turn * maxTurnRate;
        }
    }
    // 9. He moves only by being placed or by the script walk.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    velocity.y -= GRAVITY * dt;
    move(step);
    // Cleared after use so that the next step does not apply the same displacement again.
    step = CVector(0.0f, 0.0f, 0.0f);
    applyTurn();
    if (hasModel() && modelInstance.modelPtr && modelInstance.getMotionList()) {
        modelInstance.computePose();
        // Comes after computePose() because the head is turned on top of this step's pose.
        turnHeadBone(*this, gBaronShared.bones[eScriptedHead], headAngles, headWeight);
    }
    animate(dt);
    // 10. Smoke around him.
    for (int i = 0; i < 2; ++i) {
        // Two puffs a step, so the smoke thickens with the frame rate. Each lies up to 2 units to
        // either side, ahead or behind in his own frame, and 2 units up.
        CVector puff;
        localToWorld(puff, CVector(randomFloat(-SMOKE_SPREAD, SMOKE_SPREAD), SMOKE_HEIGHT,
                                   randomFloat(-SMOKE_SPREAD, SMOKE_SPREAD)));
        gFire.addSmoke(puff, SMOKE_SIZE, nullptr, SMOKE_OPACITY);
    }
    // 11.
    gBaronShared.spin += dt;
}

// --- The summoning weapon -----------------------------------------------------------------------

CBaronWeapon::CBaronWeapon() : baron(nullptr) {
    holdType = HOLD_TYPE;
    pierces = 0;
    range = RANGE;
    autoFire = 0;
    canAttachLight = 0;
}

CBaronWeapon::~CBaronWeapon() = default;

SActorType* CBaronWeapon::getActorType() { return &gTypeCBaronWeapon; }

void CBaronWeapon::setup() {
    CWeapon::setup();
    loadDeformableModel("baron.dfm");
}

void CBaronWeapon::actorDeleted(CMorvexActor* actor) {
    CWeapon::actorDeleted(actor);
    if (baron == actor) baron = nullptr;
}

// Because any phantom already in the set is taken before a new one is made, several summoning
// weapons share one.
CBaron* CBaronWeapon::findOrMakeBaron() {
    if (baron) return baron;
    for (int i = 0; i < gSet.actors.count; ++i)
        if (CMorvexActor* found = actorCast(gSet.actors.actors[i], gTypeCBaron.hash)) {
            baron = static_cast<CBaron*>(found);
            return baron;
        }
    CMorvexActor* made = createActor("CBaron");
    if (!made) return nullptr;
    baron = static_cast<CBaron*>(made);
    gSit->assignDefaultName(baron);
    baron->setup();
    gSit->addActor(baron);
    // A new phantom has summoned 0, and serve() later moves him behind the carrier.
    baron->setPosition(position(), orient);
    return baron;
}

void CBaronWeapon::process() {
    // Asked on every step, so a phantom who was deleted is replaced without waiting for a shot.
    findOrMakeBaron();
    CWeapon::process();
}

// The 1 says that the press was passed on. The attack starts when process() finds him in states 0
// to 3.
int CBaronWeapon::fire() {
    CBaron* phantom = findOrMakeBaron();
    if (!phantom) return 0;
    phantom->controls.fire = 1;
    return 1;
}

// This query can itself create the phantom. A press not yet consumed also counts as not ready, so
// a second shot cannot be queued on top of it.
int CBaronWeapon::isReady() {
    CBaron* phantom = findOrMakeBaron();
    if (!phantom || phantom->controls.fire) return 0;
    const int32_t state = phantom->currentState();
    return state >= BARON_STATE_HOVER && state <= BARON_STATE_FAST ? 1 : 0;
}

void CBaronWeapon::traceBullet() {}

void CBaronWeapon::setWeaponState(int state) {
    CWeapon::setWeaponState(state);
    if (state == WEAPON_STATE_HAND) {
        if (!carrier) GTFO("CBaronWeapon::setWeaponState - I'm drawn, but nobody's carrying me??");
        if (CBaron* phantom = findOrMakeBaron()) phantom->serve(carrier);
    } else if (baron && carrier && baron->servedActor == carrier) {
        // He is sent away only by the carrier he serves, so putting away another carrier's weapon
        // leaves him in place. The carrier must still be set when the state changes.
        baron->leave();
    }
}
