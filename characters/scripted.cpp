// scripted.cpp - CScriptedHero: the step, the controls table, being held, movement, the head turn,
// the companion AI and the damage rule shared by the scripted story heroes.
#include "characters/scripted.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "sound/sfx.h"
#include "skeletal/deformable.h"
#include "weapons/gore.h"

// Carries a story hero through one frame. The controls record, filled by companionAI under control
// type 2, becomes a motion-state request and a turn in applyControls. The motion played in
// playMotionEvents yields the root travel that runStep hands to move. A script walk replaces the
// controls for its duration, and a grabber replaces the movement. The order in runStep matters
// because the stages communicate through shared fields (controls, turn, step,
// modelInstance.movement) that are written by one stage and spent or cleared by a later one.
const char* const SCRIPTED_BONE_NAMES[eScriptedBoneCount] = {
    "Bip01 head",       "Bip01 L Clavicle", "Bip01 R Clavicle", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L ForeArm",  "Bip01 R ForeArm",  "Bip01 L Foot",
    "Bip01 R Foot",     "Bip01 L Thigh",    "Bip01 R Thigh",    "Bip01 L Calf",
    "Bip01 R Calf",     "Bip01 L Hand",     "Bip01 R Hand",     "Bip01 Spine2",
    "Bip01 Spine"};

