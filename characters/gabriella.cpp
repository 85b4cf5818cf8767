// gabriella.cpp - CGabriella: registration, construction and set-up, the stored block, the motion
// events, damage, the carry transform of lights, the companion behaviour and the frame's step
// (movement, the draw and light switches, the blends, aiming, firing, the pick-up search, the
// arm reach and the aiming pose).
#include "characters/gabriella.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/simrandom.h"
#include "characters/aimpick.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/enemy.h"
#include "props/boxactor.h"
#include "props/ladder.h"
#include "props/lightactor.h"
#include "sets/set.h"
#include "weapons/crossbow.h"
#include "weapons/dynamite.h"
#include "weapons/firearms.h"
#include "weapons/gore.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

// Steps the heroine through a frame and answers for her damage, carried items and stored
// references. process runs the motion and its events first, then picks one way of moving (ladder,
// held, pushing, scripted path or free), then updates the draw, light and aim blends that
// buildPose lays over the motion. The weapon is placed from the finished pose and fires after
// that, so this order matters. Actions started by a button mostly set a pending object and request
// a state, and motion events complete them in later frames. Bone and motion indices are shared
// between instances and come from setup.
const char* const GAB_BONE_NAMES[eGabBoneCount] = {
    "Bip01 head",       "Bip01 L Clavicle", "Bip01 R Clavicle", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L ForeArm",  "Bip01 R ForeArm",  "Bip01 L Foot",
    "Bip01 R Foot",     "Bip01 L Thigh",    "Bip01 R Thigh",    "Bip01 L Calf",
    "Bip01 R Calf",     "Bip01 L Hand",     "Bip01 R Hand",     "Bip01 Spine2",
    "Bip01 Spine"};

// Holds the bone and motion indices found in setup, and the spine factor that lightSwitch writes
// and aimingPose reads later in the same step.
SGabriellaShared gGabriellaShared;

namespace {

constexpr float PI = 3.14159265f;
constexpr float HALF_PI = 1.5707964f;
// Walking speeds per full motion weight.
constexpr float WALK_SPEED = 4.242857f;
constexpr float RUN_SPEED = 12.222222f;
constexpr float BACK_SPEED = 2.1052632f;
constexpr float STRAFE_SPEED = 2.0f;
// The weapon's grips.
const CVector HAND_GRIP(0.51f, -0.02f, 0.09f);
// The holster offset and angles are in the space of the right thigh bone; placeWeapon uses them
// until drawBlend reaches the in-hand threshold.
const CVector HOLSTER_GRIP(0.2f, -0.315f, 0.0f);
const CVector HOLSTER_ANGLES(1.5707964f, 0.0f, 0.35f);
// The draw and holster sounds' thresholds.
constexpr float DRAW_SOUND_AT = GAB_WEAPON_IN_HAND - 0.15f;
// Both sounds lead the moment the weapon changes place: drawing covers 0.15 at 1 / 1.1 a second,
// holstering 0.14 at 1 / 1.2, which is about 0.17 seconds either way.
constexpr float HOLSTER_SOUND_AT = GAB_WEAPON_IN_HAND + 0.14f;
// Light pitch limits.
constexpr float LIGHT_PITCH_LOW_HUNG = -1.0471976f;
// Just short of a right angle, as is the upper limit; a hanging light may only go to -60 degrees.
constexpr float LIGHT_PITCH_LOW = -1.5629814f;
constexpr float LIGHT_PITCH_HIGH = 1.5629814f;
constexpr float LIGHT_BLEND_MAX = 0.9f;
// Companion behaviour.
constexpr float TURN_AXIS_LIMIT = 0.25f;
// On the turn axis, not in radians: 0.05 stands for a bearing of about 0.039 radians, a little
// over 2 degrees.
constexpr float AIM_AXIS_WINDOW = 0.05f;
constexpr float LINE_BEYOND_TARGET = 3.0f;
constexpr float NO_TARGET = 9999.9f;
// Aiming.
constexpr float AIM_RISE_SECONDS = 0.3f;
// Pushing.
constexpr float PUSH_NEAR = 1.0f, PUSH_FAR = 5.0f, PUSH_REACH = 3.0f;
constexpr float PUSH_BEARING = 0.7853982f;
// Pick-up search.
const CVector REACH_POINTS[3] = {
    CVector(-0.08f, 0.44f, 1.92f), CVector(-0.65f, 0.0f, 2.12f), CVector(0.0f, 0.0f, 2.0f)};
constexpr float PICKUP_HEIGHT = 2.0f;
constexpr float PICKUP_REACH_SQUARED = 4.0f;
// A cosine: she has to stand within about 37 degrees of the line straight behind the object's
// back.
constexpr float BACK_TURNED = -0.8f;
// Arm reach.
constexpr float ARM_RELAX_SECONDS = 0.5f;
// Pulling in is ten times as fast as relaxing, so an arm leaves an obstacle quickly and returns
// softly.
constexpr float ARM_PULL_SECONDS = 0.05f;
constexpr float EMPTY_HAND_REACH = 0.5f;
constexpr float CLAVICLE_LOWERED = 0.3f;
constexpr int ARM_REACH_STEPS = 7;
// Damage.
constexpr int32_t FLIES_COUNT = 50;
constexpr float FLIES_PACE = 50.0f;
constexpr float VOICE_DELAY_LOW = 0.25f, VOICE_DELAY_HIGH = 0.4f;
constexpr int32_t HERO_NUMBER_STRANGER = 2;
constexpr float KICK_LOW = 10.0f, KICK_HIGH = 15.0f, KICK_BLEED = 0.2f;
constexpr float GRAVITY = 32.0f;
constexpr int32_t HOLD_TYPE_MELEE = 7;
// The ladder search and the way off a ladder's top.
constexpr float LADDER_HEIGHT = 5.0f, LADDER_REACH = 3.0f, LADDER_SIDEWAYS = 0.3f;
// The angle is 10 degrees to either side.
constexpr float LADDER_NEAR = 0.5f, LADDER_FAR = 3.0f, LADDER_ANGLE = 0.1745329f;
constexpr float LADDER_STAND = 2.0f;
const CVector LADDER_EXIT(0.0f, 0.5f, 4.0f);

bool isOfClass(CMorvexActor* actor, const SActorType& type) {
    return actor && actorCast(actor, type.hash) != nullptr;
}

CLightActor* asLight(CMorvexActor* actor) {
    return static_cast<CLightActor*>(actor ? actorCast(actor, gTypeCLightActor.hash) : nullptr);
}

// A reference of the block; the registry's reserved markers name no actor here.
void ioReference(CMorvexActor** reference, const char* key) {
    ioActorPointer(reference, key);
    const uintptr_t value = reinterpret_cast<uintptr_t>(*reference);
    if (value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST)
        propertyIoError("Actor pointer", key);
}

float clampf(float value, float low, float high) { return std::fmax(low, std::fmin(high, value)); }

// Moves value toward target by at most step.
float approach(float value, float target, float step) {
    // Never passes the target: 0.9 toward 1.0 with a step of 0.3 gives 1.0, and a value already
    // there stays.
    if (value < target) return std::fmin(target, value + step);
    return std::fmax(target, value - step);
}

// The bearing of a point in the actor's own space (0 straight ahead, positive to the right).
float bearingOf(const CVector& local) { return std::atan2(local.x, local.z); }

// Rises with a set bit by dt / 1.1, falls by dt / 1.2, within 0 and 1.
float followBit(float blend, bool set, float dt) {
    return clampf(set ? blend + dt / 1.1f : blend - dt / 1.2f, 0.0f, 1.0f);
}

} // namespace

CMorvexActor* createCGabriella() { return new (__FILE__, __LINE__) CGabriella(); }

CGabriella::CGabriella()
    : armsState(0), raiseBlend(0.0f), drawBlend(0.0f), armsBlend(0.0f), lightBlend(0.0f),
      lightPitch(GAB_LIGHT_PITCH_OTHER), fireState(GAB_FIRE_IDLE), leftArmBlend(0.0f),
      rightArmBlend(0.0f), aimTarget(nullptr), aimPitch(0.0f), aimHeading(0.0f), curPitch(0.0f),
      curHeading(0.0f), shotTimer(0.0f), aimWeight(0.0f), throwPower(GAB_THROW_POWER_MIN) {
    modelInstance.setModelName("gabriela.dfm");
    // The inventory may have no current weapon at this point; then there is no gun model to name.
    if (CWeapon* gun = inventory.getCurrentWeapon()) gun->model.setModelName("gabgun.kfm");
    clothList.add("gabcoat.cth");
}

