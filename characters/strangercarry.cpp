// strangercarry.cpp - CStranger's carrying: the search for an object to pick up and the choice of
// its motion, the arm's reach, rummaging an ammunition box, placing on destinations and putting
// down on the floor, the release, tossing with its preview, the grip of carried objects and the
// reaching of the arms by the current state.
#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "characters/stranger.h"
#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "props/actordestination.h"
#include "props/boxactor.h"
#include "props/crate.h"
#include "props/lever.h"
#include "props/lightactor.h"
#include "raster/angles.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "ui/edtools.h"
#include "weapons/dynamite.h"
#include "weapons/firesystem.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float READY = 0.99f;
constexpr float PICKUP_SECONDS = 4.0f;
constexpr float REACH_UP = 3.0f, REACH_AHEAD = 2.0f;
constexpr float REACH_HEIGHT = 5.0f, REACH_SQUARED = 4.0f;
constexpr float CRATE_SIDE = 1.0f;
constexpr float SHELF_HEIGHT = 2.5f, WAIST_HEIGHT = 2.0f;
constexpr float ARM_SLACK = 2.0f;
constexpr float DEST_DEPTH = 3.0f, DEST_SIDE = 2.0f, DEST_HEIGHT = 4.0f;
constexpr float PUT_AHEAD = 1.0f, PUT_SWEEP = 1.5f;
constexpr float PUT_RADIUS = 1.0f, PUT_BOTTOM = 0.1f, PUT_TOP = 3.0f;
constexpr float PUT_FLOOR_RADIUS = 0.5f, PUT_STEP = 1.0f, PUT_CRATE_GAP = 2.0f;
constexpr float TOSS_REST = 10.0f;
constexpr float NO_LANDING = 10.0f;
constexpr float HALF_WIDTH = 2.7f;
constexpr float CRATE_AHEAD = 0.333f;
constexpr float HAND_REACH = 0.4f;
constexpr float FLASHLIGHT_LOW = 0.7f, FLASHLIGHT_HIGH = 0.3f;
// A bit mask for getStickShape(), to be tested with & and not compared for equality.
constexpr int32_t HANDLE_THROW = 4;
constexpr int LINE_RUMMAGE = 3410;
constexpr int LINE_PLACE_CRATE = 3704;
constexpr int LINE_RELEASE_PLACED = 1895;

// States of carrying.
enum {
    eStand = 0,
    ePickupGround = 19,
    ePutDown = 20,
    ePickupWaist = 21,
    ePlace = 22,
    eLiftCrate = 23,
    eLiftShelf = 24,
    ePutDownCrate = 25,
    ePlaceCrate = 26,
    eRummage = 27,
    ePullLever = 31
};

// Hold types with their own grip.
enum {
    eHoldDynamite = 3
};

// One grip: a translation and an angle triple in CXform::set order.
struct SGrip {
    float t[3];
    float a[3];
};
// A grip that changes between two ends (A at 0, B at 1) by a pose's weight.
struct SGripPair {
    int32_t holdType;
    int32_t pose; // the draw layer's pose whose weight w gives 1 - w
    SGrip a, b;
};

// Looked up by hold type in gripTransform. A pose of -1 marks a fixed grip whose second end is
// empty and must not be blended.
const SGripPair WEAPON_GRIPS[] = {
    {1, 3, {{0.53949f, -0.23585f, -0.41237f}, {0.1916f, 2.2981f, 0.96962f}},
     {{0.40292f, 0.09501f, 0.26139f}, {-0.41443f, 0.93426f, 1.83791f}}},
    {2, 3, {{0.41254f, -0.09579f, -0.23319f}, {0.18301f, 2.24986f, 1.66375f}},
     {{0.48385f, 0.07298f, 0.07315f}, {-0.28864f, 1.34731f, 1.72744f}}},
    {4, 3, {{0.33426f, -0.18522f, -0.40942f}, {0.19217f, 2.30755f, 1.6361f}},
     {{0.38116f, 0.06921f, -0.22539f}, {-0.46444f, 1.15525f, 1.77515f}}},
    {3, -1, {{0.23834f, -0.06568f, 0.03351f}, {-0.74373f, 0.69349f, -0.80835f}}, {}},
    {5, -1, {{0.62f, 0.0f, 0.217f}, {0.0f, 1.57f, -1.57f}}, {}},
    {7, 0, {{0.41478f, -0.16167f, -0.4899f}, {-0.09008f, -0.24292f, 0.64905f}},
     {{0.3037f, 0.06498f, -0.27345f}, {0.30057f, -0.13305f, 0.64525f}}}};

