// colonel.cpp - CColonel: registration, construction and set-up, the companion behaviour, the
// frame's eight stages and his damage.
#include "characters/colonel.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "weapons/gore.h"

// Steps one companion character per frame. process advances the motion, lets companionAI fill the
// controls record for control type 2, then lets either a scripted path or applyControls turn that
// into motion requests. What the motion yields as root movement is moved with gravity, unless
// someone holds him, and the head turn is laid over the computed pose. setup fills the bone table
// that process reads, so it has to run first. takeDamage works from outside the frame and reaches
// the rest through hit points, the post-hit time and state requests.
int32_t gColonelBones[eGabBoneCount] = {};

namespace {

constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.5707964f;
// A quarter of full deflection. Multiplied by the 4 * PI * dt that process passes to
// applyControls, it caps the companion's turning at PI radians a second.
constexpr float TURN_AXIS_LIMIT = 0.25f;
constexpr float HEAD_LIMIT = 0.7853982f;
constexpr float GRAVITY = 32.0f;
constexpr int32_t FLIES_COUNT = 50;
constexpr float FLIES_PACE = 50.0f;
constexpr int32_t EVENT_IGNORED_A = 100, EVENT_IGNORED_B = 101;

float clampf(float value, float low, float high) { return std::fmax(low, std::fmin(high, value)); }

} // namespace

CMorvexActor* createCColonel() { return new (__FILE__, __LINE__) CColonel(); }

CColonel::CColonel()
    : weaponDrawn(0), spareWord(0), headAngles(0.0f, 0.0f, 0.0f), headWeight(1.0f) {
    modelInstance.setModelName("colonel.dfm");
}

CColonel::~CColonel() = default;

SActorType* CColonel::getActorType() { return &gTypeCColonel; }

// The base set-up comes first. Without a model the bone table keeps whatever it held, which is why
// process checks the model before it reads the head index.
void CColonel::setup() {
    CHero::setup();
    if (hasModel()) {
        CSkeleton* skeleton = modelInstance.getSkeleton();
        for (int i = 0; i < eGabBoneCount; ++i)
            gColonelBones[i] = skeleton->findBone(GAB_BONE_NAMES[i], 1);
    }
    weaponDrawn = 0;
}

void CColonel::setDrawnWeapon(int drawn) { weaponDrawn = drawn; }

int CColonel::getDrawnWeapon() { return weaponDrawn; }

// Gives -1 without a model or motion list. That value lies outside the stand-to-back range, so
// applyControls then ignores the controls, and it matches neither death state.
int32_t CColonel::currentState() const {
    if (!modelInstance.modelPtr || !modelInstance.getMotionList()) return -1;
    return modelInstance.getCurrentMotion()->state;
}

// Silently drops a state the motion list does not have: with 9 motions, indices 0 to 8, a request
// for state 9 changes nothing and the current motion goes on.
void CColonel::requestState(int32_t state) {
    const CMotionList* list = modelInstance.modelPtr ? modelInstance.getMotionList() : nullptr;
    if (!list || state < 0 || state >= list->stateCount) return;
    modelInstance.setDesiredState(state, 0);
}

// --- The companion behaviour ----------------------------------------------------------------------

