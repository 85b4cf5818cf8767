// stranger.cpp - CStranger: registration, construction and set-up, the stored block, the step and
// its stages, the motion signals, the gating flags, the pending actions, and the hero's damage,
// death and being held by a monster.
#include "characters/stranger.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "monsters/enemy.h"
#include "props/boxactor.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "ui/edtools.h"
#include "weapons/gore.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

// The order must match the eStranger... enum, because setup() uses one index for both. The fatal
// lookup catches a missing name, but two swapped names would pass and put, say, the left hand's
// grip on another bone.
const char* const STRANGER_BONE_NAMES[eStrangerBoneCount] = {
    "Bip01 head",       "Bip01 L Clavicle", "Bip01 R Clavicle", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L ForeArm",  "Bip01 R ForeArm",  "Bip01 L Foot",
    "Bip01 R Foot",     "Bip01 L Thigh",    "Bip01 R Thigh",    "Bip01 L Calf",
    "Bip01 R Calf",     "Bip01 L Hand",     "Bip01 R Hand",     "Bip01 Neck",
    "Bip01 Spine2",     "Bip01 Spine1",     "Bip01 Spine",      "Bip01 Pelvis"};

// The constructor adds these rows in order, so a row's position is its layer action index. Row 14,
// "draw_holdCrate", must stay where STRANGER_CRATE_ACTION points. layerActionIndex is also stored
// by archive(), so moving a row changes what stored blocks mean.
const SStrangerDrawMotion STRANGER_DRAW_MOTION_TABLE[STRANGER_DRAW_MOTIONS] = {
    {0, 1, "draw_stand2holsters", false},
    {1, 2, "draw_holsters2aimPistols", false},
    {0, 3, "draw_stand2coatPocket", false},
    {3, 4, "draw_coatPocket2aimShotgun", false},
    {3, 5, "draw_coatPocket2aimFlameThrower", false},
    {1, 3, "draw_holsters2CoatPocket", false},
    {0, 6, "draw_stand2TossAim", true},
    {6, 0, "draw_tossAim2Stand", true},
    {11, 4, "draw_shotGunRecoil", true},
    {3, 7, "draw_coatPocket2aimTommy", false},
    {7, 7, "draw_tommyRecoil", false},
    {0, 8, "draw_stand2spearhold", false},
    {12, 8, "draw_spearStab", true},
    {12, 8, "draw_spearOverheadswing", true},
    {9, 9, "draw_holdCrate", false},
    {3, 10, "draw_coatPocket2GasMask", false},
    {10, 0, "draw_gasMask2Stand", false}};

SStrangerShared gStrangerShared;

namespace {

constexpr float PI = 3.14159265f;
// Marks a carry box that has not been measured yet. step() tests it against the much higher
// CARRY_BOX_UNSET_BELOW rather than for equality, so an exact float match is not needed.
constexpr float CARRY_BOX_UNSET = -1e30f;
constexpr float CARRY_BOX_UNSET_BELOW = -999999.0f;
constexpr float JUMP_IMPULSE_RUNNING = 10.0f; // signal 666
constexpr float JUMP_IMPULSE_STANDING = 8.0f; // signal 667
constexpr int32_t PICKUP_POSE_FRAME = 22;
constexpr int32_t LAST_JUMP_OR_PICKUP_STATE = 23;
constexpr int32_t FIRST_JUMP_STATE = 7;
constexpr int32_t HEAVY_CRATE_DOWN_STATE = 25;
constexpr int32_t GRAB_KIND_NO_KICK = 1;
constexpr float TOMMY_HURT_CHANCE = 0.333f;
constexpr int32_t FLIES_COUNT = 50;
constexpr float FLIES_PACE = 50.0f;
constexpr float KICK_LOW = 10.0f, KICK_HIGH = 15.0f;
constexpr float KICK_BLEED = 0.2f;

// The lines the pending-action boxes name.
constexpr int LINE_PICKUP_GRIP = 1925;
constexpr int LINE_PICKUP_NULL = 1931;
constexpr int LINE_PICKUP_STASH = 1961;
constexpr int LINE_STASH = 1993;
constexpr int LINE_DOOR = 2076;
constexpr int LINE_DOOR_NULL = 2082;

// The warning box of the toolkit; play goes on after it is closed.
template <typename... Args>
void warningBox(const char* format, Args... args) {
    gEdTools->warning(format, args...);
}

// A reference of the block; the registry's reserved markers name no actor here.
void ioReference(CMorvexActor** reference, const char* key) {
    ioActorPointer(reference, key);
    const uintptr_t value = reinterpret_cast<uintptr_t>(*reference);
    if (value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST)
        propertyIoError("Actor pointer", key);
}

// Accepts null and answers false for it. Callers rely on this when they pass references that may
// be empty, such as a damage source or grabbedBy.
bool isOfClass(CMorvexActor* actor, const SActorType& type) {
    return actor && actorCast(actor, type.hash) != nullptr;
}

} // namespace