// Not part of the lookup, hence the hold type of -1; it serves carried items with a nonzero stick
// shape.
const SGripPair HANDLED_GRIP = {
    -1, 0, {{0.41478f, -0.16167f, -0.4899f}, {-0.09008f, -0.24292f, 0.64905f}},
    {{0.38539f, -0.0122f, -0.49418f}, {0.30057f, -0.13305f, 0.64525f}}};

constexpr float OTHER_WEAPON_X = 0.5230f, OTHER_WEAPON_Y = 0.0560f, OTHER_WEAPON_Z = 0.1260f;

CVector plus(const CVector& a, const CVector& b) { return CVector(a.x + b.x, a.y + b.y, a.z + b.z); }
CVector minus(const CVector& a, const CVector& b) { return CVector(a.x - b.x, a.y - b.y, a.z - b.z); }
CVector scaled(const CVector& a, float s) { return CVector(a.x * s, a.y * s, a.z * s); }
float length(const CVector& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

CXform gripOf(const SGrip& grip) {
    CXform x;
    x.set(CVector(grip.t[0], grip.t[1], grip.t[2]), CVector(grip.a[0], grip.a[1], grip.a[2]));
    return x;
}

CWeapon* asWeapon(CMorvexActor* actor) {
    return static_cast<CWeapon*>(actor ? actorCast(actor, gTypeCWeapon.hash) : nullptr);
}

template <typename T>
T* asKind(CMorvexActor* actor, const SActorType& type) {
    return static_cast<T*>(actor ? actorCast(actor, type.hash) : nullptr);
}

float boxHeight(const CBoundingBox3D& box) { return box.maximum.y - box.minimum.y; }

// A quarter turn about the first axis, then one about the second (sense by sign).
CXform quarterTurns(float secondSign) {
    CXform first, second;
    first.setRotationX(PI * 0.5f);
    second.setRotationY(secondSign * PI * 0.5f);
    return CXform::multiply(first, second);
}

// Keeps the rotation and puts the translation.
void placeAt(CXform& x, const CVector& t) {
    x.m[0][3] = t.x;
    x.m[1][3] = t.y;
    x.m[2][3] = t.z;
}

float clampUnit(float v) { return std::fmax(0.0f, std::fmin(1.0f, v)); }

CQuat turnAbout(int axis, float angle) {
    CQuat q;
    if (axis == 0)
        q.setRotationX(angle);
    else
        q.setRotationY(angle);
    return q;
}

} // namespace

// --- Picking up ------------------------------------------------------------------------------