namespace {

constexpr float PI = 3.14159265f;
constexpr float TURN_RATE = 4.0f * PI; // turn limit per second
// Multiplied by maxTurnRate in applyControls, 0.25 lets a companion turn at pi radians per second,
// a quarter of the full rate.
constexpr float AXIS_LIMIT = 0.25f;    // the AI's turn axis
constexpr float HEAD_LIMIT = PI / 4.0f;

float clampTo(float value, float limit) { return std::fmax(-limit, std::fmin(limit, value)); }

// The heading of a world point in the actor's frame (0 ahead, positive to its x side).
float headingTo(const CMorvexActor& self, const CVector& world) {
    // A point at local (1, 0, 1) gives pi/4. Height plays no part.
    CVector local;
    self.worldToLocal(local, world);
    return std::atan2(local.x, local.z);
}

// Height is left out, so a target straight above or below counts as distance 0.
float horizontal(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Hands every other character of the set's list its own copy of the record through hit; the
// number hit.
template <typename Hit>
int hitOthers(const CMorvexActor& self, const SDamageInfo& damage, Hit hit) {
    int hits = 0;
    for (int i = 0; i < gSet.characters.count; ++i) {
        CMorvexActor* actor = gSet.characters.actors[i];
        if (actor == &self) continue;
        CMorvexActor* character = actorCast(actor, gTypeCCharacter.hash);
        if (!character) continue;
        // A fresh copy each time, because the receiver may change the record: takeDamage below
        // sets amount to 0 for a protected hero, which would otherwise spare everyone after him.
        SDamageInfo record = damage;
        hits += hit(*static_cast<CCharacter*>(character), record);
    }
    return hits;
}

CHero* asHero(CMorvexActor* actor) {
    return actor ? static_cast<CHero*>(actorCast(actor, gTypeCHero.hash)) : nullptr;
}

} // namespace

void playMotionEvents(CCharacter& c, float dt, const std::function<bool(int32_t)>& handle) {
    // Cleared before the early return, so that a character without a model or motion list doesn't
    // keep the travel of an earlier step.
    c.modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    if (!c.hasModel() || !c.modelInstance.modelPtr || !c.modelInstance.getMotionList()) return;
    float left = dt;
    // Each call plays up to the next event; a call that plays nothing ends the loop.
    for (int round = 0; round < 64 && left > 0.0f; ++round) {
        // advance lowers left by the time it played. With dt 0.05 and an event at 0.02, the first
        // call leaves 0.03 for the next round. The cap of 64 rounds bounds the loop.
        const float before = left;
        const int32_t event = c.modelInstance.advance(left);
        if (event != 0 && !handle(event)) c.playFootEvent(event);
        if (event == 0 || left >= before) break;
    }
}

int32_t scriptWalkState(CCharacter& c, float dt, int32_t walk, int32_t run, int32_t stand) {
    // -1 can't be mistaken for a state index, so runStep tests for >= 0 to learn that a script
    // walk owns this step.
    if (!c.followPath(dt)) return -1;
    if (c.followStatus == 1) return walk;
    if (c.followStatus == 2) return run;
    if (c.followStatus == 3)
        consolePrintf(gConsole, "%s confused while walking to scriptDest!\n", c.name);
    return stand;
}

void turnHeadBone(CCharacter& c, int32_t bone, const CVector& angles, float weight) {
    if (bone < 0 || !c.modelInstance.modelPtr) return;
    CQuat pitch, heading, bank;
    pitch.setRotationX(angles.x);
    heading.setRotationY(angles.y);
    bank.setRotationZ(angles.z);
    // Quaternion products depend on their order: swapping bank, pitch and heading would tilt the
    // head differently once more than one angle is non-zero.
    c.modelInstance.rotateBranch(CQuat::multiply(CQuat::multiply(bank, pitch), heading), weight,
                                 bone, defaultBoneWeight);
}

bool localHeroHasWeaponDrawn() {
    CHero* hero = asHero(gLocalHero);
    return hero && hero->getDrawnWeapon() != 0;
}

// headBone stays -1 until a class's set-up finds the bone, and turnHeadBone ignores a negative
// index.
CScriptedHero::CScriptedHero()
    : weaponDrawn(0), headLook(0.0f, 0.0f, 0.0f), headWeight(1.0f), headBone(-1) {}

void CScriptedHero::setDrawnWeapon(int drawn) { weaponDrawn = drawn; }

int CScriptedHero::getDrawnWeapon() { return weaponDrawn; }

int32_t CScriptedHero::currentState() const {
    if (!modelInstance.modelPtr || !modelInstance.getMotionList()) return -1;
    return modelInstance.getCurrentMotion()->state;
}

// Callers needn't check the range: a state the class's list lacks, or a hero without a model,
// leaves the motion as it is.
void CScriptedHero::requestState(int32_t state) {
    const CMotionList* list = modelInstance.modelPtr ? modelInstance.getMotionList() : nullptr;
    if (!list || state < 0 || state >= list->stateCount) return;
    modelInstance.setDesiredState(state, 0);
}

bool CScriptedHero::isDyingOrDead() const {
    const int32_t state = currentState();
    return state == dyingState() || state == deadState();
}

// Hurt, dying and struggling states fall outside this test, so pressed controls can't cut them
// short in applyControls.
bool CScriptedHero::isControlState(int32_t state) const {
    return (state >= SCRIPTED_STATE_STAND && state <= SCRIPTED_STATE_BACK) ||
           state == SCRIPTED_STATE_GUARD;
}

// The handle belongs to the caller, and 0 means no sound was started yet. It is overwritten only
// when a new cry starts.
void CScriptedHero::cryUnlessCrying(uint32_t& handle, const char* sound) {
    if (!(handle && isSfxPlaying(SfxHandle(handle)))) handle = uint32_t(playSound(sound));
}

void CScriptedHero::cryInstead(uint32_t& handle, const char* sound) {
    if (handle) killSfx(SfxHandle(handle));
    handle = uint32_t(playSound(sound));
}

void CScriptedHero::findBones(const char* const* names, int count, int32_t* out) {
    CSkeleton* skeleton =
        hasModel() && modelInstance.modelPtr ? modelInstance.getSkeleton() : nullptr;
    for (int i = 0; i < count; ++i) out[i] = skeleton ? skeleton->findBone(names[i], 1) : -1;
}

CVector CScriptedHero::boneWorld(int32_t bone) const {
    CVector at = position();
    // at already holds the actor's position, which remains the answer when the bone is -1 or the
    // model is absent.
    if (bone >= 0 && modelInstance.modelPtr) localToWorld(at, modelInstance.getBoneOrigin(bone));
    return at;
}

int CScriptedHero::hitAround(int32_t bone, float radius, const SDamageInfo& damage) {
    // Taken once before the loop, so each character is tested against the same centre.
    const CVector at = boneWorld(bone);
    return hitOthers(*this, damage, [&](CCharacter& other, SDamageInfo& record) {
        return other.damageInCylinder(at, radius, record);
    });
}

int CScriptedHero::hitAlong(const CVector& from, const CVector& to, const SDamageInfo& damage) {
    return hitOthers(*this, damage, [&](CCharacter& other, SDamageInfo& record) {
        return other.damageAlongSegment(from, to, record, nullptr);
    });
}

// --- The frame ----------------------------------------------------------------------------------

void CScriptedHero::process() { runStep(gFrameSeconds); }

void CScriptedHero::runStep(float dt) {
    stepBegins(dt);
    // 1. Timers; the suspended classes stop here.
    if (!updateTimers(dt)) return;
    if (suspendEndsStep() && AITask == HERO_TASK_SUSPEND) return;
    // 2. The companion AI where the class runs it first.
    if (controlType == 2 && aiBeforeScriptWalk()) companionAI(dt);
    beforeTurnLimit(dt);
    // 3. The turn limit and the post-hit timer.
    maxTurnRate = TURN_RATE * dt;
    if (slowsInCinematic() && gGame->letterboxMode) maxTurnRate /= 3.0f;
    // The floor at 0 is essential: takeDamage treats any value other than exactly 0 as protection,
    // so a negative remainder would make him invulnerable.
    invulnerabilityTime = std::fmax(invulnerabilityTime - dt, 0.0f);
    // 4. The motion and its events.
    playMotionEvents(*this, dt, [this](int32_t event) { return handleMotionEvent(event); });
    // Read here because a script walk may zero the movement just below. It is the distance
    // travelled in this step, not a speed per second.
    walkSpeed = std::hypot(modelInstance.movement.x, modelInstance.movement.z);
    // 5. - 6. A script walk, else the controls.
    const int32_t walking =
        scriptWalkState(*this, dt, scriptWalkStateFor(1), scriptWalkStateFor(2),
                        scriptWalkStateFor(0));
    if (walking >= 0) {
        if (dropsRootMotionInScriptWalk(currentState()))
            modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
        requestState(walking);
    } else {
        // The counterpart of the early call above: aiBeforeScriptWalk picks one of the two places,
        // so the AI runs at most once a step. In this place a script walk silences it.
        if (controlType == 2 && !aiBeforeScriptWalk()) companionAI(dt);
        if (currentState() != deadState()) applyControls();
    }
    // A dead body skips everything below: gravity, movement, turn, pose, animation and the class's
    // later hooks.
    if (currentState() == deadState()) return;
    // 7. - 8. Held, or moving under gravity.
    if (grabbedBy) {
        heldByGrabber(dt);
    } else if (!staysPut(currentState())) {
        // Velocity changes before it is used for the fall. From rest with dt 0.02 it becomes
        // -0.64, and the body drops 0.0128 in this step.
        if (fallsIn(currentState())) velocity.y -= SCRIPTED_GRAVITY * dt;
        CVector delta = step;
        // The motion's own travel moves the body unless a walk request took the step or the
        // state moves without it.
        if (step.x == 0.0f && step.z == 0.0f && !movesWithoutRootMotion(currentState())) {
            delta.x += modelInstance.movement.x;
            delta.z += modelInstance.movement.z;
        }
        delta.y += velocity.y * dt;
        move(delta);
    }
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    // A step left standing would push the body again next frame and keep the motion's own travel
    // switched off.
    step = CVector(0.0f, 0.0f, 0.0f);
    afterMovement(dt);
    // 9. The turn, the pose and the head.
    applyTurn();
    if (hasModel() && modelInstance.modelPtr && modelInstance.getMotionList()) {
        // The pose must exist before afterPose and the head turn, which adjust bones on top of it.
        modelInstance.computePose();
        afterPose();
        if (!isDyingOrDead() && !keepsHeadStill(currentState()))
            turnHeadBone(*this, headBone, headLook, headWeight);
    }
    // 10.
    animate(dt);
    afterAnimation(dt);
}

// The first use that applies ends the search, so one press can't both open a door and start a
// talk.
int CScriptedHero::useSomethingInFront() {
    if (useActorInFront()) return 1;
    if (useDoorInFront()) {
        if (doorToOpen) useKeyOnDoor();
        return 1;
    }
    if (talkToNearby()) return 1;
    if (useLeverInFront()) {
        releaseLever();
        return 1;
    }
    return 0;
}

void CScriptedHero::applyControls() {
    const int32_t state = currentState();
    if (!isControlState(state) || !onGround) return;
    if (controls.draw) {
        // Consumed at once, so one press toggles the weapon once. idleState below then already
        // sees the new value.
        controls.draw = 0;
        weaponDrawn = weaponDrawn ? 0 : 1;
    }
    int32_t desired = idleState();
    // Forward wins when both directions are pressed, and run has no effect without forward.
    if (controls.forward)
        desired = controls.run ? SCRIPTED_STATE_RUN : SCRIPTED_STATE_WALK;
    else if (controls.back)
        desired = SCRIPTED_STATE_BACK;
    if (controls.fire) {
        // A companion attacks even with nothing drawn, so his AI's fire press can't trigger doors,
        // talks or levers.
        if (weaponDrawn || controlType == 2) {
            attack(desired);
        } else if (!useSomethingInFront() && attacksWhenNothingToUse()) {
            attack(desired);
        }
    }
    afterControls(desired);
    // With dt 0.02 the limit is about 0.251 radians, so a companion's axis of 0.25 turns him about
    // 0.063. This overwrites whatever turn held before.
    turn = controls.turn * maxTurnRate;
    if (desired != state) requestState(desired);
}

void CScriptedHero::heldByGrabber(float dt) {
    CMorvexActor* grabber = grabbedBy;
    if (grabbedType == 0) {
        // Face the grabber or turn the back to it, whichever is the smaller turn.
        float heading = headingTo(*this, grabber->position());
        // A grabber at 135 degrees becomes -45: he turns 45 degrees the other way and ends with
        // his back to the grabber.
        if (heading > PI * 0.5f) heading -= PI;
        if (heading < -PI * 0.5f) heading += PI;
        heading = clampTo(heading, PI * dt);
        setOrientation(CVector(orient.x, orient.y + heading, orient.z));
    }
    CCharacter* holder = static_cast<CCharacter*>(actorCast(grabber, gTypeCCharacter.hash));
    const CVector root = modelInstance.modelPtr ? modelInstance.getBoneOrigin(0) : CVector(0, 0, 0);
    // The hold lasts only while the grabber is a character whose moveToward succeeds. That call
    // may itself clear grabbedBy, hence the second test below.
    if (!holder || !holder->moveToward(this, root)) {
        grabbedBy = nullptr;
        requestState(SCRIPTED_STATE_STAND);
    } else if (!grabbedBy) {
        requestState(SCRIPTED_STATE_STAND);
    } else if (controls.fire) {
        requestState(struggleState());
    }
}

// --- The companion AI ---------------------------------------------------------------------------

void CScriptedHero::companionAI(float dt) {
    // 1.
    controls = SPlayerControls();
    if (AITask == HERO_TASK_STAND) return;
    // 2. The target: the local hero, or the nearest live target within the fight range.
    CMorvexActor* target = gLocalHero;
    CMorvexActor* fightTarget = nullptr;
    const float range = fightRange();
    // Under task kill he looks for enemies only while this near the local hero. Under guard the
    // distance to the hero doesn't matter.
    const bool nearHero = gLocalHero && horizontal(gLocalHero->position(), position()) < range;
    if ((AITask == HERO_TASK_KILL || AITask == HERO_TASK_GUARD) &&
        (AITask == HERO_TASK_GUARD || nearHero)) {
        float distance = SCRIPTED_AIM_START;
        CMorvexActor* found = findAimTarget(distance);
        if (found && distance < range) fightTarget = found;
    }
    if (fightTarget) target = fightTarget;
    const bool fighting = fightTarget != nullptr;
    // draw is a toggle, so it is pressed only while the weapon is out. Pressing it otherwise would
    // draw instead of holster.
    if (!fighting && weaponDrawn) controls.draw = 1;
    if (!target || target == this) {
        aiFinish(dt, fighting);
        return;
    }
    // 3.
    const CVector at = target->position();
    // Distance 0 keeps a guard that holds his place out of the walking branch, however far away
    // the target is.
    const float d =
        AITask == HERO_TASK_GUARD && guardsInPlace() ? 0.0f : horizontal(at, position());
    const float toTarget = headingTo(*this, at);
    if (d >= SCRIPTED_FOLLOW_DISTANCE) {
        // 4. Along a path map.
        aiWalkToward(at, d, fighting);
        aiWalking();
    } else {
        // 5. Close by.
        const int32_t state = currentState();
        if (fighting) {
            if (weaponDrawn) {
                // While he still walks or runs nothing is pressed, so applyControls asks for the
                // idle state first. Firing follows once he has stopped.
                if (state != SCRIPTED_STATE_WALK && state != SCRIPTED_STATE_RUN) controls.fire = 1;
            } else {
                controls.draw = 1;
            }
            controls.turn = clampTo(toTarget * 4.0f / PI, AXIS_LIMIT);
            // The axis reaches its limit at pi/16, about 11 degrees off. Inside that angle he
            // holds still while firing; outside it he fires and turns.
            if (std::fabs(controls.turn) < AXIS_LIMIT && controls.fire) controls.turn = 0.0f;
        } else if (state == SCRIPTED_STATE_GUARD && weaponDrawn) {
            controls.draw = 1;
        }
    }
    // 6.
    aiTurnHeadToward(at, dt);
    aiFinish(dt, fighting);
}

float CScriptedHero::fightRange() const {
    return armedCompanion() && localHeroHasWeaponDrawn() ? SCRIPTED_ARMED_FIGHT_RANGE
                                                         : SCRIPTED_FIGHT_RANGE;
}

void CScriptedHero::aiWalking() {
    if (armedCompanion()) giveWayTimer = 0.0f;
}

void CScriptedHero::aiFinish(float dt, bool fighting) {
    if (!armedCompanion()) return;
    // Zeroed first because stepAsideFromHero reads the sign of whatever getOutOfTheWay leaves in
    // turn.
    turn = 0.0f;
    if (AITask == HERO_TASK_STAND || fighting || !gLocalHero || localHeroHasWeaponDrawn()) return;
    stepAsideFromHero(dt);
}

void CScriptedHero::aiTurnHeadToward(const CVector& at, float dt) {
    const float goal = clampTo(headingTo(*this, at), HEAD_LIMIT);
    // The head moves at most pi radians per second, so swinging from straight ahead to the pi/4
    // limit takes a quarter second.
    headLook.y += clampTo(goal - headLook.y, dt * PI);
}

void CScriptedHero::aiWalkToward(const CVector& at, float d, bool fighting) {
    CHero* hero = asHero(gLocalHero);
    // A follower shares the local hero's own path map. A fighter needs one leading to his enemy,
    // so he skips it.
    CPathMap* map = !fighting && hero ? hero->getPath() : nullptr;
    if (!map) map = getPathMapFor(at, 0);
    if (steerAlong(map) && (d >= SCRIPTED_RUN_DISTANCE || fighting)) controls.run = 1;
}

bool CScriptedHero::steerAlong(CPathMap* map) {
    CVector direction;
    if (!map || !map->getDirectionTo(position(), direction, 0)) return false;
    // Wrapping picks the short way round: a direction of 3.1 against a heading of -3.1 differs by
    // 6.2, which wraps to about -0.083 and gives an axis near -0.106.
    controls.turn = clampTo(wrapAngle(direction.y - orient.y) * 4.0f / PI, AXIS_LIMIT);
    controls.forward = 1;
    return true;
}

void CScriptedHero::stepAsideFromHero(float dt) {
    const int result = getOutOfTheWay(dt);
    if (result == 1 || result == 2) controls.forward = 1;
    if (result == 2) controls.run = 1;
    // The yaw change is passed on through the controls because applyControls computes turn from
    // them and would discard a direct value.
    if (turn > 0.0f) controls.turn = AXIS_LIMIT;
    if (turn < 0.0f) controls.turn = -AXIS_LIMIT;
    turn = 0.0f;
}

// --- Damage ---------------------------------------------------------------------------------------

void CScriptedHero::hurtReaction() {
    requestState(weaponDrawn ? SCRIPTED_STATE_GUARD_HURT : SCRIPTED_STATE_HURT);
}

void CScriptedHero::dieReaction() { requestState(dyingState()); }

void CScriptedHero::takeDamage(SDamageInfo& damage) {
    // 1. - 2.
    if (invulnerabilityTime != 0.0f || gGame->godModeFlag || !gGame->allowDamageFlag)
        damage.amount = 0.0f;
    // Re-armed even by a hit that did nothing. With 0.5 seconds, hits at 0, 0.3 and 0.6 hurt only
    // once, since the second extends the protection past the third.
    invulnerabilityTime = postHitSeconds();
    // 3.
    hitPoints -= damage.amount;
    if (hitPoints > 0.0f) {
        // A hit reduced to 0 still passes through here but causes no flinch or cry.
        if (damage.amount > 0.0f) hurtReaction();
    } else {
        hitPoints = 0.0f;
        // Further hits on a dying or dead body don't restart the death or add more flies.
        if (!isDyingOrDead()) {
            // Released here, because runStep would otherwise keep treating the dying hero as held
            // instead of letting him move and fall.
            grabbedBy = nullptr;
            dieReaction();
            gGore->addFlies(this, SCRIPTED_FLIES, SCRIPTED_FLIES_PACE, nullptr);
        }
    }
    // 4.
    CHero::takeDamage(damage);
}