void CColonel::companionAI(float dt) {
    // The record starts empty each frame, so nothing from the frame before is repeated, and a
    // standing task leaves every control at zero.
    controls = SPlayerControls();
    if (AITask == HERO_TASK_STAND) return;
    CHero* hero = static_cast<CHero*>(gLocalHero ? actorCast(gLocalHero, gTypeCHero.hash) : nullptr);
    // Without a local hero this stays 0, so the distance test below still lets a killing colonel
    // look for targets. Guarding skips that test.
    float heroDistance = 0.0f;
    if (hero) {
        const CVector at = hero->position();
        const float dx = at.x - location.x, dy = at.y - location.y, dz = at.z - location.z;
        heroDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // The goal: a target within 20 while killing or guarding, else the local hero.
    CMorvexActor* goal = hero;
    bool isTarget = false;
    const bool fighting = AITask == HERO_TASK_KILL || AITask == HERO_TASK_GUARD;
    if (fighting && (AITask == HERO_TASK_GUARD || heroDistance < COLONEL_TARGET_DISTANCE)) {
        float targetDistance = 0.0f;
        CMorvexActor* target = findAimTarget(targetDistance);
        if (target && targetDistance <= COLONEL_TARGET_DISTANCE) {
            goal = target;
            isTarget = true;
        }
    }
    if (!goal) return;
    const CVector at = goal->position();
    const float dx = at.x - location.x, dy = at.y - location.y, dz = at.z - location.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    CVector local;
    worldToLocal(local, at);
    const float bearing = std::atan2(local.x, local.z);
    if (distance >= COLONEL_FOLLOW_DISTANCE) {
        // A goal that is not a target can only be the hero, so hero is not null here. When he has
        // no path map, or the goal is a target, the map is requested for the goal's own position.
        CPathMap* map = isTarget ? nullptr : hero->getPath();
        if (!map) map = getPathMapFor(at, 0);
        CVector direction;
        if (map && map->getDirectionTo(position(), direction, 0)) {
            // The error is scaled by 4 / PI and then limited: 0.1 radians off gives 0.127, and
            // from about 0.196 radians (11 degrees) on the axis stays at 0.25.
            controls.turn = clampf(wrapAngle(direction.y - orient.y) * 4.0f / PI, -TURN_AXIS_LIMIT,
                                   TURN_AXIS_LIMIT);
            controls.forward = 1;
            if (distance >= COLONEL_RUN_DISTANCE || isTarget) controls.run = 1;
        }
    } else if (isTarget) {
        if (weaponDrawn) {
            const int32_t state = currentState();
            // No press while he still walks or runs: stopping comes first, because forward stays 0
            // in this branch and applyControls then asks for the stand.
            if (state != COLONEL_STATE_WALK && state != COLONEL_STATE_RUN) controls.fire = 1;
        } else {
            controls.draw = 1;
        }
        controls.turn = clampf(bearing * 4.0f / PI, -TURN_AXIS_LIMIT, TURN_AXIS_LIMIT);
        // Close enough to the bearing, less than about 0.196 radians off, he stops turning while
        // he fires. At the limit he keeps turning.
        if (controls.fire && controls.turn > -TURN_AXIS_LIMIT && controls.turn < TURN_AXIS_LIMIT)
            controls.turn = 0.0f;
    }
    // The head toward the goal.
    const float wanted = clampf(bearing, -HEAD_LIMIT, HEAD_LIMIT);
    // The head swings by at most PI radians a second, so from the centre to the 45 degree limit
    // takes a quarter of a second. The early returns above leave the head where it was.
    const float stepLimit = dt * PI;
    headAngles.y += clampf(wanted - headAngles.y, -stepLimit, stepLimit);
}

// --- The frame ------------------------------------------------------------------------------------

int CColonel::applyControls(float turnLimit) {
    // In other states, or in the air, the controls stay untouched: no turn is set and a fire press
    // survives for the struggle test in process.
    const int32_t state = currentState();
    if (state >= COLONEL_STATE_STAND && state <= COLONEL_STATE_BACK && onGround) {
        int32_t wanted = COLONEL_STATE_STAND;
        if (controls.forward && controls.run)
            wanted = COLONEL_STATE_RUN;
        else if (controls.forward)
            wanted = COLONEL_STATE_WALK;
        // The draw switch beats walking and backing: it flips the flag once, clears the press and
        // makes him stand. Back in turn beats forward.
        if (controls.draw) {
            controls.draw = 0;
            weaponDrawn = weaponDrawn ? 0 : 1;
            wanted = COLONEL_STATE_STAND;
        } else if (controls.back) {
            wanted = COLONEL_STATE_BACK;
        }
        if (controls.fire) {
            controls.fire = 0;
            if (!weaponDrawn && controlType != 2) {
                // The action search: the first that answers ends it; nothing used, the press is
                // spent all the same.
                if (!useActorInFront()) {
                    const int door = useDoorInFront();
                    if (door != 0) {
                        if (door != 1) useKeyOnDoor();
                    } else if (!talkToNearby() && useLeverInFront()) {
                        releaseLever();
                    }
                }
            }
        }
        turn = controls.turn * turnLimit;
        if (wanted != state) requestState(wanted);
    }
    return currentState() == COLONEL_STATE_DEAD ? 0 : 1;
}

void CColonel::process() {
    const float dt = gFrameSeconds;
    // 1.
    if (!updateTimers(dt)) return;
    invulnerabilityTime = std::fmax(invulnerabilityTime - dt, 0.0f);
    // 2. The motion; events 100 and 101 are not his.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    if (modelInstance.modelPtr && modelInstance.getMotionList()) {
        // advance uses up time from left and stops at an event, so the loop goes on with the rest
        // of the frame. It ends when no event came or no time was used; 64 rounds bound it in case
        // many events share a moment.
        float left = dt;
        for (int round = 0; round < 64 && left > 0.0f; ++round) {
            const float before = left;
            const int32_t event = modelInstance.advance(left);
            if (event != 0 && event != EVENT_IGNORED_A && event != EVENT_IGNORED_B)
                playFootEvent(event);
            if (event == 0 || left >= before) break;
        }
    }
    // 3. - 4.
    if (controlType == 2) companionAI(dt);
    const float turnLimit = dt * 4.0f * PI;
    // 5. - 6.
    if (followPath(dt)) {
        switch (followStatus) {
        case 1:
            requestState(COLONEL_STATE_WALK);
            break;
        case 2:
            requestState(COLONEL_STATE_RUN);
            break;
        case 3:
            requestState(COLONEL_STATE_STAND);
            consolePrintf(gConsole, "%s confused while walking to scriptDest!\n", name);
            break;
        default:
            requestState(COLONEL_STATE_STAND);
            break;
        }
    } else if (!applyControls(turnLimit)) {
        return;
    }
    // 7. Held, or moved.
    if (grabbedBy) {
        CMorvexActor* grabber = grabbedBy;
        // For this kind of hold he turns his front or his back to the holder, whichever is nearer:
        // a bearing of 3.0 becomes -0.14. The turn is limited to PI radians a second.
        if (grabbedType == 0) {
            CVector local;
            worldToLocal(local, grabber->position());
            float heading = std::atan2(local.x, local.z);
            if (heading > HALF_PI) heading -= PI;
            if (heading < -HALF_PI) heading += PI;
            heading = clampf(heading, -PI * dt, PI * dt);
            setOrientation(CVector(orient.x, orient.y + heading, orient.z));
        }
        CCharacter* holder = static_cast<CCharacter*>(actorCast(grabber, gTypeCCharacter.hash));
        const CVector root =
            modelInstance.modelPtr ? modelInstance.getBoneOrigin(0) : CVector(0, 0, 0);
        // The hold ends when the holder is no character or moveToward returns 0. No gravity and no
        // move are applied in this branch.
        if (!holder || !holder->moveToward(this, root)) {
            grabbedBy = nullptr;
            requestState(COLONEL_STATE_STAND);
        } else if (controls.fire) {
            requestState(COLONEL_STATE_STRUGGLE);
        }
    } else {
        // Speed is updated before it is used: from rest with dt 0.1 the velocity becomes -3.2 and
        // the fall in this frame is 0.32.
        velocity.y -= GRAVITY * dt;
        const CVector delta(modelInstance.movement.x + step.x,
                            modelInstance.movement.y + step.y + velocity.y * dt,
                            modelInstance.movement.z + step.z);
        // Both are already summed in delta, so they are cleared before the move and cannot be
        // applied twice.
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
        step = CVector(0.0f, 0.0f, 0.0f);
        move(delta);
    }
    applyTurn();
    // 8. The pose, the head, the animation.
    if (modelInstance.modelPtr && modelInstance.getMotionList()) {
        modelInstance.computePose();
        const int32_t head = gColonelBones[eGabHead];
        // The turn has to follow computePose, whose head rotation it blends from. With the weight
        // at 1 the steered angles replace that rotation fully; the dead keep the motion's own
        // head.
        if (getDeathState() == 0 && head >= 0) {
            CQuat yaw, pitch;
            yaw.setRotationY(headAngles.y);
            pitch.setRotationX(headAngles.x);
            CQuat& bone = modelInstance.boneRotations[head];
            bone = CQuat::slerp(bone, CQuat::multiply(pitch, yaw), headWeight);
        }
    }
    animate(dt);
}

// --- Damage ---------------------------------------------------------------------------------------

void CColonel::takeDamage(SDamageInfo& damage) {
    if (invulnerabilityTime > 0.0f || gGame->godModeFlag || !gGame->allowDamageFlag)
        damage.amount = 0.0f;
    // The time restarts on each call, also when the amount was just set to 0.
    invulnerabilityTime = COLONEL_POST_HIT_SECONDS;
    hitPoints -= damage.amount;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // The state check keeps a further hit from restarting the death motion and adding the
        // flies again.
        const int32_t state = currentState();
        if (state != COLONEL_STATE_DIE && state != COLONEL_STATE_DEAD) {
            releaseFromGrabber();
            requestState(COLONEL_STATE_DIE);
            gGore->addFlies(this, FLIES_COUNT, FLIES_PACE, nullptr);
        }
    } else if (damage.amount > 0.0f) {
        requestState(COLONEL_STATE_HIT);
    }
    CHero::takeDamage(damage);
}