int CStranger::startPickup(const char* classExpression) {
    // 1. Refusals.
    if (pickupTimer > 0.0f || objectToPickUp || getGestureWeight(0) < READY ||
        stateWeight(STRANGER_STATE_STAND) < 1.0f || carryHands[0].item || carryHands[1].item)
        return 0;
    // 2. The nearest candidate round the reach point; the later of two equally near.
    CVector reach;
    // The search is centred 3 units up and 2 ahead of the hero, so an object behind him is
    // normally out of range.
    localToWorld(reach, CVector(0.0f, REACH_UP, REACH_AHEAD));
    // Starts at the squared radius, so the first test already limits the search to 2 units
    // horizontally; an offset of 1 and 1 gives 2 and passes, 2 and 1 gives 5 and fails.
    float best = REACH_SQUARED;
    CMorvexActor* found = nullptr;
    int32_t foundKind = 0;
    CBoundingBox3D foundBox;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        // An actor that somebody carries is skipped, so nothing can be taken out of another's
        // hands.
        if (!actor || actor == this || actor->getCarrier()) continue;
        const int32_t kind = actor->getPickupType(this);
        if (kind < 1 || kind > 4) continue;
        CVector me;
        actor->worldToLocal(me, position());
        if (kind == 1) {
            const float size = length(me);
            // Kind 1 can be used from one side only: the hero must not be on the actor's positive
            // z side. The size test avoids a division by zero when the positions coincide.
            if (size > 0.0f && me.z / size > 0.0f) continue;
        } else if (kind == 4 && std::fabs(me.x) > CRATE_SIDE) {
            continue;
        }
        CBoundingBox3D box;
        actor->getBoundingBox(box);
        CVector centre;
        actor->localToWorld(centre, box.centre());
        // Height has its own wide limit and does not count towards the distance, so of two objects
        // above one another neither is preferred for being nearer in height.
        if (std::fabs(centre.y - reach.y) > REACH_HEIGHT) continue;
        const float dx = centre.x - reach.x, dz = centre.z - reach.z;
        const float squared = dx * dx + dz * dz;
        if (squared > best) continue;
        if (!isActorOfType(actor, classExpression)) continue;
        best = squared;
        found = actor;
        foundKind = kind;
        foundBox = box;
    }
    if (!found) return 0;
    // Set before the motion is chosen because armReaches reads it, and clears it again on failure.
    objectToPickUp = found;
    // 3. The object's box and centre.
    carryBox = foundBox;
    CVector centre;
    found->localToWorld(centre, foundBox.centre());
    worldToLocal(carryPoint, centre);
    carryFloorOffset = modelFloorOffset(found);
    // 4. The motion by kind.
    switch (foundKind) {
    case 1:
        requestState(eRummage);
        consolePrintf(gConsole, "Rummaging %s\n", found->name);
        break;
    case 4: {
        CVector me;
        found->worldToLocal(me, position());
        // Remembers which side of the crate the hero stood on; getCarryObjToBodyXForm turns the
        // carried crate by half a circle accordingly.
        crateFromFront = me.z > 0.0f ? 1 : 0;
        if (carryPoint.y > SHELF_HEIGHT) {
            requestState(eLiftShelf);
            consolePrintf(gConsole, "Picking up heavy %s shelf\n", found->name);
            // Replaces the box centre with the object's own position, since reachByState adds the
            // box height to this point to find where the hands go.
            worldToLocal(carryPoint, found->position());
        } else {
            requestState(eLiftCrate);
            consolePrintf(gConsole, "Picking up heavy %s crate\n", found->name);
        }
        break;
    }
    case 2:
    case 3:
        if (carryPoint.y > WAIST_HEIGHT) {
            // Leaves before the timer and the pending action are set, so a failed reach does not
            // block the next attempt.
            if (!armReaches()) return 0;
            requestState(ePickupWaist);
            consolePrintf(gConsole, "Picking up %s waist level\n", found->name);
        } else {
            requestState(ePickupGround);
            consolePrintf(gConsole, "Picking up %s off ground\n", found->name);
        }
        break;
    default:
        // The search admits only kinds 1 to 4; this reports a kind let through there without a
        // case here.
        GTFO("Hell froze - invalid pickUpType: %d", int(foundKind));
    }
    // 5.
    pickupTimer = PICKUP_SECONDS;
    actionPending = STRANGER_PENDING_PICKUP;
    return 1;
}

bool CStranger::armReaches() {
    const int32_t upper = gStrangerShared.bones[eStrangerRUpperArm];
    const int32_t hand = gStrangerShared.bones[eStrangerRHand];
    if (modelInstance.modelPtr && upper >= 0 && hand >= 0) {
        const CVector shoulder = modelInstance.getBoneOrigin(upper);
        const float arm = length(minus(modelInstance.getBoneOrigin(hand), shoulder));
        const float wanted = length(minus(carryPoint, shoulder));
        // The present distance from shoulder to hand may differ from the distance to the object by
        // 2 units in either direction. With the hand 3 away, objects from 1 to 5 units off the
        // shoulder pass, so one that is too close fails as well.
        if (std::fabs(arm - wanted) <= ARM_SLACK) return true;
    }
    consolePrintf(gConsole, "%s out of reach - canceling pickup\n", objectToPickUp->name);
    // Without this the refusal at the top of startPickup would block later pickups. A missing
    // model or bone ends here too.
    objectToPickUp = nullptr;
    return false;
}