CGabriella::~CGabriella() = default;

SActorType* CGabriella::getActorType() { return &gTypeCGabriella; }

void CGabriella::setup() {
    CHero::setup();
    if (hasModel()) {
        CSkeleton* skeleton = modelInstance.getSkeleton();
        // The name table is read with the same index the bones are stored under, so its order has
        // to match the eGab constants.
        for (int i = 0; i < eGabBoneCount; ++i)
            gGabriellaShared.bones[i] = skeleton->findBone(GAB_BONE_NAMES[i], 1);
        const CMotionList* list = modelInstance.getMotionList();
        if (!list) GTFO("CGabriella::setup - %s has no motions", modelInstance.getModelName());
        gGabriellaShared.drawMotion = list->findMotion("gab draw", 1);
        gGabriellaShared.shootMotion = list->findMotion("gab shoot", 1);
        gGabriellaShared.crossbowShootMotion = list->findMotion("gab crossbow shoot", 1);
        // getCarryObjToBodyXForm finds the carrying bones here: hand 0 is the left, hand 1 the
        // right.
        carryHands[0].bone = gGabriellaShared.bones[eGabLHand];
        carryHands[1].bone = gGabriellaShared.bones[eGabRHand];
    }
    // Cleared with or without a model, so she starts with no push, lever or climb under way.
    pushedObject = nullptr;
    leverToPull = nullptr;
    ladderToClimb = nullptr;
}

// --- Small helpers --------------------------------------------------------------------------------

int32_t CGabriella::currentState() const {
    // The answer -1 belongs to none of the state groups tested in freeMovement and process, so a
    // heroine without motions neither walks by the controls nor takes root movement.
    if (!modelInstance.modelPtr || !modelInstance.getMotionList()) return -1;
    return modelInstance.getCurrentMotion()->state;
}

// While motions blend, several states can carry weight at once, so callers compare or add weights
// instead of asking for one state. A state the list lacks counts as 0.
float CGabriella::stateWeight(int32_t state) const {
    const CMotionList* list = modelInstance.modelPtr ? modelInstance.getMotionList() : nullptr;
    if (!list || state < 0 || state >= list->stateCount) return 0.0f;
    return modelInstance.getStateWeight(state);
}

// A request outside the motion list is ignored and the current motion goes on; callers get no
// answer and cannot assume the change took place.
void CGabriella::requestState(int32_t state) {
    const CMotionList* list = modelInstance.modelPtr ? modelInstance.getMotionList() : nullptr;
    if (!list || state < 0 || state >= list->stateCount) return;
    modelInstance.setDesiredState(state, 0);
}

bool CGabriella::isBusy() const {
    // The cast is needed because getDeathState is not const. process stores the result once a
    // frame, so an action that starts later in the frame counts as busy only from the next one.
    return const_cast<CGabriella*>(this)->getDeathState() != 0 || grabbedBy || pushedObject ||
           ladderToClimb || stateWeight(GAB_STATE_HIT) > 0.0f ||
           stateWeight(GAB_STATE_NO_DEATH_A) > 0.0f || stateWeight(GAB_STATE_NO_DEATH_B) > 0.0f ||
           stateWeight(GAB_STATE_DOOR) > 0.0f;
}

// --- Overrides ------------------------------------------------------------------------------------

void CGabriella::setDrawnWeapon(int drawn) {
    // Only the target bits change here. The weapon and the arms follow over about a second through
    // the blends in updateBlends.
    armsState = drawn ? (GAB_ARMS_RAISED | GAB_ARMS_DRAWN) : 0;
}

int CGabriella::getDrawnWeapon() { return armsState != 0 ? 1 : 0; }

// The aim target is kept from frame to frame, and updateAim calls into it, so it has to be dropped
// when that actor goes.
void CGabriella::actorDeleted(CMorvexActor* actor) {
    if (aimTarget == actor) aimTarget = nullptr;
    CHero::actorDeleted(actor);
}

int CGabriella::render() {
    const int drawnNow = CHero::render();
    if (!drawnNow) return 0;
    if (CWeapon* weapon = currentWeapon()) {
        weapon->render();
        if (drawBlend > 0.9f) {
            CDynamite* dynamite =
                static_cast<CDynamite*>(actorCast(weapon, gTypeCDynamite.hash));
            // Dynamite at rest has no flight to trace. It gets a throw velocity in firingSequence
            // during the wind-up, and from then on traceBullet runs for it too.
            const bool idleDynamite = dynamite && dynamite->throwVelocity.x == 0.0f &&
                                      dynamite->throwVelocity.y == 0.0f &&
                                      dynamite->throwVelocity.z == 0.0f;
            if (!idleDynamite) weapon->traceBullet();
        }
    }
    return drawnNow;
}

int CGabriella::renderTransparent() {
    if (CWeapon* weapon = currentWeapon()) weapon->renderTransparent();
    CHero::renderTransparent();
    return 1;
}

void CGabriella::archive() {
    CHero::archive();
    const int32_t version = gVersionCGabriella;
    // The stored order is part of the format: the four references come first, and version 2 alone
    // adds the two carried objects. Other versions have none of these fields.
    if (version == 2 || version == 3) {
        ioReference(&objectToPickUp, "objectToPickUp");
        ioReference(&doorToOpen, "doorToOpen");
        ioReference(&leverToPull, "leverToPull");
        ioReference(&ladderToClimb, "ladderToClimb");
    }
    if (version == 2) {
        ioReference(&carryHands[0].item, "lhCarryObject");
        ioReference(&carryHands[1].item, "rhCarryObject");
    }
}

// --- Damage ---------------------------------------------------------------------------------------

void CGabriella::takeDamage(SDamageInfo& damage) {
    // 1. The post-hit time and the game's switches.
    if (invulnerabilityTime > 0.0f || gGame->godModeFlag || !gGame->allowDamageFlag)
        damage.amount = 0.0f;
    // The time restarts on each call, even when the amount was set to 0 just above.
    invulnerabilityTime = GAB_POST_HIT_SECONDS;
    // 2. - 4.
    hitPoints -= damage.amount;
    const bool voiced = gGame->heroNumber != HERO_NUMBER_STRANGER;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // In either of these two states the death is not started again, so the motion, the voice
        // and the flies are not repeated by a further hit.
        const int32_t state = currentState();
        if (state != GAB_STATE_NO_DEATH_A && state != GAB_STATE_NO_DEATH_B) {
            releaseFromGrabber();
            // An even draw between two death motions: 50 or less takes B, the rest A.
            requestState(randomFloat(0.0f, 100.0f) <= 50.0f ? GAB_STATE_DIE_B : GAB_STATE_DIE_A);
            if (voiced)
                playSoundDelayed("gb-die[1,6].wav", randomFloat(VOICE_DELAY_LOW, VOICE_DELAY_HIGH));
            gGore->addFlies(this, FLIES_COUNT, FLIES_PACE, nullptr);
        }
    } else if (damage.amount > 0.0f) {
        // On the ladder the climbing motion's root movement carries her, so a hit there does not
        // replace that motion; the voice still plays.
        if (!ladderToClimb) requestState(GAB_STATE_HIT);
        if (voiced)
            playSoundDelayed("gb-hit[1,6].wav", randomFloat(VOICE_DELAY_LOW, VOICE_DELAY_HIGH));
    }
    // 5. - 6.
    if (damage.amount > 0.0f) gGame->showHealthGauge();
    CHero::takeDamage(damage);
}

// --- Carrying -------------------------------------------------------------------------------------