CMorvexActor* createCStranger() { return new (__FILE__, __LINE__) CStranger(); }

CStranger::CStranger()
    : gunsDrawn(0), tossPower(10.0f), ladderToDescend(nullptr), weapon(nullptr), nextPistolHand(0),
      weaponFiring(0), actionPending(0), meleeSwing(0), pickupTimer(0.0f), reflectorBlend(0.0f),
      gogglesLoopSound(0), gogglesOnSound(0), turnAngle(0.0f), turnBlend(0.0f), turnDelay(0.0f),
      turnTime(0.0f), turnMotion(-1), crateFromFront(0), gunRaise(0.0f), airTime(0.0f),
      jumpSpeed(0.0f), carryPoint(CARRY_BOX_UNSET, 0.0f, 0.0f), grabTime(0.0f),
      slideOffset(0.0f, 0.0f, 0.0f), slideHeading(0.0f), slideTime(0.0f), voiceSound(0),
      lastFallSpeed(0.0f) {
    // step() looks at maximum.x alone to decide whether the box still has to be measured, so that
    // one component carries the unset mark and the others are plain zeros.
    carryBox.minimum = CVector(0.0f, 0.0f, 0.0f);
    carryBox.maximum = CVector(CARRY_BOX_UNSET, 0.0f, 0.0f);
    hatModel.setModelName("stranger-hat.kfm");
    modelInstance.setModelName("stranger.dfm");
    // The inventory may have no current weapon at this point, in which case no gun model is named
    // here.
    if (CWeapon* gun = inventory.getCurrentWeapon()) gun->model.setModelName("gat.kfm");
    for (const SStrangerDrawMotion& m : STRANGER_DRAW_MOTION_TABLE)
        addLayerAction(m.from, m.to, m.motion, m.oneShot ? 1 : 0);
    clothList.add("strcoat.cth");
}

CStranger::~CStranger() = default;

SActorType* CStranger::getActorType() { return &gTypeCStranger; }

void CStranger::setup() {
    CHero::setup();
    if (hasModel()) {
        CSkeleton* skeleton = modelInstance.getSkeleton();
        // The second argument makes a missing bone fatal, so after this loop the stored indices
        // belong to bones that exist. The turn motions below are looked up without that flag and
        // may end up as -1.
        for (int i = 0; i < eStrangerBoneCount; ++i)
            gStrangerShared.bones[i] = skeleton->findBone(STRANGER_BONE_NAMES[i], 1);
        const CMotionList* list = modelInstance.getMotionList();
        gStrangerShared.turnLeftStart = list ? list->findMotion("turnlstart", 0) : -1;
        gStrangerShared.turnRightStart = list ? list->findMotion("turnrstart", 0) : -1;
        gStrangerShared.headPart = modelInstance.getModelPtr()->findPart("head01", 0);
        carryHands[0].bone = gStrangerShared.bones[eStrangerLHand];
        carryHands[1].bone = gStrangerShared.bones[eStrangerRHand];
        // Frame 22 counts from 0, so "pickup" needs at least 23 frames. The pose has to be set
        // before computeBoneMatrices(), which works the bone matrices out from it.
        if (list) modelInstance.setPoseFrame(list->findMotion("pickup", 1), PICKUP_POSE_FRAME);
        modelInstance.computeBoneMatrices();
    }
    grabTime = 0.0f;
    slideTime = 0.0f;
    gogglesLoopSound = gogglesOnSound = 0;
    lastFallSpeed = 0.0f;
    hatModel.setModelName("stranger-hat.kfm");
    hatModel.preCache();
}

// --- Small helpers --------------------------------------------------------------------------------

int32_t CStranger::currentState() const {
    // Without a model or motion list the answer is -1, which matches no STRANGER_STATE_* value, so
    // callers can compare the result without a check of their own.
    if (!modelInstance.modelPtr || !modelInstance.getMotionList()) return -1;
    return modelInstance.getCurrentMotion()->state;
}

// A state beyond the list counts as weight 0. That lets computeGating() ask for fixed numbers such
// as 40 or 41 without knowing how many states the loaded list has.
float CStranger::stateWeight(int32_t state) const {
    const CMotionList* list = modelInstance.modelPtr ? modelInstance.getMotionList() : nullptr;
    if (!list || state < 0 || state >= list->stateCount) return 0.0f;
    return modelInstance.getStateWeight(state);
}