void CStranger::takeFromAmmoBox() {
    if (!objectToPickUp) return;
    // A wrong pending action is only reported; the contents are handed over all the same.
    if (actionPending != STRANGER_PENDING_PICKUP) warnPending(LINE_RUMMAGE);
    if (CAmmoBox* box = asKind<CAmmoBox>(objectToPickUp, gTypeCAmmoBox))
        box->giveContents(&inventory);
    // Moves the pending action on and drops the pointer even if the object was not an ammunition
    // box.
    actionPending = STRANGER_PENDING_STASH;
    objectToPickUp = nullptr;
}

// --- Placing and putting down ----------------------------------------------------------------

float CStranger::modelFloorOffset(CMorvexActor* object) {
    CBoxActor* box = asKind<CBoxActor>(object, gTypeCBoxActor);
    // STAND-IN: the crypt vessel's model joins here once its class holds one.
    if (!box || !box->model.model) return 0.0f;
    const CKeyFramedModel* model = box->model.model;
    if (model->vertexCount <= 0 || !model->positions) return 0.0f;
    const int32_t* v = model->positions;
    // Looks for two things in one pass: the highest y of all vertices, and the vertex with the
    // largest x, the first one if several are equal.
    int32_t top = v[1], widest = 0;
    for (int32_t i = 1; i < model->vertexCount; ++i) {
        top = std::max(top, v[i * 3 + 1]);
        if (v[i * 3] > v[widest * 3]) widest = i;
    }
    // Positions are fixed point with 256 to a unit. A top of 512 and a widest vertex at height 128
    // give 384 / 256 = 1.5 units from the widest point up to the top. Objects without a usable box
    // model gave 0 above.
    return float(top - v[widest * 3 + 1]) / 256.0f;
}