CXform CGabriella::getCarryObjToBodyXForm(int hand) {
    // The grip lies 0.4 out from the hand bone, mirrored for left and right. Another hand number
    // gives no offset and finds no light below.
    const CVector grip = hand == 0 ? CVector(-0.4f, 0.0f, 0.0f)
                                   : hand == 1 ? CVector(0.4f, 0.0f, 0.0f) : CVector(0, 0, 0);
    CLightActor* light = hand >= 0 && hand < CHARACTER_CARRY_HANDS ? asLight(carryHands[hand].item)
                                                                   : nullptr;
    if (!light) {
        CXform offset;
        offset.setIdentity();
        offset.setTranslation(grip);
        CXform bone;
        bone.setIdentity();
        // An unset or out-of-range bone leaves the identity, which puts the item at the grip
        // offset from her own origin.
        if (hand >= 0 && hand < CHARACTER_CARRY_HANDS && carryHands[hand].bone >= 0 &&
            carryHands[hand].bone < MAX_BONES)
            bone = modelInstance.boneTransforms[carryHands[hand].bone];
        // The left factor is applied first: the point is moved to the grip, then carried along by
        // the bone. The products below read the same way.
        return CXform::multiply(offset, bone);
    }
    CBoundingBox3D box;
    light->getBoundingBox(box);
    CVector handle = box.centre();
    CXform turn;
    turn.setIdentity();
    switch (light->lightType) {
    case LIGHT_TYPE_LANTERN:
    case LIGHT_TYPE_GLOBE:
        handle.y = box.maximum.y;
        break;
    case LIGHT_TYPE_FLASHLIGHT:
        // The handle is 30 percent of the length from the low end: a box from -1 to 1 along z is
        // held at -0.4.
        handle.z = 0.7f * box.minimum.z + 0.3f * box.maximum.z;
        // The two hands turn the light a quarter in opposite directions, as the hand bones mirror
        // each other.
        if (hand == 0) turn.setRotationZ(-HALF_PI);
        if (hand == 1) turn.setRotationZ(HALF_PI);
        break;
    default:
        GTFO("Don't know how to carry light %s", light->name);
    }
    CXform bone;
    bone.setIdentity();
    if (carryHands[hand].bone >= 0 && carryHands[hand].bone < MAX_BONES)
        bone = modelInstance.boneTransforms[carryHands[hand].bone];
    // The handle on the grip point; a flashlight also takes the turned hand's angles.
    CXform result;
    result.setIdentity();
    // The order counts: the handle goes to the origin first, so that the turn pivots about it, and
    // only then out to the grip and into the hand.
    result.setTranslation(CVector(-handle.x, -handle.y, -handle.z));
    if (light->lightType == LIGHT_TYPE_FLASHLIGHT) result = CXform::multiply(result, turn);
    CXform gripOffset;
    gripOffset.setIdentity();
    gripOffset.setTranslation(grip);
    result = CXform::multiply(result, gripOffset);
    result = CXform::multiply(result, bone);
    if (light->lightType != LIGHT_TYPE_FLASHLIGHT) {
        // The other lights hang without rotation: only the grip point follows the hand.
        CVector at;
        bone.transformPoint(at, grip);
        CXform level;
        level.setIdentity();
        // With a handle 0.5 above the light's origin, the origin ends up 0.5 below the grip point,
        // whatever way the hand is tilted.
        level.setTranslation(CVector(at.x - handle.x, at.y - handle.y, at.z - handle.z));
        return level;
    }
    return result;
}

// --- Motion events --------------------------------------------------------------------------------

void CGabriella::handleMotionEvents(float dt) {
    if (!modelInstance.modelPtr || !modelInstance.getMotionList()) return;
    float left = dt;
    // advance takes the used time off left and returns at an event, so several events in one frame
    // are handled in turn. No event, no progress or 64 rounds ends the loop.
    for (int round = 0; round < 64 && left > 0.0f; ++round) {
        const float before = left;
        const int32_t event = modelInstance.advance(left);
        if (event != 0) handleMotionEvent(event);
        if (event == 0 || left >= before) break;
    }
}

// Events finish what the buttons began: findPickUp or freeMovement only requests the motion, and
// the object changes hands when the motion reaches its event.
void CGabriella::handleMotionEvent(int32_t event) {
    switch (event) {
    case 1:
    case 7:
        footstep(event);
        break;
    case 2: {
        // Remembered before the call, so that the light check does not depend on what
        // pickUpPending leaves in the field.
        CMorvexActor* object = objectToPickUp;
        pickUpPending(0);
        if (CLightActor* light = asLight(object))
            lightPitch = light->lightType == LIGHT_TYPE_FLASHLIGHT ? GAB_LIGHT_PITCH_FLASHLIGHT
                                                                   : GAB_LIGHT_PITCH_OTHER;
        break;
    }
    case 3:
        dropCarriedItem(0, nullptr);
        requestState(GAB_STATE_STAND);
        break;
    case 6:
        kickGrabber();
        break;
    // The sound is played only when the holder is in front of her.
    case 15: {
        if (!grabbedBy) break;
        CVector local;
        worldToLocal(local, grabbedBy->position());
        if (local.z > 0.0f) playSound("hit-gh[4,7].wav");
        break;
    }
    case 17:
        playSound("gb-fall1.wav");
        break;
    // Has its own case so that it does not fall to playFootEvent below.
    case 18:
        break;
    case 19:
        if (CAmmoBox* box = static_cast<CAmmoBox*>(
                objectToPickUp ? actorCast(objectToPickUp, gTypeCAmmoBox.hash) : nullptr))
            box->giveContents(&inventory);
        // Cleared even when the pending object was no ammo box, so nothing stays pending after the
        // rummaging.
        objectToPickUp = nullptr;
        break;
    case 20:
        pickUpPending(0);
        break;
    case 21:
        pocketHandItem(0);
        break;
    case 22:
        // When no key opens the door the motion is cut short by standing up.
        if (!useKeyOnDoor()) requestState(GAB_STATE_STAND);
        break;
    default:
        playFootEvent(event);
        break;
    }
}

void CGabriella::footstep(int32_t event) {
    // Event 1 is the left foot; the other event sent here, 7, is the right.
    const int32_t bone = gGabriellaShared.bones[event == 1 ? eGabLFoot : eGabRFoot];
    CVector local(0.0f, 0.0f, 0.0f);
    if (modelInstance.modelPtr && bone >= 0) local = modelInstance.getBoneOrigin(bone);
    // A rung sounds by the ladder's ground type and skips the ground test, which is meant for
    // steps on a floor.
    if (ladderToClimb) {
        CVector world;
        localToWorld(world, local);
        playFootstep(world, ladderToClimb->getGroundType(), 1.0f);
        return;
    }
    if (!onGround) return;
    // The 0.4 threshold silences a motion that is just fading in or out. Running is asked first,
    // so in a blend where both pass it the louder step wins.
    if (stateWeight(GAB_STATE_RUN) > 0.4f)
        footstepAt(local, 1.7f);
    else if (stateWeight(GAB_STATE_WALK) > 0.4f || stateWeight(GAB_STATE_BACK) > 0.4f)
        footstepAt(local, 1.0f);
}

void CGabriella::kickGrabber() {
    CMorvexActor* grabber = grabbedBy;
    if (isOfClass(grabber, gTypeCEnemy)) {
        // Her own position stands in when there is no model or bone to give the calf's.
        CVector calf = position();
        const int32_t bone = gGabriellaShared.bones[eGabRCalf];
        if (modelInstance.modelPtr && bone >= 0) localToWorld(calf, modelInstance.getBoneOrigin(bone));
        SDamageInfo damage;
        damage.amount = randomFloat(KICK_LOW, KICK_HIGH);
        // The hit point is handed over in the enemy's own space, not in the world.
        grabber->worldToLocal(damage.hitPoint, calf);
        damage.source = this;
        damage.sourceCarrier = this;
        CEnemy* enemy = static_cast<CEnemy*>(grabber);
        enemy->takeDamage(damage);
        // Read after the call, because takeDamage gets the record by reference and may lower the
        // amount, as her own does. An amount of 10 gives int(2.0) + 1 = 3 for the blood.
        if (damage.amount > 0.0f) {
            gGore->bleed(calf, nullptr, int(damage.amount * KICK_BLEED) + 1, 0);
            playSound("kick1.wav");
        }
    }
    // The hold ends whatever the holder was and whether or not the kick hurt.
    grabbedBy = nullptr;
}

// --- The companion behaviour ----------------------------------------------------------------------