// Sets a wish, not the current state: currentState() can go on returning the old state after this
// call. A state outside the list is dropped silently.
void CStranger::requestState(int32_t state, int32_t now) {
    const CMotionList* list = modelInstance.modelPtr ? modelInstance.getMotionList() : nullptr;
    if (!list || state < 0 || state >= list->stateCount) return;
    modelInstance.setDesiredState(state, now);
}

void CStranger::warnPending(int line) {
    warningBox("actionPending = %d\nstranger line %d", int(actionPending), line);
}

// With actionPending at 5 and 4 expected, the box shows 5 in both cases. With keepOnMismatch the
// value stays 5, without it the new value is written anyway. Nothing is returned, so the caller
// carries on either way.
void CStranger::changePending(int32_t expected, int32_t value, int line, bool keepOnMismatch) {
    if (actionPending != expected) {
        warnPending(line);
        if (keepOnMismatch) return;
    }
    actionPending = value;
}

// --- Overrides ------------------------------------------------------------------------------------

void CStranger::setPosition(const CVector& newPosition, const CVector& angles) {
    CHero::setPosition(newPosition, CVector(0.0f, angles.y, 0.0f));
}

void CStranger::releaseCarriedActor(CMorvexActor* actor) {
    // The test for a null actor matters: with no weapon in use, null would equal weapon, and the
    // call would holster and put out the flashlight for nothing.
    if (actor && actor == weapon) {
        weapon = nullptr;
        setDrawnWeapon(0);
    }
    CHero::releaseCarriedActor(actor);
}

void CStranger::dropCarriedItem(int hand, const CVector* throwVelocity) {
    // The hand index is checked before it is used on carryHands. The weapon is forgotten before
    // the base lets the item go, so weapon does not outlast the item's stay in the hand.
    if (hand >= 0 && hand < CHARACTER_CARRY_HANDS && carryHands[hand].item &&
        carryHands[hand].item == weapon) {
        weapon = nullptr;
        setDrawnWeapon(0);
    }
    CHero::dropCarriedItem(hand, throwVelocity);
}

// Called with an actor that is going away, so each pointer kept by this class that may name it has
// to be cleared here. A new actor reference added to the class needs its own test. gunsDrawn is
// not touched in this method.
void CStranger::actorDeleted(CMorvexActor* actor) {
    // Our own references into the mission go with the actor too.
    if (weapon == actor) weapon = nullptr;
    if (ladderToDescend == actor) ladderToDescend = nullptr;
    if (lastLever == actor) lastLever = nullptr;
    CHero::actorDeleted(actor);
}

void CStranger::setDrawnWeapon(int drawn) {
    gunsDrawn = drawn;
    // The flag is tested first, so holstering twice plays the switch sound once. Drawing a weapon
    // leaves the light as it is.
    if (drawn == 0 && gGame->flashlightFlag) {
        gGame->flashlightFlag = 0;
        playSound("flashlit.wav");
    }
}

int CStranger::getDrawnWeapon() { return gunsDrawn; }

void CStranger::clearHoldState() {
    CHero::clearHoldState();
    ladderToDescend = nullptr;
    weapon = nullptr;
    actionPending = STRANGER_PENDING_NONE;
    layerActionIndex = 0;
    layerBlend = 0.0f;
    const CMotionList* list = modelInstance.modelPtr ? modelInstance.getMotionList() : nullptr;
    // "stand" is looked up without the fatal flag first, and the motion is set directly so the
    // pose does not have to work its way out of the old one. The state request below then brings
    // the wanted state into agreement.
    if (list && list->findMotion("stand", 0) >= 0) modelInstance.setMotionByName("stand", 0.0f);
    requestState(STRANGER_STATE_STAND);
}

// --- Stored properties ------------------------------------------------------------------------