int CStranger::tryPlaceOrPutDown() {
    CMorvexActor* object = carryHands[1].item;
    if (!object || objectToPickUp) return 0;
    // The crate action is exempt from the gesture test, so a hero with a crate in both hands can
    // still set it down.
    if (layerActionIndex != STRANGER_CRATE_ACTION && getGestureWeight(0) < READY) return 0;
    if (stateWeight(STRANGER_STATE_STAND) < 1.0f) return 0;
    const bool heavy = object->getPickupType(this) == 4;
    // 1. - 2. The first accepting destination within reach.
    for (int i = 0; i < gSet.actors.count; ++i) {
        CActorDestination* dest = asKind<CActorDestination>(gSet.actors.actors[i],
                                                            gTypeCActorDestination);
        // Actor order decides between several accepting destinations in reach, not distance.
        if (!dest || !dest->acceptsActor(object)) continue;
        CVector delta;
        // The offset runs from the carried object, not from the hero, but in the hero's frame. The
        // destination must therefore be above the object by less than 4, ahead by less than 3 and
        // within 2 to the side.
        rotateToLocal(delta, minus(dest->position(), object->position()));
        if (!heavy)
            consolePrintf(gConsole, "Delta to dest : %3.2f,%3.2f,%3.2f\n", double(delta.x),
                          double(delta.y), double(delta.z));
        if (!(delta.z > 0.0f && delta.z < DEST_DEPTH && std::fabs(delta.x) < DEST_SIDE &&
              delta.y > 0.0f && delta.y < DEST_HEIGHT))
            continue;
        // Kept until releasePlaced, which puts the object exactly here once the motion lets go of
        // it.
        usePosition = dest->position();
        useOrientation = dest->orient;
        if (heavy) {
            requestState(ePlaceCrate);
            CBoundingBox3D box;
            object->getBoundingBox(box);
            worldToLocal(carryPoint, dest->position());
            // Raises the target from the crate's floor to the height for the hands: a crate 2 high
            // with an offset of 0.5 adds 1.5. reachByState uses the result as it is.
            carryPoint.y += boxHeight(box) - modelFloorOffset(object);
            changePending(STRANGER_PENDING_NONE, STRANGER_PENDING_PLACE, LINE_PLACE_CRATE, false);
        } else {
            actionPending = STRANGER_PENDING_PLACE;
            requestState(ePlace);
        }
        return 1;
    }
    // 3. Putting down on the floor ahead.
    CVector facing;
    rotateToWorld(facing, CVector(0.0f, 0.0f, 1.0f));
    CVector start = plus(object->position(), scaled(facing, PUT_AHEAD));
    // The test starts at the hero's floor level, not at the height where the object is being
    // carried.
    start.y = location.y;
    const CVector sweep = scaled(facing, PUT_SWEEP);
    // Both would otherwise stand in the way of the sweep, which begins close to them.
    gSet.ignore(this);
    gSet.ignore(object);
    const float free = gSet.sweepCylinderXZ(start.x, start.z, sweep.x, sweep.z, PUT_RADIUS,
                                            start.y + PUT_BOTTOM, start.y + PUT_TOP);
    // The floor is looked up only at the end of a clear sweep; the 0 for a blocked one is never
    // used, since the free < 1 test below returns first.
    const float floor =
        free >= 1.0f ? gSet.getFloorHeight(plus(start, sweep), PUT_FLOOR_RADIUS) : 0.0f;
    // Comes before the early return, so the query is reset on both outcomes.
    gSet.resetRayQuery();
    // The floor there may be up to 1 unit higher or lower than the hero's, which refuses putting
    // things down over a ledge.
    if (free < 1.0f || std::fabs(floor - location.y) > PUT_STEP) return 0;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* crate = asKind<CMorvexActor>(gSet.actors.actors[i], gTypeCCrate);
        // A crate's position less than 2 units from the start of the sweep blocks the spot; the
        // carried crate itself does not count.
        if (crate && crate != object && length(minus(crate->position(), start)) < PUT_CRATE_GAP)
            return 0;
    }
    actionPending = STRANGER_PENDING_PUT_DOWN;
    requestState(heavy ? ePutDownCrate : ePutDown);
    pickupTimer = PICKUP_SECONDS;
    return 1;
}

void CStranger::releasePlaced() {
    // Restarted at the release, so the object just let go is not picked up again straight away.
    pickupTimer = PICKUP_SECONDS;
    CMorvexActor* object = carryHands[1].item;
    if (object) {
        // The drop comes first and the exact position after it. Only placing on a destination
        // moves the object; one put down stays where the drop leaves it.
        dropCarriedItem(1, nullptr);
        requestState(STRANGER_STATE_STAND);
        if (actionPending == STRANGER_PENDING_PLACE)
            object->setPosition(usePosition, useOrientation);
    }
    // Cleared only after the position test above, which still needs to tell placing from putting
    // down.
    if (actionPending == STRANGER_PENDING_PLACE || actionPending == STRANGER_PENDING_PUT_DOWN)
        actionPending = STRANGER_PENDING_NONE;
    else
        warnPending(LINE_RELEASE_PLACED);
    // Ends the two-handed hold; otherwise getCarryObjToBodyXForm would go on using its crate
    // branch for the next item in hand 1.
    if (layerActionIndex == STRANGER_CRATE_ACTION) {
        layerActionIndex = 0;
        layerBlend = 0.0f;
    }
}

// --- Tossing ---------------------------------------------------------------------------------

int CStranger::startToss() {
    CMorvexActor* right = carryHands[1].item;
    const CWeapon* w = asWeapon(weapon);
    if ((right && (right->getStickShape() & HANDLE_THROW)) ||
        (w && w->holdType == eHoldDynamite)) {
        // The pending action also keeps handleActionButton from getting here again, so the charge
        // is set to its starting value once per toss and not on each call.
        actionPending = STRANGER_PENDING_TOSS;
        tossPower = TOSS_REST;
        return 1;
    }
    return 0;
}