void CGabriella::companionAI() {
    // Starting from an empty record means a press lasts one frame unless it is decided again, and
    // each early return below leaves her standing still.
    controls = SPlayerControls();
    if (AITask == HERO_TASK_STAND) return;
    CHero* hero = static_cast<CHero*>(gLocalHero ? actorCast(gLocalHero, gTypeCHero.hash) : nullptr);
    float distance = 0.0f;
    // When guarding the distance stays 0, so she holds her place instead of following the hero.
    if (hero && AITask != HERO_TASK_GUARD) {
        const CVector at = hero->position();
        const float dx = at.x - location.x, dy = at.y - location.y, dz = at.z - location.z;
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    if (hero && distance >= GAB_FOLLOW_DISTANCE) {
        CVector direction;
        // With no path map or no direction she gets no controls this frame, and does not look for
        // targets either.
        if (!hero->getPath() || !hero->getPath()->getDirectionTo(position(), direction, 0)) return;
        // An error of 0.1 radians gives 0.127; from about 0.196 on the axis is held at a quarter.
        // With the normal turn limit that is at most PI radians a second.
        controls.turn = clampf(wrapAngle(direction.y - orient.y) * 4.0f / PI, -TURN_AXIS_LIMIT,
                               TURN_AXIS_LIMIT);
        controls.forward = 1;
        if (distance > GAB_RUN_DISTANCE) controls.run = 1;
        return;
    }
    if (AITask != HERO_TASK_KILL && AITask != HERO_TASK_GUARD) return;
    float targetDistance = NO_TARGET;
    CMorvexActor* target = findAimTarget(targetDistance);
    const bool standing = currentState() == GAB_STATE_STAND;
    if (target && targetDistance < GAB_TARGET_DISTANCE) {
        // The draw switch toggles, so it is pressed only while the arms are down; otherwise the
        // next frame would put the weapon away again.
        if (armsState == 0 && standing) controls.draw = 1;
        CVector local;
        worldToLocal(local, target->position());
        controls.turn =
            clampf(bearingOf(local) * 4.0f / PI, -TURN_AXIS_LIMIT, TURN_AXIS_LIMIT);
        if (controls.turn > -AIM_AXIS_WINDOW && controls.turn < AIM_AXIS_WINDOW) {
            CBoundingBox3D mine, theirs;
            getBoundingBox(mine);
            target->getBoundingBox(theirs);
            CVector start, centre;
            localToWorld(start, mine.centre());
            target->localToWorld(centre, theirs.centre());
            CVector along(centre.x - start.x, centre.y - start.y, centre.z - start.z);
            const float length =
                std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
            if (length > 0.0f) {
                // The line goes 3 units past the target's centre so that it does not end short of
                // the part of the target that can be hit.
                const float scale = LINE_BEYOND_TARGET / length;
                const CVector end(centre.x + along.x * scale, centre.y + along.y * scale,
                                  centre.z + along.z * scale);
                gSet.resetRayQuery();
                gSet.ignore(this);
                gSet.hitActor = nullptr;
                const float t = gSet.traceLine(start, end);
                // Something else in the way makes hitActor differ, so she holds her fire when a
                // wall or another actor comes first.
                if (t <= 1.0f && gSet.hitActor == target) controls.fire = 1;
                // The ray query is shared through gSet; without the reset her entry in the ignore
                // list would carry over to the next user.
                gSet.resetRayQuery();
            }
        }
    } else if (armsState != 0 && standing) {
        controls.draw = 1;
    }
}

// --- The frame ------------------------------------------------------------------------------------

void CGabriella::process() {
    const float dt = gFrameSeconds;
    // 1. - 2.
    if (!updateTimers(dt)) return;
    // The companion's decisions come before anything that reads controls, so they take effect in
    // this frame.
    if (controlType == 2) companionAI();
    invulnerabilityTime = std::fmax(invulnerabilityTime - dt, 0.0f);
    // 3. The point between the hands.
    const bool haveHands = modelInstance.modelPtr && gGabriellaShared.bones[eGabLHand] >= 0 &&
                           gGabriellaShared.bones[eGabRHand] >= 0;
    if (haveHands) {
        // These bones still have last frame's pose, since buildPose comes later; the push below
        // uses the same point.
        const CVector l = modelInstance.getBoneOrigin(gGabriellaShared.bones[eGabLHand]);
        const CVector r = modelInstance.getBoneOrigin(gGabriellaShared.bones[eGabRHand]);
        localToWorld(handsPoint, CVector((l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f,
                                         (l.z + r.z) * 0.5f));
    }
    // 4. The motion and its events.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    handleMotionEvents(dt);
    // 5. - 6.
    busy = isBusy();
    float walkStep = 0.0f, sideStep = 0.0f;
    if (onGround) {
        // Weights blend the speeds: half walk and half run give 2.12 + 6.11, about 8.2 units a
        // second. Off the ground both steps stay 0.
        const float forwardSpeed = stateWeight(GAB_STATE_WALK) * WALK_SPEED +
                                   stateWeight(GAB_STATE_RUN) * RUN_SPEED -
                                   stateWeight(GAB_STATE_BACK) * BACK_SPEED;
        const float sideSpeed = -stateWeight(GAB_STATE_STRAFE_LEFT) * STRAFE_SPEED +
                                stateWeight(GAB_STATE_STRAFE_RIGHT) * STRAFE_SPEED;
        walkStep = forwardSpeed * dt;
        sideStep = sideSpeed * dt;
    }
    float turnLimit = dt * 4.0f * PI;
    // In letterbox mode she turns at a third of the usual rate, about 4.2 radians a second at full
    // deflection.
    if (gGame->letterboxMode) turnLimit /= 3.0f;
    // 7. The movement decision.
    if (ladderToClimb) {
        // Climbing: the root motion moves her (stage 8) until she is over the top.
        climb();
    } else if (grabbedBy) {
        beingHeld(dt);
    } else if (pushedObject) {
        keepPushing(dt);
    } else if (followPath(dt)) {
        const int32_t status = followStatus;
        if (status == 1) {
            requestState(GAB_STATE_WALK);
        } else if (status == 2) {
            requestState(GAB_STATE_RUN);
        } else {
            if (status == 3) consolePrintf(gConsole, "%s confused while walking to scriptDest!\n", name);
            requestState(GAB_STATE_STAND);
        }
    } else {
        freeMovement(walkStep, sideStep, turnLimit);
    }
    // 8. Move.
    const int32_t state = currentState();
    if (ladderToClimb) {
        // On the ladder the root movement is added straight to the location; move and gravity are
        // left out, so nothing pulls her off.
        CVector world;
        rotateToWorld(world, modelInstance.movement);
        location.x += world.x;
        location.y += world.y;
        location.z += world.z;
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    } else if (!busy || state == GAB_STATE_PUSH || floorActor) {
        // A busy heroine is moved only while pushing or when she has a floor actor under her.
        CVector delta = step;
        // These are the states freeMovement does not steer. Its own states already get walkStep
        // and sideStep, and adding their root movement as well would count the motion twice.
        const bool rooted = (state >= 4 && state <= 15) || state == 18 || state == 19 || state >= 22;
        if (rooted) {
            delta.x += modelInstance.movement.x;
            delta.y += modelInstance.movement.y;
            delta.z += modelInstance.movement.z;
        }
        // Velocity first, then the distance: from rest with dt 0.1 that is -3.2 and a drop of
        // 0.32.
        velocity.y -= GRAVITY * dt;
        delta.y += velocity.y * dt;
        // Already contained in delta, so they are emptied before the move and not used again next
        // frame.
        step = CVector(0.0f, 0.0f, 0.0f);
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
        move(delta);
    }
    applyTurn();
    // 9. The draw switch.
    if (controls.draw && !busy && currentWeapon()) {
        // Either bit being set means put away, and both are cleared; drawing sets only the drawn
        // bit.
        if (armsState & (GAB_ARMS_RAISED | GAB_ARMS_DRAWN))
            armsState &= ~(GAB_ARMS_RAISED | GAB_ARMS_DRAWN);
        else
            armsState |= GAB_ARMS_DRAWN;
    }
    // Cleared even when it was refused, so a press made while busy does not take effect later.
    controls.draw = 0;
    // 10. - 13.
    lightSwitch(dt);
    // The light switch comes first because the light blend asks whether the light is on; the aim
    // and the firing then see this frame's draw blend.
    updateBlends(dt);
    updateAim(dt);
    fireAndActions(dt);
    // 14. The pose and the animation.
    buildPose(dt);
    // 15. The operable object.
    if (pushedObject) {
        // The object is let go when the push motion has faded out completely, which may be some
        // frames after keepPushing asked for standing.
        if (stateWeight(GAB_STATE_PUSH) <= 0.0f) {
            releaseOperable();
        } else if (modelInstance.getFramePosition() > 1.0f && haveHands &&
                   isOfClass(pushedObject, gTypeCBoxActor)) {
            // The push runs from her feet to her hands, level with the floor. Hands that are not
            // in front of her push nothing.
            const CVector move(handsPoint.x - location.x, 0.0f, handsPoint.z - location.z);
            CVector local;
            rotateToLocal(local, move);
            if (local.z > 0.0f) static_cast<CBoxActor*>(pushedObject)->push(handsPoint, move);
        }
    }
    // 16. - 17.
    placeWeapon();
    // Firing follows placeWeapon so that the shot starts from where the weapon is in this frame's
    // pose.
    firingSequence(dt);
    // 18. The coat follows in the character's animation while she is not dead.
    // 19. The weapon's own step.
    if (CWeapon* weapon = currentWeapon()) weapon->process();
}

// Keeps her with the holder. For hold type 0 she turns front or back to him, whichever is nearer:
// a bearing of 3.0 is folded to -0.14, then limited to PI * dt. The hold ends here when the holder
// is no character or moveToward returns 0; otherwise a fire press asks for the struggle.
// kickGrabber can end it as well.
void CGabriella::beingHeld(float dt) {
    CMorvexActor* grabber = grabbedBy;
    if (grabbedType == 0) {
        CVector local;
        worldToLocal(local, grabber->position());
        float heading = bearingOf(local);
        if (heading > HALF_PI) heading -= PI;
        if (heading < -HALF_PI) heading += PI;
        heading = clampf(heading, -PI * dt, PI * dt);
        setOrientation(CVector(orient.x, orient.y + heading, orient.z));
    }
    CCharacter* holder = static_cast<CCharacter*>(actorCast(grabber, gTypeCCharacter.hash));
    const CVector root = modelInstance.modelPtr ? modelInstance.getBoneOrigin(0) : CVector(0, 0, 0);
    if (!holder || !holder->moveToward(this, root)) {
        grabbedBy = nullptr;
        requestState(GAB_STATE_STAND);
        return;
    }
    if (controls.fire) requestState(GAB_STATE_STRUGGLE);
}

// Pushing goes on only while fire is held and the object is still in reach; otherwise she stands
// and lets go. The turn goes straight to the object's bearing, not by the turn control.
void CGabriella::keepPushing(float dt) {
    bool keep = false;
    if (controls.fire) {
        CBoundingBox3D box;
        pushedObject->getBoundingBox(box);
        CVector centre, local;
        pushedObject->localToWorld(centre, box.centre());
        worldToLocal(local, centre);
        const float halfX = (box.maximum.x - box.minimum.x) * 0.5f;
        const float halfZ = (box.maximum.z - box.minimum.z) * 0.5f;
        const float distance = std::sqrt(local.x * local.x + local.z * local.z);
        const float bearing = bearingOf(local);
        // Half the floor diagonal is taken off the distance so that large boxes can be held too: a
        // 4 by 4 box at 4.5 leaves 4.5 - 2.83 = 1.67, within the reach of 3.
        if (local.z > PUSH_NEAR && local.z < PUSH_FAR &&
            distance - std::sqrt(halfX * halfX + halfZ * halfZ) < PUSH_REACH &&
            std::fabs(bearing) <= PUSH_BEARING) {
            keep = true;
            turn = clampf(bearing, -PI * dt, PI * dt);
        }
    }
    if (!keep) {
        requestState(GAB_STATE_STAND);
        releaseOperable();
    }
}

// Turns the controls into a wanted motion and a step in her own space, but only in the listed
// states and on the ground; any other motion plays on undisturbed.
void CGabriella::freeMovement(float walkStep, float sideStep, float turnLimit) {
    const int32_t state = currentState();
    const bool freeState = (state >= 0 && state <= 3) || state == 16 || state == 17 ||
                           state == 20 || state == 21;
    if (freeState && onGround) {
        int32_t wanted = GAB_STATE_STAND;
        // Back wins over forward, and run has no effect without forward.
        if (controls.back)
            wanted = GAB_STATE_BACK;
        else if (controls.forward && controls.run)
            wanted = GAB_STATE_RUN;
        else if (controls.forward)
            wanted = GAB_STATE_WALK;
        if (wanted != state) requestState(wanted);
        turn = controls.turn * turnLimit;
        step.x += sideStep;
        step.z += walkStep;
        if (controls.useItem) {
            controls.useItem = 0;
            // Picking up is tried first. With hand 0 full findPickUp finds nothing, so the same
            // button then puts the item down.
            if (!findPickUp() && carryHands[0].item) requestState(GAB_STATE_PUT_DOWN);
        }
    }
    // The box gets the motion's frame position as it is, so its opening keeps time with her hands.
    if (state == GAB_STATE_RUMMAGE && isOfClass(objectToPickUp, gTypeCAmmoBox))
        static_cast<CAmmoBox*>(objectToPickUp)->setOpenPercent(modelInstance.getFramePosition());
}

// Finds the nearest object in reach of the point that belongs to its kind, 1 to 3, and starts the
// matching motion. Returns 0 and changes nothing when there is none. An item in hand 0 rules out
// all kinds.
int CGabriella::findPickUp() {
    CVector reach[3];
    for (int k = 0; k < 3; ++k) localToWorld(reach[k], REACH_POINTS[k]);
    CMorvexActor* best = nullptr;
    int bestKind = 0;
    float bestDistance = PICKUP_REACH_SQUARED;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        if (actor == this || actor->getCarrier()) continue;
        const int kind = actor->getPickupType(this);
        // Only the kinds she can take count; a heavy object (kind 4) is not hers to lift.
        if (kind < 1 || kind > 3 || carryHands[0].item) continue;
        if (kind == 1) {
            // Her direction as the object sees it. Objects of kind 1 are taken only from behind
            // their own z axis; standing exactly on the spot is left out, which also avoids
            // dividing by 0.
            CVector towardHer;
            actor->rotateToLocal(towardHer, CVector(location.x - actor->location.x, 0.0f,
                                                    location.z - actor->location.z));
            const float length = std::sqrt(towardHer.x * towardHer.x + towardHer.z * towardHer.z);
            if (length <= 0.0f || towardHer.z / length > BACK_TURNED) continue;
        }
        const CVector& point = reach[kind - 1];
        if (std::fabs(actor->location.y - point.y) > PICKUP_HEIGHT) continue;
        const float dx = actor->location.x - point.x, dz = actor->location.z - point.z;
        const float squared = dx * dx + dz * dz;
        // Squared distances on the floor plane, so the limit of 4 is a radius of 2. Of two equally
        // near objects the earlier in the list is kept.
        if (squared < bestDistance) {
            bestDistance = squared;
            best = actor;
            bestKind = kind;
        }
    }
    if (!best) return 0;
    objectToPickUp = best;
    const CVector& point = reach[bestKind - 1];
    // She is shifted so that the reach point lies on the object and the motion's hand meets it: a
    // point 0.5 short of it moves her 0.5 forward. The height is left alone.
    location.x += best->location.x - point.x;
    location.z += best->location.z - point.z;
    requestState(bestKind == 1 ? GAB_STATE_RUMMAGE
                               : bestKind == 2 ? GAB_STATE_PICKUP_SMALL : GAB_STATE_PICKUP_ITEM);
    return 1;
}

void CGabriella::lightSwitch(float dt) {
    CLightActor* light = asLight(carryHands[0].item);
    if (controls.light && !busy && light) {
        light->light.enabled = light->light.enabled ? 0 : 1;
        if (light->lightType == LIGHT_TYPE_FLASHLIGHT) playSound("flashlit.wav");
    }
    // Cleared whether used or not, so a press made while busy or without a light is lost.
    controls.light = 0;
    if (light && light->light.enabled) {
        const float low = light->lightType == LIGHT_TYPE_LANTERN || light->lightType == LIGHT_TYPE_GLOBE
                              ? LIGHT_PITCH_LOW_HUNG
                              : LIGHT_PITCH_LOW;
        lightPitch = clampf(lightPitch + controls.pitch * dt * PI * 2.0f, low, LIGHT_PITCH_HIGH);
        // High while the light points up, 0 at the low end of the view: at the middle of the range
        // 1.3 * 0.5 = 0.65, and the lowest 23 percent of the pitch range stays at 1.
        gGabriellaShared.spineFactor =
            std::fmin(1.0f, 1.3f * (1.0f - (lightPitch - low) / (LIGHT_PITCH_HIGH - low)));
    }
}

void CGabriella::updateBlends(float dt) {
    raiseBlend = followBit(raiseBlend, armsState & GAB_ARMS_RAISED, dt);
    // Comparing the value before and after the step makes each sound play once, in the frame the
    // threshold is crossed, and not in every frame beyond it.
    const float before = drawBlend;
    drawBlend = followBit(drawBlend, armsState & GAB_ARMS_DRAWN, dt);
    if (before < DRAW_SOUND_AT && drawBlend >= DRAW_SOUND_AT) {
        playSound("draw-f.wav @ 1.5");
        gGame->showInventoryHud();
    }
    if (before > HOLSTER_SOUND_AT && drawBlend <= HOLSTER_SOUND_AT) playSound("undraw-s.wav @ .7");
    armsBlend = followBit(armsBlend, armsState != 0, dt);
    CLightActor* light = asLight(carryHands[0].item);
    // When busy the light arm drops three times as fast: from 0.9 in 0.36 seconds instead of 1.08.
    if (busy)
        lightBlend -= dt / 1.2f * 3.0f;
    else if (light && light->light.enabled && currentState() != GAB_STATE_PUT_DOWN)
        lightBlend += dt / 1.1f;
    else
        lightBlend -= dt / 1.2f;
    lightBlend = clampf(lightBlend, 0.0f, LIGHT_BLEND_MAX);
}

void CGabriella::updateAim(float dt) {
    const bool aimBusy = busy || currentState() == GAB_STATE_RUN;
    // With aim mode on, the player sets the pitch and the heading stays ahead. A companion takes
    // the other branch even then, since controlType 2 steers by target.
    if (aimMode != 0 && controlType != 2) {
        aimPitch = clampf(aimPitch + controls.pitch * dt * PI * 2.0f, -HALF_PI, HALF_PI);
        aimHeading = 0.0f;
        aimWeight += dt / AIM_RISE_SECONDS;
    } else {
        if (armsState == 0 || aimBusy) aimTarget = nullptr;
        // A new target is chosen only between shots, so the one picked before the trigger stays
        // until the shot is gone.
        if (fireState == GAB_FIRE_IDLE && armsState != 0 && !aimBusy) {
            aimTarget = pickAimTarget(*this, aimTarget, 0);
        }
        // With nobody to aim at, the arm goes straight ahead at double speed, 0.15 seconds in
        // full. firingSequence waits for the full weight, so without this the shot would not come.
        if (fireState == GAB_FIRE_CHECK && !aimTarget) {
            aimPitch = aimHeading = 0.0f;
            aimWeight += 2.0f * dt / AIM_RISE_SECONDS;
        } else if (aimTarget) {
            CVector points[ACTOR_MAX_AIM_POINTS];
            CVector point;
            if (aimTarget->getAimPoints(points) > 0) {
                // The first aim point is used; an actor that offers none is aimed at by the centre
                // of its box.
                point = points[0];
            } else {
                CBoundingBox3D box;
                aimTarget->getBoundingBox(box);
                aimTarget->localToWorld(point, box.centre());
            }
            CVector local;
            worldToLocal(local, point);
            const int32_t bone = gGabriellaShared.bones[eGabRForeArm];
            if (modelInstance.modelPtr && bone >= 0) {
                const CVector fore = modelInstance.getBoneOrigin(bone);
                // Measured from the forearm, not from her origin, so the angles fit the arm that
                // has to point there.
                local = CVector(local.x - fore.x, local.y - fore.y, local.z - fore.z);
            }
            aimHeading = bearingOf(local);
            // Negative is up: a point above the forearm gives a pitch below 0.
            aimPitch = -std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z));
            aimWeight += dt / AIM_RISE_SECONDS;
        } else if (shotTimer <= 0.0f) {
            // The arm stays up until the recoil has run out, and sinks only then.
            aimWeight -= dt / AIM_RISE_SECONDS;
        }
    }
    aimWeight = clampf(aimWeight, 0.0f, 1.0f);
    // At weight 0 the aim is not visible, so the angles may jump. Once it shows they swing at 1.5
    // * PI radians a second; 0.5 radians takes about 0.11 seconds.
    if (aimWeight <= 0.0f) {
        curPitch = aimPitch;
        curHeading = aimHeading;
    } else {
        curPitch = approach(curPitch, aimPitch, dt * PI * 1.5f);
        curHeading = approach(curHeading, aimHeading, dt * PI * 1.5f);
    }
}