void CStranger::archive() {
    // The sequence of calls is the stored layout, so it must not be reordered. A version 4 block
    // has the four references and then ladderToDescend, while a version 5 block has
    // ladderToDescend alone. A new field belongs at the end behind a higher version.
    CHero::archive();
    const int32_t version = gVersionCStranger;
    const bool reading = gActorIo.mode == ACTOR_IO_READ;
    if (version >= 2 && version <= 4) {
        ioReference(&objectToPickUp, "objectToPickUp");
        ioReference(&doorToOpen, "doorToOpen");
        ioReference(&leverToPull, "leverToPull");
        ioReference(&ladderToClimb, "ladderToClimb");
    }
    if (version == 2) {
        ioReference(&carryHands[0].item, "lhCarryObject");
        ioReference(&carryHands[1].item, "rhCarryObject");
    }
    if (version >= 4) ioReference(&ladderToDescend, "ladderToDescend");
    if (version >= 6) ioInt(&gunsDrawn, "gunsDrawn");
    if (version >= 7) ioReference(&weapon, "weapon");
    if (version >= 8) {
        ioInt(&actionPending, "actionPending");
        if (reading &&
            (actionPending < STRANGER_PENDING_NONE || actionPending > STRANGER_PENDING_MELEE))
            propertyIoError("int", "actionPending");
    }
    if (version >= 9) {
        ioInt(&layerActionIndex, "layerActionIndex");
        // The layer's step stops the program on an action it does not hold.
        if (reading && (layerActionIndex < 0 || layerActionIndex >= CHARACTER_MAX_LAYER_ACTIONS))
            propertyIoError("int", "layerActionIndex");
        ioFloat(&layerBlend, "layerActionT");
        // Written as a negated range so that a NaN is refused too: both comparisons are false for
        // NaN, while a test for below 0 or above 1 would let it through.
        if (reading && !(layerBlend >= 0.0f && layerBlend <= 1.0f))
            propertyIoError("float", "layerActionT");
    }
}

// --- The frame ----------------------------------------------------------------------------------

void CStranger::process() {
    // Taken before updateTimers() and used for the steps. The frame time is read again afterwards,
    // and that second value is the one put back at the end.
    const float dt = gFrameSeconds;
    if (!updateTimers(dt)) return;
    const float frameSeconds = gFrameSeconds;
    const int32_t state = currentState();
    // The state is sampled once for the whole frame, so a jump that begins or ends inside a step
    // does not alter the number of passes. A 0.04 s frame in state 7 runs as four steps of 0.01 s.
    const bool quarters = (state >= FIRST_JUMP_STATE && state <= LAST_JUMP_OR_PICKUP_STATE) ||
                          state == HEAVY_CRATE_DOWN_STATE || state == STRANGER_STATE_RUMMAGE ||
                          actionPending == STRANGER_PENDING_MELEE;
    if (quarters) {
        for (int i = 0; i < 4; ++i) step(dt * 0.25f);
    } else {
        step(dt);
    }
    // step() sets the game's frame time to its own slice, so without this a divided frame would
    // leave a quarter of the real value behind for whatever runs next.
    gGame->slamDT(frameSeconds);
}

// The right hand must hold an item, which step() checks first. The centre goes from the item's
// frame to the world and then into the hero's frame, so carryPoint can be compared with points on
// the hero's body.
void CStranger::noteCarryBox() {
    CMorvexActor* item = carryHands[1].item;
    item->getBoundingBox(carryBox);
    CVector world;
    item->localToWorld(world, carryBox.centre());
    worldToLocal(carryPoint, world);
}