// Throw and preview both take their velocity from here, so they agree for the same pitch and
// power. At pitch 0 and power 10 it is 10 units per second straight ahead of the hero.
CVector CStranger::tossVelocity() {
    CXform pitch;
    pitch.setRotationX(rightAim.pitch);
    CVector local, world;
    pitch.rotateVector(local, CVector(0.0f, 0.0f, tossPower));
    rotateToWorld(world, local);
    return world;
}

void CStranger::throwHeldItem() {
    const CVector velocity = tossVelocity();
    if (CDynamite* stick = asKind<CDynamite>(weapon, gTypeCDynamite)) {
        // The velocity must be in place before fire() sets the stick off.
        stick->throwVelocity = velocity;
        stick->fire();
        // The hero gives up the stick here; a later call would then go on to the item in hand 1.
        weapon = nullptr;
        return;
    }
    if (!carryHands[1].item) return;
    // The hand turns a local velocity to the world itself.
    CVector local;
    rotateToLocal(local, velocity);
    dropCarriedItem(1, &local);
}

float CStranger::drawTossPreview() {
    // No arc is drawn until the throwing pose has fully blended in; -1 tells the caller that there
    // is no preview.
    if (getGestureWeight(6) <= READY) return -1.0f;
    CMorvexActor* thrown = nullptr;
    if (asKind<CDynamite>(weapon, gTypeCDynamite))
        thrown = weapon;
    else if (carryHands[1].item && (carryHands[1].item->getStickShape() & HANDLE_THROW))
        thrown = carryHands[1].item;
    if (!thrown) return -1.0f;
    const CVector start = thrown->position();
    const CVector velocity = tossVelocity();
    gSet.setRayType(1);
    // The arc begins at the held object, so the hero, his weapon and the carried item are left out
    // or the trace could end on them at once.
    gSet.ignore(this);
    if (weapon) gSet.ignore(weapon);
    if (carryHands[1].item) gSet.ignore(carryHands[1].item);
    float time = gSet.traceTrajectory(start, velocity);
    gSet.resetRayQuery();
    // A negative time means that nothing was hit; the arc is then drawn, and the time returned,
    // for 10 seconds.
    if (time < 0.0f) time = NO_LANDING;
    gFire.traceBallistic(start, velocity, 1.0f, 1.0f, nullptr, time, 255, 0, 0);
    return time;
}

// --- The grip of carried objects ------------------------------------------------------------

CXform CStranger::gripTransform(int hand, CMorvexActor* item) {
    CXform grip;
    grip.setIdentity();
    if (!item) return grip;
    // Mirrors the offsets for hand 0, so one set of numbers serves both hands. The table grips do
    // not use it.
    const float side = hand == 1 ? 1.0f : -1.0f;
    if (const CWeapon* w = asWeapon(item)) {
        for (const SGripPair& pair : WEAPON_GRIPS) {
            if (pair.holdType != w->holdType) continue;
            if (pair.pose < 0) return gripOf(pair.a);
            // The pose's weight runs backwards: at 1 the grip is A, at 0 it is B, and at 0.25 it
            // is three quarters of the way to B.
            return CXform::interpolate(gripOf(pair.a), gripOf(pair.b),
                                       1.0f - getGestureWeight(pair.pose));
        }
        grip = quarterTurns(side);
        placeAt(grip, CVector(side * OTHER_WEAPON_X, OTHER_WEAPON_Y, OTHER_WEAPON_Z));
        return grip;
    }
    // The rest bring a reference point of the object to a point beside the hand bone.
    CVector reference(0.0f, 0.0f, 0.0f);
    if (item->getStickShape() != 0) {
        grip = CXform::interpolate(gripOf(HANDLED_GRIP.a), gripOf(HANDLED_GRIP.b),
                                   1.0f - getGestureWeight(HANDLED_GRIP.pose));
    } else if (CLightActor* light = asKind<CLightActor>(item, gTypeCLightActor)) {
        CBoundingBox3D box;
        light->getBoundingBox(box);
        reference = box.centre();
        if (light->lightType == LIGHT_TYPE_FLASHLIGHT) {
            grip.setRotationY(side * PI * 0.5f);
            // Holds a flashlight off its centre, nearer the low z end: for a box from -1 to 1 the
            // point is -0.7 + 0.3 = -0.4.
            reference.z = FLASHLIGHT_LOW * box.minimum.z + FLASHLIGHT_HIGH * box.maximum.z;
        } else if (light->lightType != LIGHT_TYPE_LANTERN && light->lightType != LIGHT_TYPE_GLOBE) {
            GTFO("Don't know how to carry light %s", light->name);
        }
    }
    CVector turned;
    grip.rotateVector(turned, reference);
    // Subtracting the turned reference makes that point, not the object's origin, land 0.4 beside
    // the hand bone. A reference that turns into (0, 0, -0.4) gives hand 1 a translation of (0.4,
    // 0, 0.4).
    placeAt(grip, minus(CVector(side * HAND_REACH, 0.0f, 0.0f), turned));
    return grip;
}