void CGabriella::fireAndActions(float) {
    // Runs from 1 to 0 in 0.2 seconds after a shot; until then no new shot or action starts.
    shotTimer -= gFrameSeconds / 0.2f;
    if (shotTimer > 0.0f) return;
    shotTimer = 0.0f;
    if (busy || !controls.fire || fireState != GAB_FIRE_IDLE) return;
    if (armsState != 0) {
        // With the arms up the press belongs to the weapon. It is not cleared, because winding up
        // dynamite depends on the button still being held.
        fireState = GAB_FIRE_WIND_UP;
        return;
    }
    // While the weapon is still on its way to the holster a press does nothing, but it is not
    // spent.
    if (drawBlend > 0.0f) return;
    // Spent before the search, so one press starts one action. The order below is the priority,
    // and the first that answers ends it.
    controls.fire = 0;
    if (useActorInFront()) return;
    const int door = useDoorInFront();
    if (door) {
        // Above 3 a key is tried, 2 and 3 play the door motion, and 1 needs nothing more but still
        // ends the search.
        if (door > 3)
            useKeyOnDoor();
        else if (door == 2 || door == 3)
            requestState(GAB_STATE_DOOR);
        return;
    }
    if (talkToNearby()) return;
    if (grabOperable()) {
        requestState(GAB_STATE_PUSH);
        controls.fire = 1; // pushing goes on while the switch is held
        return;
    }
    if (useLeverInFront()) {
        // The lever is let go at once, in the same press that used it.
        releaseLever();
        return;
    }
    findLadder();
}

