// scat.cpp - CScat, the gunman: registration, his default weapon, controls, weapon layer, aim,
// target pick, arm pose, the weapon in his hand, his companion AI and his damage reactions.
#include "characters/scat.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "characters/aimpick.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/herotable.h"
#include "monsters/enemy.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "weapons/weapon.h"

// Turns control input into weapon, aim and arm. Player input or companionAI fills controls;
// applyControls turns them into body states and shots, while weaponDrawn records only the wish to
// have a weapon out. afterMovement then moves the upper-body layer toward that wish, swapping
// heldWeapon when the layer reaches a matching pose, and steers aimPitch and aimYaw toward a
// target. afterPose bends the right arm from layerBlend and those angles, and afterAnimation hangs
// the weapon on the resulting hand bone. heldWeapon can therefore differ from the inventory's
// current weapon for many frames, and code here must allow for both.
const CVector SCAT_HAND_OFFSET(0.390807f, -0.103151f, 0.109206f);
const CVector SCAT_HAND_ANGLES(0.0f, 1.5707963f, 1.5707963f); // pitch, heading, bank
const char* const SCAT_DEFAULT_WEAPON_NAME = "BaronProxy";

namespace {

constexpr float PI = 3.14159265f;
constexpr float HALF_PI = PI * 0.5f;
// 270 degrees a second, so a half turn of the arm takes about 0.67 s.
constexpr float AIM_RATE = 1.5f * PI; // radians a second
constexpr float GRABBER_DAMAGE = 5.0f;
constexpr float LASER_WEIGHT = 0.95f;
constexpr float LAYER_READY = 0.9f;
constexpr float ARM_REACH = 0.95f; // how far the arm is brought toward its aim
constexpr float NO_WEIGHT = 0.0001f;
constexpr int32_t POSE_EMPTY = 0, POSE_POCKET = 1, POSE_AIMED = 2;

float clampTo(float value, float limit) { return std::fmax(-limit, std::fmin(limit, value)); }

// Moves value toward goal the shorter way round by at most step. The result is not wrapped again,
// so callers comparing angles wrap the difference first. At 0.02 s a frame the aim step is about
// 0.094 rad, so a goal 1.0 rad away is reached on the eleventh frame.
float approach(float value, float goal, float step) {
    return value + clampTo(wrapAngle(goal - value), step);
}

// The pose the layer rests in for a weapon in hand: 0 for hold type 8, else the pocket (1).
int32_t restPose(const CWeapon* weapon) {
    // A null weapon also rests in pose 0.
    return weapon && weapon->holdType != SCAT_HOLD_SCRIPTED ? POSE_POCKET : POSE_EMPTY;
}

} // namespace

CMorvexActor* createCScat() { return new (__FILE__, __LINE__) CScat(); }

CScat::CScat()
    : heldWeapon(nullptr), aimPitch(0.0f), aimYaw(0.0f), aimTarget(nullptr), aimLocked(0),
      aimPitchGoal(0.0f), aimYawGoal(0.0f), painSound(0) {
    // -1 marks a bone not found; the pose and placement code tests for it before indexing.
    for (int32_t& bone : bones) bone = -1;
    modelInstance.setModelName("scat.dfm");
    // The order of these two actions matters: afterPose bends the arm only for index 1, the move
    // from pocket to aimed.
    addLayerAction(POSE_EMPTY, POSE_POCKET, "draw_stand2coatPocket", 0);
    addLayerAction(POSE_POCKET, POSE_AIMED, "draw_coatPocket2aimPistols", 0);
    layerActionIndex = 0;
    layerBlend = 0.0f;
    giveDefaultWeapon();
}

CScat::~CScat() = default;

SActorType* CScat::getActorType() { return &gTypeCScat; }

void CScat::giveDefaultWeapon() {
    inventory.reset();
    CMorvexActor* proxy = createActor("CBaronWeapon");
    if (!proxy) GTFO("Out of memory!");
    copyString(proxy->name, sizeof proxy->name, SCAT_DEFAULT_WEAPON_NAME);
    inventory.addItem(proxy, 0);
    inventory.select(proxy);
}