// The order of the stages matters. Signals run before computeGating() because they change
// actionPending, and the flags must be ready before movement, aiming and the action button use
// them. The hands' midpoint is noted before the motion advances, so that stage 18 can measure how
// far the hands travelled.
void CStranger::step(float dt) {
    // 1. The console lines of the blocking reasons.
    debugPending = gEventList.testCondition("DebugActionPending");
    // 2. The box of the object in the right hand.
    if (carryHands[1].item && carryBox.maximum.x < CARRY_BOX_UNSET_BELOW) noteCarryBox();
    // 3. Breath bubbles; the game's step is this one.
    updateBreathBubbles(dt);
    gGame->slamDT(dt);
    // 4. Timers; the root motion of the step starts empty.
    invulnerabilityTime = std::fmax(invulnerabilityTime - dt, 0.0f);
    pickupTimer = std::fmax(pickupTimer - dt, 0.0f);
    // One step may call advance() several times, so the root motion is cleared once here and not
    // between those calls, which would lose the part played before a signal.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    // 5. The hands' midpoint, for the push of stage 18.
    const bool haveHands = modelInstance.modelPtr && gStrangerShared.bones[eStrangerLHand] >= 0 &&
                           gStrangerShared.bones[eStrangerRHand] >= 0;
    // The midpoint is averaged in the hero's frame and then taken to the world, so the difference
    // between two calls includes the hero's own movement as well as the animation.
    auto handsMidpoint = [&] {
        const CVector l = modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerLHand]);
        const CVector r = modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerRHand]);
        CVector world;
        localToWorld(world, CVector((l.x + r.x) * 0.5f, (l.y + r.y) * 0.5f, (l.z + r.z) * 0.5f));
        return world;
    };
    if (haveHands) handsPoint = handsMidpoint();
    // 6. - 7.
    handleMotionSignals(dt);
    computeGating();
    // 8. Movement by mode.
    moveByMode(dt);
    // 9. The ammunition box's lid follows the rummaging.
    if (currentState() == STRANGER_STATE_RUMMAGE && isOfClass(objectToPickUp, gTypeCAmmoBox))
        static_cast<CAmmoBox*>(objectToPickUp)->setOpenPercent(modelInstance.getFramePosition());
    // 10. - 17.
    rootMotionAndTurn(dt);
    integrateMovement(dt);
    if (canControl) drawAndLightButtons(dt);
    if (canAim) updateWeaponLayer(dt);
    if (canUse) handleActionButton(dt);
    buildPose(dt);
    // Called even when use is blocked. Passing the flag in lets gunRaise ease back to 0, where
    // skipping the call would freeze the arm in its raised pose.
    updateGunRaise(dt, canUse != 0);
    updateCoatCloth();
    animate(dt);
    // 18. The operable actor held.
    if (pushedObject) {
        // The hold lasts as long as its motion state has any weight, so a hero who is blended out
        // of it, for instance by being hurt, lets go here.
        if (stateWeight(STRANGER_STATE_HOLD_OPERABLE) <= 0.0f) {
            releaseOperable();
        } else if (modelInstance.getFramePosition() > 1.0f &&
                   isOfClass(pushedObject, gTypeCBoxActor) && haveHands) {
            const CVector now = handsMidpoint();
            const CVector move(now.x - handsPoint.x, 0.0f, now.z - handsPoint.z);
            CVector local;
            rotateToLocal(local, move);
            // Only forward travel of the hands pushes the box. If they move from z 2.0 to 2.1
            // while the hero faces +z, local.z is 0.1 and the box gets the 0.1 move; a backward
            // swing gives a negative value and is ignored. Height was already left out of the
            // move.
            if (local.z > 0.0f) static_cast<CBoxActor*>(pushedObject)->push(handsPoint, move);
        }
    }
    // 19. The hands, firing, the inventory and the weapon.
    updateAim(0, dt);
    updateAim(1, dt);
    handleFire();
    inventory.process();
    processWeapon(dt);
    // 20. Drawn after the water with the weapon.
    if (weapon && weapon->drawLate) drawLate = 1;
    // 21.
    nightVisionSounds(dt);
}

void CStranger::handleMotionSignals(float dt) {
    if (!modelInstance.modelPtr || !modelInstance.getMotionList()) return;
    // The time still to play, lowered by advance(). With a step of 0.025 s and a signal at 0.010
    // s, the first call leaves 0.015 s, the signal is handled, and the second call plays the rest
    // from whatever state the handler asked for.
    float left = dt;
    // Each call plays up to the next signal; a call that plays nothing ends the loop.
    for (int round = 0; round < 64 && left > 0.0f; ++round) {
        const float before = left;
        const int32_t signal = modelInstance.advance(left);
        if (signal != 0) handleMotionSignal(signal);
        // The signal is handled before this test, so one that uses up no time still takes effect
        // once. The loop then ends, which keeps a signal sitting at the current position from
        // firing up to 64 times.
        if (signal == 0 || left >= before) break;
    }
}