// Takes the first ladder in the list that passes all tests, not the nearest, sets her in front of
// it and starts the climb. Returns 0 with nothing changed when none fits.
int CGabriella::findLadder() {
    for (int i = 0; i < gSet.actors.count; ++i) {
        CLadder* ladder = static_cast<CLadder*>(actorCast(gSet.actors.actors[i], gTypeCLadder.hash));
        if (!ladder) continue;
        if (std::fabs(ladder->location.y - location.y) > LADDER_HEIGHT) continue;
        const float dx = ladder->location.x - location.x, dz = ladder->location.z - location.z;
        if (dx * dx + dz * dz > LADDER_REACH * LADDER_REACH) continue;
        // Tested from both sides: the ladder must be ahead of her, and she must be near the
        // ladder's own middle line, on either face of it. One test alone would let her stand
        // askew.
        CVector seenByHer, seenByLadder;
        worldToLocal(seenByHer, ladder->position());
        ladder->worldToLocal(seenByLadder, position());
        const auto within = [](const CVector& p, bool eitherSide) {
            const float ahead = eitherSide ? std::fabs(p.z) : p.z;
            return std::fabs(p.x) <= LADDER_SIDEWAYS && ahead >= LADDER_NEAR && ahead <= LADDER_FAR;
        };
        if (!within(seenByHer, false) || !within(seenByLadder, true)) continue;
        // Her facing along the ladder's line, toward it from either side.
        const bool behind = seenByLadder.z < 0.0f;
        // From behind she looks the way the ladder does, from the front the opposite way.
        const float facing = behind ? ladder->orient.y : ladder->orient.y + PI;
        if (std::fabs(wrapAngle(orient.y - facing)) > LADDER_ANGLE) continue;
        ladderToClimb = ladder;
        requestState(GAB_STATE_LADDER);
        controls.fire = 0;
        CVector place;
        // She is put 2 units from the ladder on her own side and faces it exactly, so the climbing
        // motion starts from a known place; her height is kept.
        ladder->localToWorld(place, CVector(0.0f, 0.0f, behind ? -LADDER_STAND : LADDER_STAND));
        setPosition(CVector(place.x, location.y, place.z), CVector(orient.x, facing, orient.z));
        return 1;
    }
    return 0;
}

void CGabriella::climb() {
    // Without a ladder class behind the pointer there is no top to compare with, so nothing
    // happens.
    CLadder* ladder = static_cast<CLadder*>(actorCast(ladderToClimb, gTypeCLadder.hash));
    if (!ladder) return;
    CVector top;
    ladder->localToWorld(top, CVector(0.0f, ladder->ladderSize.y, 0.0f));
    // Still below the top, the root movement in process carries her on.
    if (location.y <= top.y) return;
    // Over the top: off the ladder and onto the floor beyond it.
    ladderToClimb = nullptr;
    // Half a unit up and 4 ahead in her own space, past the edge she climbed to.
    CVector off;
    rotateToWorld(off, LADDER_EXIT);
    location.x += off.x;
    location.y += off.y;
    location.z += off.z;
    // Looked up after the shift, so it is the floor at her new place. She counts as standing only
    // when that floor is within 0.01 of her height.
    floorHeight = findFloor(floorRadius, nullptr);
    if (std::fabs(location.y - floorHeight) <= 0.01f) {
        onGround = 1;
        requestState(GAB_STATE_STAND);
    }
}