void CScat::setup() {
    CHero::setup();
    findBones(SCRIPTED_BONE_NAMES, eScriptedBoneCount, bones);
    const char* const spine1[] = {"Bip01 Spine1"};
    findBones(spine1, 1, bones + eScatSpine1);
    gestureBranchRoot = bones[eScatSpine1];
    headBone = bones[eScriptedHead];
    // He starts with the weapon put away; the first draw has to go through the layer like any
    // later one.
    weaponDrawn = 0;
}

// Both pointers are borrowed. Left set, they would be dereferenced on the next frame, heldWeapon
// in afterMovement and aimTarget in updateAim.
void CScat::actorDeleted(CMorvexActor* actor) {
    CHero::actorDeleted(actor);
    if (aimTarget == actor) aimTarget = nullptr;
    if (heldWeapon == actor) heldWeapon = nullptr;
}

// True only for the scripted hold type. With an ordinary weapon raised it stays false, because
// that aim lives in the upper-body layer and the legs keep the normal states.
bool CScat::isAimed() const {
    return weaponDrawn && heldWeapon && heldWeapon->holdType == SCAT_HOLD_SCRIPTED;
}

// --- Controls -----------------------------------------------------------------------------------

int32_t CScat::scriptWalkStateFor(int32_t outcome) const {
    // The scripted weapon has no running state, so walk and run outcomes share the aimed walk.
    if (isAimed()) return outcome == 1 || outcome == 2 ? SCAT_STATE_AIM_WALK : SCAT_STATE_AIM_STAND;
    return CScriptedHero::scriptWalkStateFor(outcome);
}

void CScat::applyControls() {
    const int32_t state = currentState();
    const bool controlState = (state >= SCRIPTED_STATE_STAND && state <= SCRIPTED_STATE_BACK) ||
                              state == SCAT_STATE_AIM_STAND || state == SCAT_STATE_AIM_WALK ||
                              state == SCAT_STATE_AIM_BACK;
    // Leaving here keeps fire and draw set, so a press made during another motion is not consumed
    // by this call.
    if (!controlState || !onGround) return;
    const bool aimed = isAimed();
    int32_t desired = aimed ? SCAT_STATE_AIM_STAND : SCRIPTED_STATE_STAND;
    if (controls.forward)
        desired = aimed ? SCAT_STATE_AIM_WALK
                        : controls.run ? SCRIPTED_STATE_RUN : SCRIPTED_STATE_WALK;
    else if (controls.back)
        desired = aimed ? SCAT_STATE_AIM_BACK : SCRIPTED_STATE_BACK;
    // Fire is cleared only when a shot goes off. While the weapon is not ready the press stays
    // pending, and updateAim keeps its target for as long as it does.
    if (controls.fire && weaponDrawn && heldWeapon && heldWeapon->holdType != SCAT_HOLD_MELEE &&
        heldWeapon->isReady()) {
        heldWeapon->fire();
        controls.fire = 0;
        if (heldWeapon->holdType == SCAT_HOLD_SCRIPTED) desired = SCAT_STATE_AIM_SHOOT;
    }
    turn += controls.turn * maxTurnRate;
    // The running state is not requested again.
    if (desired != state) requestState(desired);
    // Draw is a toggle and is cleared at once, otherwise a held flag would flip the weapon in and
    // out every frame.
    if (controls.draw) {
        controls.draw = 0;
        setDrawnWeapon(weaponDrawn ? 0 : 1);
    }
}

bool CScat::handleMotionEvent(int32_t event) {
    if (event != 100) return false;
    // The cast yields null for a grabber that is not an enemy, which makes the static_cast below
    // valid. The event counts as handled even when nobody is hurt.
    if (CMorvexActor* monster = grabbedBy ? actorCast(grabbedBy, gTypeCEnemy.hash) : nullptr) {
        SDamageInfo damage;
        damage.amount = GRABBER_DAMAGE;
        damage.source = this;
        damage.sourceCarrier = this;
        static_cast<CEnemy*>(monster)->takeDamage(damage);
    }
    return true;
}

// --- The weapon and the aim -----------------------------------------------------------------------