void CStranger::handleMotionSignal(int32_t signal) {
    switch (signal) {
    case 1:
    case 7:
        footstepSignal(signal);
        break;
    case 2: {
        // On a mismatch the old pending value is kept, but the pick-up below still goes ahead as
        // long as an object is chosen.
        changePending(STRANGER_PENDING_PICKUP, STRANGER_PENDING_NONE, LINE_PICKUP_GRIP, true);
        if (!objectToPickUp) {
            warningBox("Object to pick up is now NULL\nstranger line %d", LINE_PICKUP_NULL);
            break;
        }
        // Kind 0 cancels the pick-up. With objectToPickUp cleared here and the pending action
        // ended above, neither cause of the "pickup" block in computeGating() is left.
        const int kind = objectToPickUp->getPickupType(this);
        if (kind == 0) {
            objectToPickUp = nullptr;
            break;
        }
        if (kind == 4) {
            layerActionIndex = STRANGER_CRATE_ACTION;
            layerBlend = 0.0f;
        } else if (kind == 2) {
            // The item is to go on into the inventory: STASH stays pending until signal 21 pockets
            // it. If the first check kept a value of 5, this one warns a second time and then
            // overwrites it with 1.
            changePending(STRANGER_PENDING_NONE, STRANGER_PENDING_STASH, LINE_PICKUP_STASH, false);
        }
        pickUpPending(1);
        break;
    }
    case 3:
        releasePlaced();
        break;
    case 6:
        kickGrabber();
        break;
    case 15: {
        // The hold may have ended before the motion reaches this signal. The sound is played for a
        // grabber in front of the hero, where local z is positive.
        if (!grabbedBy) break;
        CVector local;
        worldToLocal(local, grabbedBy->position());
        if (local.z > 0.0f) playSound("hit-gh[4,7].wav");
        break;
    }
    case 17:
        playSound("fall-1.wav");
        break;
    case 18:
    case 24:
        // Listed so that these two signals do nothing; otherwise they would reach the default case
        // and play a foot event.
        break;
    case 19:
        takeFromAmmoBox();
        break;
    case 21: {
        // The weapon must be forgotten while it is still in the hand, since after pocketHandItem()
        // this comparison could no longer recognise it. gunsDrawn is left alone here.
        if (carryHands[1].item && carryHands[1].item == weapon) weapon = nullptr;
        pocketHandItem(1);
        changePending(STRANGER_PENDING_STASH, STRANGER_PENDING_NONE, LINE_STASH, true);
        break;
    }
    case 22:
        changePending(STRANGER_PENDING_DOOR, STRANGER_PENDING_NONE, LINE_DOOR, true);
        if (!doorToOpen) warningBox("doorToOpen == NULL\nstranger line %d", LINE_DOOR_NULL);
        if (!useKeyOnDoor()) requestState(STRANGER_STATE_STAND);
        break;
    case 23:
        releaseLever();
        break;
    case 666:
        // The upward speed is set, not added, so an earlier fall or rise does not change the jump.
        // Under the gravity of 32 a start of 10 rises about 1.56 units (100 / 64), and the
        // standing jump's 8 rises about 1.
        velocity.y = JUMP_IMPULSE_RUNNING;
        break;
    case 667:
        velocity.y = JUMP_IMPULSE_STANDING;
        break;
    default:
        playFootEvent(signal);
        break;
    }
}

void CStranger::computeGating() {
    // All four flags start at 1 and the reasons below just clear them, so their order is free. The
    // exception is the last test of the method, which must stay last because it gives canMove
    // back, even after the ladder or sitting reason took it away.
    canMove = canAim = canControl = canUse = 1;
    // The four bools say what to take away, not what to allow: true clears the flag. A reason with
    // "false, false, true, true" leaves moving and aiming possible.
    const auto reason = [&](const char* line, bool move, bool aim, bool control, bool use) {
        if (debugPending) consolePrintf(gConsole, "%s", line);
        if (move) canMove = 0;
        if (aim) canAim = 0;
        if (control) canControl = 0;
        if (use) canUse = 0;
    };
    if (grabbedBy) {
        if (debugPending) consolePrintf(gConsole, "grabbedBy=%s\n", grabbedBy->name);
        canMove = canAim = canControl = canUse = 0;
    }
    // canMove is left alone, since the hero has to walk while pushing the object.
    if (pushedObject) {
        if (debugPending) consolePrintf(gConsole, "pushedObject=%s\n", pushedObject->name);
        canAim = canControl = canUse = 0;
    }
    if (onLadder()) reason("ladder\n", true, true, true, true);
    if (objectToPickUp || actionPending == STRANGER_PENDING_PICKUP)
        reason("pickup\n", false, false, true, true);
    // Any weight above 0 counts, so the block lasts until the state has fully blended out. States
    // 40 and 41 are the ones takeDamage() treats as already dead.
    if (stateWeight(36) > 0.0f || stateWeight(40) > 0.0f || stateWeight(41) > 0.0f ||
        hitPoints <= 0.0f)
        reason("hurt\n", false, true, true, true);
    if (stateWeight(28) > 0.0f || stateWeight(29) > 0.0f || stateWeight(30) > 0.0f ||
        actionPending == STRANGER_PENDING_DOOR || doorToOpen)
        reason("door\n", false, false, true, true);
    if (stateWeight(STRANGER_STATE_SITTING) > 0.0f) reason("sitting\n", true, true, true, true);
    // These actions block just the action button, so that a second one cannot start over the
    // first. PICKUP and DOOR are missing here because the tests above handle them with a wider
    // block.
    switch (actionPending) {
    case STRANGER_PENDING_STASH:
        reason("stashinventory\n", false, false, false, true);
        break;
    case STRANGER_PENDING_PLACE:
        reason("placeobject\n", false, false, false, true);
        break;
    case STRANGER_PENDING_PUT_DOWN:
        reason("putdownobject\n", false, false, false, true);
        break;
    case STRANGER_PENDING_TOSS:
        reason("toss\n", false, false, false, true);
        break;
    case STRANGER_PENDING_MELEE:
        reason("attackmelee\n", false, false, false, true);
        break;
    default:
        break;
    }
    // In the air or on another actor the hero keeps moving.
    if (!grabbedBy && (floorActor || location.y != floorHeight)) canMove = 1;
}