// A shot goes through wind-up, check and now, and back to idle. Wind-up always ends the call, so
// the check comes a frame later at the earliest, whereas check and now can pass in one call.
void CGabriella::firingSequence(float dt) {
    CWeapon* weapon = currentWeapon();
    if (fireState == GAB_FIRE_WIND_UP) {
        CDynamite* dynamite =
            static_cast<CDynamite*>(weapon ? actorCast(weapon, gTypeCDynamite.hash) : nullptr);
        if (!dynamite) {
            throwPower = GAB_THROW_POWER_MIN;
            fireState = GAB_FIRE_CHECK;
        } else {
            // Holding fire builds the throwing power; letting go, or reaching the maximum, ends
            // the wind-up. At the maximum the press is cleared as if released.
            if (controls.fire) {
                throwPower += dt * GAB_THROW_POWER_RATE;
                if (throwPower >= GAB_THROW_POWER_MAX) {
                    throwPower = GAB_THROW_POWER_MAX;
                    controls.fire = 0;
                    fireState = GAB_FIRE_CHECK;
                }
            } else {
                fireState = GAB_FIRE_CHECK;
            }
            CXform pitch;
            pitch.setIdentity();
            pitch.setRotationX(curPitch);
            CVector local;
            // The throw goes along the current aim pitch and is renewed each frame, so the traced
            // flight follows both aim and power.
            pitch.rotateVector(local, CVector(0.0f, 0.0f, throwPower));
            rotateToWorld(dynamite->throwVelocity, local);
        }
        return;
    }
    if (fireState == GAB_FIRE_CHECK) {
        const float power = throwPower;
        throwPower = GAB_THROW_POWER_MIN;
        // The state waits here, frame after frame, until the weapon is fully drawn, the aim fully
        // up, the recoil over and the weapon ready. isReady comes last, behind the null test.
        const bool canFire = (armsState & GAB_ARMS_DRAWN) && drawBlend >= 1.0f &&
                             aimWeight >= 1.0f && shotTimer <= 0.0f && weapon && weapon->isReady();
        if (!canFire) {
            throwPower = power;
            return;
        }
        fireState = GAB_FIRE_NOW;
        throwPower = power;
    }
    if (fireState == GAB_FIRE_NOW) {
        // Back to idle before the early return below, so a missing or melee weapon cannot leave
        // the sequence stuck.
        fireState = GAB_FIRE_IDLE;
        throwPower = GAB_THROW_POWER_MIN;
        // A melee weapon is not fired from her hand.
        if (!weapon || weapon->holdType == HOLD_TYPE_MELEE) return;
        gSet.resetRayQuery();
        // Her own body is taken out of the ray test while the weapon fires, and put back right
        // after.
        gSet.ignore(this);
        const int fired = weapon->fire();
        gSet.resetRayQuery();
        // Starts the recoil that aimingPose shows and that blocks the next shot for 0.2 seconds.
        if (fired && weapon->recoilKind == 1) shotTimer = 1.0f;
        // Without automatic fire the button has to be pressed again for another shot.
        if (!weapon->autoFire) controls.fire = 0;
    }
}

void CGabriella::placeWeapon() {
    CWeapon* weapon = currentWeapon();
    if (!weapon || !modelInstance.modelPtr) return;
    CXform local;
    local.setIdentity();
    // The weapon jumps from the thigh to the hand at this threshold; the draw motion is what
    // brings the hand there by then.
    if (drawBlend >= GAB_WEAPON_IN_HAND) {
        weapon->setWeaponState(WEAPON_STATE_HAND);
        CXform x, y, grip;
        x.setIdentity();
        x.setRotationX(HALF_PI);
        y.setIdentity();
        y.setRotationY(HALF_PI);
        grip.setIdentity();
        grip.setTranslation(HAND_GRIP);
        // Two quarter turns bring the weapon's axes in line with the hand, then the grip offset is
        // added, then the bone's transform. Another order would turn the offset too.
        local = CXform::multiply(CXform::multiply(CXform::multiply(x, y), grip),
                                 modelInstance.boneTransforms[gGabriellaShared.bones[eGabRHand]]);
    } else {
        weapon->setWeaponState(WEAPON_STATE_INVENTORY);
        CXform grip;
        grip.set(HOLSTER_GRIP, HOLSTER_ANGLES);
        local = CXform::multiply(grip,
                                 modelInstance.boneTransforms[gGabriellaShared.bones[eGabRThigh]]);
    }
    CXform body;
    body.set(position(), orient);
    // The bone transforms are relative to her body, so the body's transform comes last to reach
    // the world.
    const CXform world = CXform::multiply(local, body);
    const CVector at = world.getTranslation();
    weapon->location.x = at.x;
    weapon->location.y = at.y;
    weapon->location.z = at.z;
    world.getAngles(weapon->orient);
    // The crossbow levels out as the aim rises: a pitch of 0.4 at aim weight 0.75 becomes 0.1.
    if (drawBlend >= GAB_WEAPON_IN_HAND && isOfClass(weapon, gTypeCCrossbow))
        weapon->orient.x *= 1.0f - aimWeight;
    // Last, after the angles have been written directly, so that it works from the final pitch.
    weapon->updateOrientation();
}

// --- The pose -------------------------------------------------------------------------------------

void CGabriella::buildPose(float dt) {
    // Both arms relax first, over half a second from full; armReach may then raise the weight
    // again if something is in the way.
    leftArmBlend = std::fmax(leftArmBlend - dt / ARM_RELAX_SECONDS, 0.0f);
    rightArmBlend = std::fmax(rightArmBlend - dt / ARM_RELAX_SECONDS, 0.0f);
    if (modelInstance.modelPtr && modelInstance.getMotionList()) {
        modelInstance.computePose();
        // Works on the bone rotations computePose has just written, so it has to come after it.
        aimingPose();
        if (!busy) {
            // She and what she carries are left out of the ray tests, or the line along her arm
            // would be blocked by her own body or item.
            gSet.resetRayQuery();
            gSet.ignore(this);
            gSet.ignore(carryHands[0].item);
            gSet.ignore(carryHands[1].item);
            armReach(0, dt);
            armReach(1, dt);
            gSet.resetRayQuery();
        } else {
            // While busy nothing is tested, but the shrinking weights are still applied, so the
            // arms ease back instead of jumping.
            modelInstance.blendPose(0, 0.0f, leftArmBlend, gGabriellaShared.bones[eGabLClavicle],
                                    defaultBoneWeight);
            modelInstance.blendPose(0, 0.0f, rightArmBlend, gGabriellaShared.bones[eGabRClavicle],
                                    defaultBoneWeight);
        }
    }
    animate(dt);
}

namespace {

// The per-depth factors of a branch turn: the bone's weight is the turn's weight times the
// factor of its depth below the branch's root; deeper bones take the weight unchanged.
const float* gDepthFactors = nullptr;
// The factors go through these two variables because the weight callback has no argument to carry
// them. They hold only during turnBranch, so one turn cannot be started inside another.
int32_t gDepthFactorCount = 0;

float depthFactorWeight(int32_t, int32_t, float weight, int32_t depth, CDeformableModelInstance*) {
    // With factors 0.9 and 0.95 and a weight of 0.5 the root gets 0.45, its children 0.475 and
    // everything deeper 0.5.
    if (depth >= 0 && depth < gDepthFactorCount) return weight * gDepthFactors[depth];
    return weight;
}

// Turns the branch toward the rotation with the per-depth factors.
void turnBranch(CDeformableModelInstance& instance, const CQuat& rotation, float weight,
                int32_t branch, const float* factors, int32_t count) {
    gDepthFactors = factors;
    gDepthFactorCount = count;
    instance.blendBranchToRotation(rotation, weight, branch, depthFactorWeight);
    // Reset after use: the light arm passes an array on the stack, which must not be reached
    // later.
    gDepthFactors = nullptr;
    gDepthFactorCount = 0;
}

// The motion's frame at the time fraction (0..1).
float frameAt(const CDeformableModelInstance& instance, int32_t motion, float fraction) {
    const SMotion& m = instance.getSkeleton()->motionList.motions[motion];
    // Frames count from 0, so half of a 21-frame motion is frame 10. The clamp also catches the
    // negative fractions of an early draw.
    return clampf(fraction, 0.0f, 1.0f) * float(m.frameCount - 1);
}

// Pitch about X, then heading about Y.
CQuat anglesRotation(float pitch, float heading) {
    CQuat x, y;
    x.setRotationX(pitch);
    y.setRotationY(heading);
    return CQuat::multiply(x, y);
}

constexpr float DRAW_START = 0.2f;
// Up to here the draw motion plays; from here to 1 the arm passes from the drawn pose to the aim.
constexpr float AIM_FROM = 0.82f;
constexpr float RECOIL_PITCH = 0.0401426f, RECOIL_HEADING = 0.0767945f;
// The head may go 70 degrees up but only 45 down, and 100 to either side.
constexpr float HEAD_PITCH_LOW = -1.2217305f, HEAD_PITCH_HIGH = 0.7853982f;
constexpr float HEAD_HEADING_LIMIT = 1.7453293f;

} // namespace