void CScat::afterMovement(float dt) {
    inventory.process();
    if (heldWeapon) heldWeapon->process();
    const int32_t state = currentState();
    // A hurt motion freezes the layer, so a draw or holster in progress resumes from where it
    // stopped.
    if (state != SCAT_STATE_HURT && state != SCAT_STATE_AIM_HURT) updateWeaponLayer(dt);
    bool blocked = hitPoints <= 0.0f || isDyingOrDead();
    // Weights are tested as well as the current state because a motion still blending out keeps
    // some weight after the state has changed. The count test covers models with fewer states.
    if (modelInstance.modelPtr && modelInstance.getMotionList())
        for (int32_t s : {SCAT_STATE_HURT, SCAT_STATE_AIM_HURT, SCAT_STATE_DYING, SCAT_STATE_DEAD})
            if (s < modelInstance.getMotionList()->stateCount && modelInstance.getStateWeight(s) > 0.0f)
                blocked = true;
    updateAim(dt, blocked);
}

void CScat::updateWeaponLayer(float dt) {
    if (!modelInstance.modelPtr || layerActionCount == 0) return;
    CWeapon* wanted = weaponDrawn ? inventory.getCurrentWeapon() : nullptr;
    // 1. The scripted weapon is let go standing.
    if (heldWeapon && heldWeapon != wanted && heldWeapon->holdType == SCAT_HOLD_SCRIPTED) {
        if (currentState() != SCRIPTED_STATE_STAND) {
            requestState(SCRIPTED_STATE_STAND);
        } else {
            heldWeapon->setWeaponState(WEAPON_STATE_INVENTORY);
            heldWeapon = nullptr;
        }
    }
    // 2. Up to two passes of the layer.
    float time = dt;
    // The second pass lets a frame that reaches a swap pose start on the next action with the time
    // left.
    for (int pass = 0; pass < 2 && time > 0.0f; ++pass) {
        // Drawing an ordinary weapon: nothing is held, so the target is pose 1; there it enters
        // the hand, held equals wanted, and the target becomes 2. Putting it away: wanted is null,
        // so the target is 1 again; there it leaves the hand and the target becomes 0.
        int32_t target;
        if (heldWeapon != wanted)
            target = heldWeapon ? restPose(heldWeapon)
                                : (wanted && wanted->holdType != SCAT_HOLD_SCRIPTED ? POSE_POCKET
                                                                                    : POSE_EMPTY);
        else
            target = heldWeapon && heldWeapon->holdType != SCAT_HOLD_SCRIPTED ? POSE_AIMED
                                                                              : POSE_EMPTY;
        const int32_t pose = advanceLayerAction(time, target);
        if (pose >= 0 && heldWeapon != wanted) {
            // Release comes before taking, so two ordinary weapons can be swapped in one visit to
            // pose 1. Changing to the scripted weapon needs a further move to pose 0 before it is
            // taken.
            if (heldWeapon && pose == restPose(heldWeapon)) {
                heldWeapon->setWeaponState(WEAPON_STATE_INVENTORY);
                heldWeapon = nullptr;
            }
            if (weaponDrawn && wanted && !heldWeapon && pose == restPose(wanted)) {
                heldWeapon = wanted;
                heldWeapon->setWeaponState(WEAPON_STATE_HAND);
                if (heldWeapon->holdType == SCAT_HOLD_SCRIPTED) requestState(SCAT_STATE_DRAW);
            }
        }
        chooseNextLayerAction(target);
    }
}