CXform CStranger::getCarryObjToBodyXForm(int hand) {
    // The range is checked before the array is read, so a bad hand number falls back to CHero's
    // transform, as do an empty hand, a missing model and a missing bone.
    CMorvexActor* item = hand >= 0 && hand < CHARACTER_CARRY_HANDS ? carryHands[hand].item : nullptr;
    const int32_t bone = hand >= 0 && hand < CHARACTER_CARRY_HANDS ? carryHands[hand].bone : -1;
    if (!item || !modelInstance.modelPtr || bone < 0) return CHero::getCarryObjToBodyXForm(hand);
    if (hand == 1 && layerActionIndex == STRANGER_CRATE_ACTION) {
        // Held in both hands: between them, lowered by the crate's height to its floor.
        CXform grip;
        grip.setIdentity();
        if (crateFromFront) grip.setRotationY(PI);
        const CVector l = modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerLHand]);
        const CVector r = modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerRHand]);
        CBoundingBox3D box;
        item->getBoundingBox(box);
        CVector middle = scaled(plus(l, r), 0.5f);
        // The reverse of the height that tryPlaceOrPutDown adds: a crate 2 high with an offset of
        // 0.5 hangs 1.5 below the middle of the hands.
        middle.y += modelFloorOffset(item) - boxHeight(box);
        middle.z += CRATE_AHEAD;
        placeAt(grip, middle);
        return grip;
    }
    return CXform::multiply(gripTransform(hand, item), modelInstance.boneTransforms[bone]);
}

// --- Reaching by the state -----------------------------------------------------------------