void CGabriella::aimingPose() {
    CDeformableModelInstance& m = modelInstance;
    const SGabriellaShared& sh = gGabriellaShared;
    CWeapon* weapon = currentWeapon();
    // Maps 0.82..1 to 0..1, so a draw blend of 0.91 gives 0.5.
    const float aimPart = drawBlend > AIM_FROM ? (drawBlend - AIM_FROM) / (1.0f - AIM_FROM) : 0.0f;
    // 1. The draw.
    if (drawBlend > 0.0f) {
        float w = std::fmin(drawBlend / DRAW_START, 1.0f);
        // Fully drawn without aiming, the draw pose fades out and the arm returns to the motion.
        // With the aim up it stays: at a full draw and aim weight 0.25 the pose keeps 0.25.
        if (drawBlend > AIM_FROM) w *= 1.0f - aimPart * (1.0f - aimWeight);
        if (w > 0.001f) {
            // The frames start at a blend of 0.2 and stop at 0.82, which is 0.775 of the motion;
            // beyond that the pose is held.
            const float fraction = (std::fmin(drawBlend, AIM_FROM) - DRAW_START) / (1.0f - DRAW_START);
            m.blendPose(sh.drawMotion, frameAt(m, sh.drawMotion, fraction), w,
                        sh.bones[eGabRUpperArm], defaultBoneWeight);
        }
    }
    if (weapon && isOfClass(weapon, gTypeCGun)) {
        // 2. A hand gun: the hand follows the forearm, the arm turns to the aim.
        CQuat& hand = m.boneRotations[sh.bones[eGabRHand]];
        hand = CQuat::slerp(hand, m.boneRotations[sh.bones[eGabRForeArm]],
                            std::fmin(drawBlend / GAB_WEAPON_IN_HAND, 1.0f));
        // Needs both the last part of the draw and the aim, so the arm does not swing to the
        // target from the holster.
        const float w = aimPart * aimWeight;
        if (w > 0.001f) {
            static const float factors[] = {0.9f, 0.95f};
            turnBranch(m, anglesRotation(curPitch, curHeading), w, sh.bones[eGabRUpperArm], factors,
                       2);
        }
        // The recoil begins a tenth into the shot motion and reaches its end as the timer hits 0.
        // It replaces the pose from the forearm on.
        if (shotTimer > 0.0f)
            m.evaluatePose(sh.shootMotion, frameAt(m, sh.shootMotion, 1.0f - 0.9f * shotTimer),
                           sh.bones[eGabRForeArm]);
    } else if (weapon) {
        // 3. Any other weapon: the crossbow's shot pose on the chest, the spine to the aim.
        const float w = std::fmax(aimPart * aimWeight, shotTimer);
        if (drawBlend >= AIM_FROM && w > 0.001f) {
            const float fraction = shotTimer > 0.0f ? 1.0f - shotTimer : 0.0f;
            m.blendPose(sh.crossbowShootMotion, frameAt(m, sh.crossbowShootMotion, fraction),
                        0.9f * w, sh.bones[eGabSpine2], defaultBoneWeight);
            // The spine takes the turn little by little, a fifth at the lowest bone and the full
            // weight from the fifth level on, so the body bends and does not fold at one joint.
            static const float factors[] = {0.2f, 0.4f, 0.6f, 0.8f};
            const CQuat recoil = anglesRotation(RECOIL_PITCH, RECOIL_HEADING);
            turnBranch(m, CQuat::multiply(anglesRotation(curPitch, curHeading), recoil), w,
                       sh.bones[eGabSpine], factors, 4);
            // On top comes the shot motion, which fades with the timer.
            if (shotTimer > 0.0f)
                m.blendPose(sh.crossbowShootMotion,
                            frameAt(m, sh.crossbowShootMotion, 1.0f - shotTimer), shotTimer, -1,
                            defaultBoneWeight);
        }
    }
    // 4. The head.
    const float headWeight = armsBlend * aimWeight;
    if (headWeight > 0.001f) {
        // Past these limits the head stops while the arm goes on to the target.
        const float pitch = clampf(curPitch, HEAD_PITCH_LOW, HEAD_PITCH_HIGH);
        const float heading = clampf(curHeading, -HEAD_HEADING_LIMIT, HEAD_HEADING_LIMIT);
        CQuat& head = m.boneRotations[sh.bones[eGabHead]];
        head = CQuat::slerp(head, anglesRotation(pitch, heading), headWeight);
    }
    // 5. The light arm.
    if (lightBlend > 0.001f) {
        const float spine = gGabriellaShared.spineFactor;
        // With a spine factor of 0.65 the clavicle gets 0.455 of the turn, the next bone 0.65 and
        // the rest of the arm all of it. Coming last, it overrides what the steps above did to
        // this arm.
        const float factors[] = {0.7f * spine, spine};
        CQuat x, y;
        x.setRotationX(lightPitch);
        y.setRotationY(HALF_PI);
        turnBranch(m, CQuat::multiply(x, y), lightBlend, sh.bones[eGabLClavicle], factors, 2);
    }
}

// Searches for the smallest pull of the arm toward frame 0 of motion 0 at which the line from
// shoulder to reach is free, and leaves the model in the last pose tried. It needs the ray query
// set up by buildPose.
void CGabriella::armReach(int arm, float dt) {
    float& weight = arm == 0 ? leftArmBlend : rightArmBlend;
    const int32_t clavicle = gGabriellaShared.bones[arm == 0 ? eGabLClavicle : eGabRClavicle];
    const int32_t handBone = gGabriellaShared.bones[arm == 0 ? eGabLHand : eGabRHand];
    CMorvexActor* held = carryHands[arm].item;
    float extent = EMPTY_HAND_REACH;
    if (held) {
        CBoundingBox3D box;
        held->getBoundingBox(box);
        extent = box.maximum.z - box.minimum.z;
    }
    // The reach goes outward from the hand, so the sign differs per arm. A carried item adds its
    // own length, an empty hand half a unit.
    const CVector reachLocal(arm == 0 ? -extent : extent, 0.0f, 0.0f);
    SSavedPose frame;
    modelInstance.savePose(frame);
    float low = weight;
    // The pull can grow by at most dt / 0.05 a frame: at dt 0.016 from 0 to 0.32, so the arm does
    // not snap.
    float high = std::fmin(weight + dt / ARM_PULL_SECONDS, 1.0f);
    float test = weight;
    // The first try is the current weight. If that is free, both bounds meet and nothing changes.
    // If it is blocked, the range is halved: from 0 to 0.32 the tries are 0, 0.16, then 0.08 or
    // 0.24. Seven steps come within a 64th of the range, here 0.005.
    for (int i = 0; i < ARM_REACH_STEPS; ++i) {
        // Each try starts from the saved pose; otherwise the pulls would add up.
        modelInstance.restorePose(frame);
        modelInstance.blendPose(0, 0.0f, test, clavicle, defaultBoneWeight);
        // Origins and transforms are read below, so the matrices have to be rebuilt for the pose
        // under test.
        modelInstance.computeBoneMatrices();
        CVector shoulder = modelInstance.getBoneOrigin(clavicle);
        shoulder.y -= CLAVICLE_LOWERED;
        CVector reachModel;
        modelInstance.boneTransforms[handBone].transformPoint(reachModel, reachLocal);
        CVector start, end;
        localToWorld(start, shoulder);
        localToWorld(end, reachModel);
        if (!gSet.isLineBlocked(start, end))
            high = test;
        else if (i > 0)
            low = test;
        weight = test;
        test = (low + high) * 0.5f;
    }
}