void CScat::updateAim(float dt, bool blocked) {
    aimLocked = 0;
    if (currentState() == SCRIPTED_STATE_RUN) blocked = true;
    if (aimMode != 0 && controlType != 2) {
        // The goal follows the pitch just steered, so the approach below has nothing to undo; only
        // the yaw is eased back to 0.
        aimPitch = clampTo(aimPitch + controls.pitch * 2.0f * PI * dt, HALF_PI);
        aimPitchGoal = aimPitch;
        aimYawGoal = 0.0f;
    } else {
        // A target is picked afresh only while fire is not pending, so it cannot change between
        // the press and the shot.
        if (!weaponDrawn || blocked)
            aimTarget = nullptr;
        else if (!controls.fire)
            aimTarget = pickTarget();
        // Firing with no target snaps the arm straight ahead instead of easing it there.
        if (controls.fire && !aimTarget) {
            aimPitch = aimYaw = aimPitchGoal = aimYawGoal = 0.0f;
        } else if (aimTarget) {
            CVector points[ACTOR_MAX_AIM_POINTS];
            CVector aim;
            if (aimTarget->getAimPoints(points) > 0) {
                aim = points[0];
            } else {
                // Without aim points the box centre serves; it is in the target's own space and
                // must be taken to world space.
                CBoundingBox3D box;
                aimTarget->getBoundingBox(box);
                aimTarget->localToWorld(aim, box.centre());
            }
            CVector local;
            worldToLocal(local, aim);
            const int32_t fore = bones[eScriptedRForeArm];
            const CVector from =
                fore >= 0 && modelInstance.modelPtr ? modelInstance.getBoneOrigin(fore) : CVector();
            // Angles are measured from the forearm, or from his origin if that bone is missing.
            // Upward is negative pitch: a point 1 ahead and 1 above gives yaw 0 and pitch -45
            // degrees.
            const float dx = local.x - from.x, dy = local.y - from.y, dz = local.z - from.z;
            aimYawGoal = std::atan2(dx, dz);
            aimPitchGoal = std::atan2(-dy, std::hypot(dx, dz));
        }
    }
    aimPitch = approach(aimPitch, aimPitchGoal, AIM_RATE * dt);
    aimYaw = approach(aimYaw, aimYawGoal, AIM_RATE * dt);
    // blocked is tested here too, since the manual branch leaves aimTarget as it was.
    if (aimTarget && !blocked && std::fabs(wrapAngle(aimPitchGoal - aimPitch)) < SCAT_AIM_LOCK &&
        std::fabs(wrapAngle(aimYawGoal - aimYaw)) < SCAT_AIM_LOCK)
        aimLocked = 1;
}

CMorvexActor* CScat::pickTarget() { return pickAimTarget(*this, aimTarget, 1); }

void CScat::afterPose() {
    if (!modelInstance.modelPtr || layerActionIndex < 0 || layerActionIndex >= layerActionCount)
        return;
    // The layer fades with the empty pose and gives way to the listed body states. With the empty
    // pose at 0.2 and a hurt state at 0.3, the weight is 1 - 0.2 - 0.3 = 0.5.
    float weight = 1.0f - getGestureWeight(POSE_EMPTY);
    const CMotionList* list = modelInstance.getMotionList();
    for (int32_t s : {SCAT_STATE_DYING, SCAT_STATE_DEAD, SCAT_STATE_HURT, SCAT_STATE_AIM_HURT, 14})
        if (list && s < list->stateCount) weight -= modelInstance.getStateWeight(s);
    weight = std::fmax(0.0f, std::fmin(1.0f, weight));
    if (weight <= NO_WEIGHT) return;
    const SLayerAction& action = layerActions[layerActionIndex];
    const float t = layerBlend;
    // The blend is mapped onto frames 0 to frames - 1: 21 frames at t 0.5 gives frame 10. The
    // lower bound covers an action with no frames.
    modelInstance.blendPose(action.motion, std::fmax(t * float(action.frames - 1), 0.0f), weight,
                            bones[eScatSpine1], defaultBoneWeight);
    const int32_t upper = bones[eScriptedRUpperArm];
    const int32_t fore = bones[eScriptedRForeArm];
    if (layerActionIndex != 1 || t <= 0.0f || upper < 0 || fore < 0) return;
    CQuat base, aim;
    base.setAngles(CVector(0.0f, -HALF_PI, -HALF_PI));
    aim.setAngles(CVector(aimPitch, aimYaw, 0.0f));
    const CQuat goal = CQuat::multiply(base, aim);
    CQuat* pose = modelInstance.boneRotations;
    // The nested blends carry the upper arm 0.95 * t of the way to the goal, about 0.475 at t 0.5;
    // the forearm branch is then blended by t itself.
    pose[upper] = CQuat::slerp(pose[upper], CQuat::slerp(pose[upper], goal, ARM_REACH), t);
    modelInstance.blendBranchToRotation(goal, t, fore, defaultBoneWeight);
}