void CStranger::reachByState() {
    const int32_t state = currentState();
    const float f = modelInstance.curFrameNumber;
    const int32_t* bones = gStrangerShared.bones;
    const int32_t rightUpper = bones[eStrangerRUpperArm];
    if (rightUpper < 0) return;
    // Refreshed while a pickup is under way; later states keep the last value.
    if (objectToPickUp) carryFloorOffset = modelFloorOffset(objectToPickUp);
    // The ramp of the turns' weight: up over `rise` frames, down over `fall` frames after `hold`.
    const auto ramp = [&](float rise, float hold, float fall) {
        // For ramp(10, 15, 15) frame 5 gives 0.5, frame 12 gives 1 and frame 21 gives 1 - 6 / 15 =
        // 0.6. With rise equal to hold the fall starts right at the peak.
        if (f < rise) return clampUnit(f / rise);
        if (f < hold) return 1.0f;
        return clampUnit(1.0f - (f - hold) / fall);
    };
    float w = 0.0f;
    switch (state) {
    case ePickupGround:
        w = ramp(24.0f, 24.0f, 10.0f);
        break;
    case ePickupWaist:
        w = ramp(13.0f, 13.0f, 13.0f);
        break;
    case ePlace:
        w = ramp(21.0f, 21.0f, 14.0f);
        break;
    case ePullLever:
        w = ramp(10.0f, 15.0f, 15.0f);
        break;
    case eLiftCrate:
        // Has no fall, because the crate stays in the hands when the lift is over.
        w = clampUnit(f / 15.0f);
        break;
    case eLiftShelf:
    case ePlaceCrate:
        w = ramp(15.0f, 15.0f, 15.0f);
        break;
    case ePutDownCrate:
        // Starts with the full reach of a held crate, keeps it up to frame 15 and is down to 0 at
        // frame 30; frame 24 gives 0.4.
        w = clampUnit(1.0f - (f - 15.0f) / 15.0f);
        break;
    default:
        // States without a reach leave the pose as the animation made it.
        return;
    }
    // The state's target in the hero's frame.
    if (state == ePullLever) {
        if (leverToPull) lastLever = leverToPull;
        if (CLever* lever = asKind<CLever>(lastLever, gTypeCLever)) {
            CVector end;
            // Read anew on each call, so the hand follows the lever's end as it moves.
            lever->getEndVertexPos(end);
            worldToLocal(carryPoint, end);
        }
    } else if (state == ePlace) {
        CXform place;
        place.set(usePosition, useOrientation);
        CVector world;
        // Aims at where the item's centre will be once it stands on the destination, not at the
        // destination's origin.
        place.transformPoint(world, placeItemCentre);
        worldToLocal(carryPoint, world);
    }
    const CVector shoulder = modelInstance.getBoneOrigin(rightUpper);
    const CVector to = minus(carryPoint, shoulder);
    CVector angles;
    vectorToAngles(angles, to);
    const float p = angles.x, h = angles.y;
    const auto turn = [&](int32_t bone, int axis, float angle) {
        // Each turn is blended in by w, so the arm joins and leaves the animation smoothly; a bone
        // the model lacks is skipped.
        if (bone >= 0) modelInstance.rotateBranch(turnAbout(axis, angle), w, bone, defaultBoneWeight);
    };
    const auto spread = [&] {
        // Opens the arms to the box's half width at an arm's length of 2.7: a half width of 1.35
        // gives atan(0.5), about 0.46, with opposite signs for the two arms.
        const float s = std::atan(carryBox.maximum.x / HALF_WIDTH);
        turn(rightUpper, 1, s);
        turn(bones[eStrangerLUpperArm], 1, -s);
    };
    const auto lift = [&](float top) {
        // Negative when the top lies above the shoulder: 2.7 units higher gives about -0.785, a
        // raise of 45 degrees. Both arms get the same angle before they are spread.
        const float a = std::atan2(shoulder.y - top, HALF_WIDTH);
        turn(rightUpper, 0, a);
        turn(bones[eStrangerLUpperArm], 0, a);
        spread();
    };
    switch (state) {
    case ePickupGround:
        turn(rightUpper, 0, -p);
        turn(rightUpper, 1, h);
        break;
    case ePickupWaist:
    case ePlace:
        turn(bones[eStrangerSpine1], 0, p);
        turn(rightUpper, 1, h);
        break;
    case ePullLever: {
        const float d = length(to);
        // Closer than the full length of 2.7 the elbow has to bend; the test also keeps the
        // argument of acos below 1. At 1.35 the upper arm swings out by acos(0.5), 60 degrees, and
        // the forearm comes back by as much.
        if (d < HALF_WIDTH) {
            const float bend = std::acos(d / HALF_WIDTH);
            turn(rightUpper, 1, bend);
            turn(bones[eStrangerRForeArm], 1, -bend);
        }
        turn(rightUpper, 0, p);
        turn(rightUpper, 1, h);
        break;
    }
    case eLiftShelf:
        // carryPoint is the shelf crate's own position here, so its height less the floor offset
        // is added to reach the level of the hands.
        lift(carryPoint.y + boxHeight(carryBox) - carryFloorOffset);
        break;
    case ePlaceCrate:
        // tryPlaceOrPutDown has already added the crate's height to this point; adding it again
        // would lift the arms too high.
        lift(carryPoint.y);
        break;
    default:
        // Lifting a crate from the floor and putting it down only set the width of the arms; their
        // height is left to the animation.
        spread();
        break;
    }
}