// --- Damage, death and being grabbed ------------------------------------------------------------

void CStranger::takeDamage(SDamageInfo& damage) {
    // 1. - 3.
    if (gGame->godModeFlag || !gGame->allowDamageFlag) damage.amount = 0.0f;
    // Runs before the invulnerability test, so a hit that does no damage still breaks the hold.
    releaseHoldTarget();
    // Kinds up to 11 get through during the protected time. The amount is zeroed before leaving
    // because the record belongs to the caller, who can read back how much damage counted.
    if (invulnerabilityTime > 0.0f && damage.damageKind > 11) {
        damage.amount = 0.0f;
        return;
    }
    // 4. - 5.
    invulnerabilityTime = isOfClass(damage.sourceCarrier, gTypeCBugs) ? STRANGER_BUG_BITE_SECONDS
                                                                      : STRANGER_POST_HIT_SECONDS;
    // The protected time has just been restarted, even for a hit of amount 0. At 0.15 s, bug bites
    // of a kind above 11 can land six times a second, against once in 2 s after other hits.
    hitPoints -= damage.amount;
    // 6. The automatic health item.
    if (gGame->autoUseHealth && damage.damageKind > 11 && hitPoints <= 0.0f) {
        // Raised to 0 before the item is used, so that the healing does not start from a debt: 5
        // points less a hit of 30 would otherwise be -25.
        hitPoints = 0.0f;
        consolePrintf(gConsole, "Using auto health\n");
        inventory.autoUseHealth();
        consolePrintf(gConsole, "hit points: %3.2f\n", double(hitPoints));
    }
    // Tested again after the automatic item. If it brought the points above 0, the hit carries on
    // as an ordinary hurt.
    if (hitPoints <= 0.0f) {
        // 7. Death.
        hitPoints = 0.0f;
        releaseFromGrabber();
        const int32_t state = currentState();
        // A hero already in one of these states is not sent into a new death, so a further hit on
        // the body adds no second cry and no more flies.
        if (state != 40 && state != 41) {
            // On a ladder the hero lets go and falls instead of playing a death motion in place.
            // Both references must go, since onLadder() is true while either is set.
            if (onLadder()) {
                ladderToClimb = nullptr;
                ladderToDescend = nullptr;
                requestState(STRANGER_STATE_FALL);
            } else if (damage.damageKind == 1) {
                requestState(STRANGER_STATE_DIE_KIND1);
            } else {
                requestState(randomInt(0, 100) <= 50 ? STRANGER_STATE_DIE_B : STRANGER_STATE_DIE_A);
            }
            if (voiceSound) killSfx(SfxHandle(voiceSound));
            if (damage.damageKind != 1) voiceSound = uint32_t(playSound("stranger_die??.wav"));
            gGore->addFlies(this, FLIES_COUNT, FLIES_PACE, nullptr);
        }
        for (int hand = 0; hand < CHARACTER_CARRY_HANDS; ++hand) dropCarriedItem(hand, nullptr);
    } else if (damage.amount > 0.0f) {
        // 8. Hurt.
        if (damage.damageKind != 105 && !onLadder() && actionPending == STRANGER_PENDING_NONE) {
            // The weapon itself is tested, not its carrier. At about one flinch in three hits,
            // rapid fire does not keep the hero in the hurt state, which blocks aiming, control
            // and use while it has weight.
            const bool fromTommy = isOfClass(damage.source, gTypeCTommyGun);
            if (!fromTommy || randomFloat(0.0f, 1.0f) < TOMMY_HURT_CHANCE)
                requestState(STRANGER_STATE_HURT);
        }
        // A cry still playing is left to finish, so quick hits do not pile up voices.
        if (!voiceSound || !isSfxPlaying(SfxHandle(voiceSound)))
            voiceSound = uint32_t(playSound("stranger_hit??.wav"));
    }
    // 9. - 10.
    if (damage.amount > 0.0f) gGame->showHealthGauge();
    // The hit points have already been lowered above and the base gets the same record, with its
    // amount as changed here.
    CHero::takeDamage(damage);
}