void CScat::afterAnimation(float) {
    if (heldWeapon && heldWeapon->holdType != SCAT_HOLD_SCRIPTED) placeHeldWeapon();
}

void CScat::placeHeldWeapon() {
    const int32_t hand = bones[eScriptedRHand];
    if (!heldWeapon || hand < 0 || !modelInstance.modelPtr) return;
    CXform grip, body;
    grip.set(SCAT_HAND_OFFSET, SCAT_HAND_ANGLES);
    body.set(position(), orient);
    // Applied left to right: grip to hand bone, hand bone to body, body to world. The bone
    // transforms must already hold the finished pose, or the weapon trails the hand.
    const CXform world =
        CXform::multiply(CXform::multiply(grip, modelInstance.boneTransforms[hand]), body);
    CVector angles;
    world.getAngles(angles);
    heldWeapon->setPosition(world.getTranslation(), angles);
}

int CScat::render() {
    const int shown = CCharacter::render();
    if (heldWeapon) {
        heldWeapon->render();
        // The scripted weapon is aimed by the body, so its layer counts as settled in the empty
        // pose; others must be almost fully in the aimed pose.
        const int32_t aimedPose =
            heldWeapon->holdType == SCAT_HOLD_SCRIPTED ? POSE_EMPTY : POSE_AIMED;
        if (getGestureWeight(aimedPose) > LASER_WEIGHT) heldWeapon->traceBullet();
    }
    return shown;
}

// --- The companion AI -----------------------------------------------------------------------------

CMorvexActor* CScat::chooseFightTarget() {
    if (AITask != HERO_TASK_KILL && AITask != HERO_TASK_GUARD) return nullptr;
    const CWeapon* current = inventory.getCurrentWeapon();
    if (!current || current->ammoCount <= 0) return nullptr;
    float distance = SCRIPTED_AIM_START;
    CMorvexActor* found = findAimTarget(distance);
    return found && distance < SCAT_FIGHT_RANGE ? found : nullptr;
}

void CScat::companionAI(float dt) {
    if (AITask == HERO_TASK_STAND) return;
    // Cleared on each call, so whatever he still wants must be set again below.
    controls = SPlayerControls();
    CMorvexActor* fightTarget = chooseFightTarget();
    const bool fighting = fightTarget != nullptr;
    // Draw toggles, so it is set only when the weapon's state disagrees with the need. It comes
    // before the target test so he can put the weapon away with nobody to follow.
    if (fighting != (weaponDrawn != 0)) controls.draw = 1;
    CMorvexActor* target = fighting ? fightTarget : gLocalHero;
    if (!target || target == this) return;
    const CVector at = target->position();
    // On guard the distance is taken as 0, which keeps him from walking as long as the near
    // distances are positive. Height is ignored.
    const float d = AITask == HERO_TASK_GUARD ? 0.0f : std::hypot(at.x - location.x, at.z - location.z);
    if (heldWeapon && heldWeapon->holdType == SCAT_HOLD_SCRIPTED) {
        if (d >= SCAT_SCRIPTED_NEAR)
            aiWalkToward(at, d, fighting);
        else if (currentState() == SCAT_STATE_AIM_STAND && weaponDrawn)
            controls.fire = 1;
    } else if (heldWeapon) {
        if (d >= SCAT_ARM_NEAR) {
            aiWalkToward(at, d, fighting);
        } else {
            if (weaponDrawn && fighting) {
                // A shot needs the arm raised and both angles on target; the body turns toward the
                // enemy meanwhile.
                if (layerBlend > LAYER_READY && aimLocked) controls.fire = 1;
                turnToward(at);
            }
            controls.forward = controls.run = 0;
        }
    }
    aiTurnHeadToward(at, dt);
}

// --- Damage -----------------------------------------------------------------------------------------

void CScat::hurtReaction() {
    requestState(isAimed() ? SCAT_STATE_AIM_HURT : SCAT_STATE_HURT);
    cryUnlessCrying(painSound, "scat-hurt-?.wav");
}

void CScat::takeDamage(SDamageInfo& damage) {
    // The base class goes first because the test below reads the hit points it leaves.
    CScriptedHero::takeDamage(damage);
    if (hitPoints <= 0.0f) playSound("scat-die-?.wav");
}