int CStranger::getDeathState() {
    if (gEventList.testCondition("strangerCannotDie")) return 0;
    return CHero::getDeathState();
}

int CStranger::setGrabbed(CMorvexActor* grabber, int grabType) {
    if (objectToPickUp || doorToOpen ||
        (actionPending != STRANGER_PENDING_NONE && actionPending != STRANGER_PENDING_TOSS))
        return 0;
    const int result = CHero::setGrabbed(grabber, grabType);
    // The hands are emptied after the base has accepted the grab, so a refused one costs the hero
    // nothing. The weapon in use is kept.
    if (result) {
        for (int hand = 0; hand < CHARACTER_CARRY_HANDS; ++hand)
            if (carryHands[hand].item && carryHands[hand].item != weapon)
                dropCarriedItem(hand, nullptr);
        grabTime = 0.0f;
    }
    return result;
}

// Needs grabbedBy to be set, as the grabber's position is read without a check.
void CStranger::struggle(float dt) {
    CMorvexActor* grabber = grabbedBy;
    // 1. Face the grabber or turn the back to it, whichever is nearer.
    if (grabbedType == 0) {
        CVector local;
        worldToLocal(local, grabber->position());
        float heading = std::atan2(local.x, local.z);
        // Folds the angle into a quarter turn either way, so the hero turns whichever side is
        // nearer. A grabber at 150 degrees gives -30, and turning by that puts the hero's back to
        // it.
        if (heading > PI * 0.5f) heading -= PI;
        if (heading < -PI * 0.5f) heading += PI;
        // Half a turn a second at most: a step of 0.02 s allows about 0.063 radians, or 3.6
        // degrees.
        const float limit = PI * dt;
        heading = std::fmax(-limit, std::fmin(limit, heading));
        setOrientation(CVector(orient.x, orient.y + heading, orient.z));
    }
    // 2. The grabber holds on.
    CCharacter* holder = static_cast<CCharacter*>(actorCast(grabber, gTypeCCharacter.hash));
    const CVector root = modelInstance.modelPtr ? modelInstance.getBoneOrigin(0) : CVector(0, 0, 0);
    // The hold ends when the grabber is not a character or can no longer keep up with the hero's
    // root bone. The hero is then sent back to standing.
    if (!holder || !holder->moveToward(this, root)) {
        grabbedBy = nullptr;
        requestState(STRANGER_STATE_STAND);
        return;
    }
    // 3. Kicking free.
    grabTime += dt;
    if (grabTime < STRANGER_KICK_FREE_SECONDS || grabbedType == GRAB_KIND_NO_KICK) return;
    // Past the minimum time, a hero in neither the grabbed nor the kick state is no longer really
    // held, so the grab is ended from this side.
    if (stateWeight(STRANGER_STATE_GRABBED) <= 0.0f &&
        stateWeight(STRANGER_STATE_KICK_FREE) <= 0.0f) {
        releaseFromGrabber();
    } else if (controls.fire) {
        requestState(STRANGER_STATE_KICK_FREE);
        // The press is used up here, so holding the control down does not count as a fresh press
        // for later stages.
        controls.fire = 0;
    }
}

void CStranger::kickGrabber() {
    CMorvexActor* grabber = grabbedBy;
    if (isOfClass(grabber, gTypeCEnemy)) {
        // The hero's own position stands in when the model or the calf bone is not available, so
        // the kick still has a place to hit.
        CVector calf = position();
        const int32_t bone = gStrangerShared.bones[eStrangerRCalf];
        if (modelInstance.modelPtr && bone >= 0)
            localToWorld(calf, modelInstance.getBoneOrigin(bone));
        SDamageInfo damage;
        damage.amount = randomFloat(KICK_LOW, KICK_HIGH);
        // The record takes the hit point in the grabber's own frame, while bleed() below is given
        // the world position.
        grabber->worldToLocal(damage.hitPoint, calf);
        damage.source = this;
        damage.sourceCarrier = this;
        CEnemy* enemy = static_cast<CEnemy*>(grabber);
        enemy->takeDamage(damage);
        // takeDamage() gets the record by reference and may lower the amount, so blood and sound
        // follow what really counted. A full 15 bleeds int(3.0) + 1 = 4.
        if (damage.amount > 0.0f) {
            gGore->bleed(calf, nullptr, int(damage.amount * KICK_BLEED) + 1, enemy->bloodType);
            playSound("kick1.wav");
        }
    }
    // The kick ends the grab whether or not it did damage, and also when the grabber is not an
    // enemy.
    grabbedBy = nullptr;
}
