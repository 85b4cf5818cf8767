// heroaction.cpp - the hero's action search: what there is to do in front of the hero when the
// action button is pressed or an item is used (an actor to use, a character to talk to, a door,
// a lever, a pushable box, a beam reflector, a place for the selected item, a target to aim at),
// and letting go again. Each search walks a list of the set and keeps what it found in the
// hero's interaction members. Distances are in the hero's local frame (x sideways, y up, z
// forwards) unless said otherwise.
#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "game/hero.h"
#include "monsters/mobster.h"
#include "props/actordestination.h"
#include "props/boxactor.h"
#include "props/door.h"
#include "props/healthitem.h"
#include "props/lever.h"
#include "props/trap.h"
#include "props/vehicle.h"
#include "sets/set.h"
#include "weapons/shot.h"

namespace {

// World units ahead of the hero's origin. The probe of useActorInFront lies there at half the
// height of the hero's bounding box, so a box 6 high puts it at local (0, 3, 1.5).
constexpr float USE_PROBE_AHEAD = 1.5f;

// Both limits of talkToNearby are inclusive: a character exactly 5 away is still heard, and the
// height may differ by 4 up or down.
constexpr float TALK_HEIGHT = 4.0f;
constexpr float TALK_DISTANCE = 5.0f;
constexpr float TALK_HEADING = 0.349066f; // 20 degrees

// Measured to the door's referencePoint, not to its position. The distance is exclusive here, so a
// door at exactly 4 is out of reach.
constexpr float DOOR_HEIGHT = 5.0f;
constexpr float DOOR_DISTANCE = 4.0f;

// The side limit matters at the far end and the heading limit close by: 1 ahead, 60 degrees allow
// about 1.73 to the side; 3 ahead, the full 3 is allowed (45 degrees).
constexpr float LEVER_HEIGHT = 5.0f;
constexpr float LEVER_AHEAD = 3.0f;
constexpr float LEVER_SIDE = 3.0f;
constexpr float LEVER_GRIP_X = 0.5f; // the grip place in front of the hero
constexpr float LEVER_GRIP_Z = 2.0f;

// The near side is estimated as the centre's z less half the box's horizontal diagonal, whichever
// way the box is turned.
constexpr float BOX_REACH = 1.2f; // the box's near side at most this far ahead
constexpr float BOX_LOW = 1.0f;
constexpr float BOX_HIGH = 5.0f;
constexpr float BOX_HEADING = 0.610865f; // 35 degrees

constexpr float HOLD_HEIGHT = 10.0f;
constexpr float HOLD_DISTANCE = 10.0f;
constexpr float HOLD_GRIP_DISTANCE = 5.0f;

// Local window of a destination's position. At the near edge, z 0.5, the 60 degree heading narrows
// the side to about 0.87; at z 3 the side limit of 3 decides.
constexpr float USE_LOW = 1.0f;
constexpr float USE_HIGH = 6.0f;
constexpr float USE_NEAR = 0.5f;
constexpr float USE_FAR = 3.0f;
constexpr float USE_SIDE = 3.0f;

constexpr float WIDE_HEADING = 1.047198f; // 60 degrees: levers, reflectors, destinations
constexpr float PICKUP_BLEND = 0.1f;      // seconds
// Serves findAimTarget twice: as the starting bound of the squared distance, so an enemy must
// score below it (just under 100 units), and as the distance reported without a target.
constexpr float NO_AIM_TARGET = 9999.9f;

// The heading of a local direction about the vertical axis (0 straight ahead), in [-pi, pi].
float headingOf(const CVector& local) { return std::atan2(local.x, local.z); }

float horizontalDistance(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The set's actors of the class, in list order, each handed to visit (cast); visit returns true
// to stop.
template <class T, class F>
void forEachOfClass(const SActorList& list, const SActorType& type, F visit) {
    // The caller must pair T with the type whose hash is tested: the static_cast relies on
    // actorCast having let only that class through.
    for (int i = 0; i < list.count; ++i) {
        CMorvexActor* actor = actorCast(list.actors[i], type.hash);
        if (actor && visit(static_cast<T*>(actor))) return;
    }
}

} // namespace

// The actors rate the probe themselves through getUseDistance. A negative rating takes an actor
// out, the smallest wins, and on equal ratings the earlier one in the list stays chosen.
int CHero::useActorInFront() {
    CBoundingBox3D box;
    getBoundingBox(box);
    CVector probe;
    localToWorld(probe, CVector(0.0f, (box.maximum.y - box.minimum.y) * 0.5f, USE_PROBE_AHEAD));
    CMorvexActor* chosen = nullptr;
    float best = 0.0f;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        const float distance = actor->getUseDistance(this, probe);
        if (distance < 0.0f || (chosen && distance >= best)) continue;
        chosen = actor;
        best = distance;
    }
    if (!chosen) return 0;
    // The fire control is cleared only when the actor reports that it handled the button, yet the
    // search returns 1 either way because an actor was found.
    if (chosen->processActionButton(this) != 0) controls.fire = 0;
    return 1;
}

// Takes the first character in list order that passes the tests, not the nearest one, and raises
// one event list per call.
int CHero::talkToNearby() {
    for (int i = 0; i < gSet.characters.count; ++i) {
        CMorvexActor* actor = gSet.characters.actors[i];
        CMorvexActor* character = actorCast(actor, gTypeCCharacter.hash);
        // The hero would pass the height, distance and heading tests against himself, as all three
        // come out 0, so he has to be skipped by identity.
        if (!character || character == this) continue;
        CCharacter* other = static_cast<CCharacter*>(character);
        if (other->talkToMeEvent[0] == 0) continue;
        const CVector at = other->position();
        if (std::fabs(at.y - location.y) > TALK_HEIGHT) continue;
        if (horizontalDistance(at, position()) > TALK_DISTANCE) continue;
        CVector local;
        worldToLocal(local, at);
        // The tangent of 20 degrees is about 0.36: a character 4 ahead and 1.4 to the side passes,
        // one 1.5 to the side does not.
        if (std::fabs(headingOf(local)) > TALK_HEADING) continue;
        gEventList.raiseEventList(other->talkToMeEvent);
        return 1;
    }
    return 0;
}

// First step of opening a door. Move type 1 opens it at once; another non-zero type only stores
// the door in doorToOpen, and useKeyOnDoor finishes the job. The old doorToOpen is dropped first,
// so a failed search leaves nothing for that second step.
int CHero::useDoorInFront() {
    doorToOpen = nullptr;
    int result = 0;
    forEachOfClass<CDoor>(gSet.actors, gTypeCDoor, [&](CDoor* door) {
        if (door->doorState != 0) return false;
        CVector local;
        worldToLocal(local, door->position());
        if (local.z <= 0.0f) return false;
        const CVector reference = door->referencePoint();
        if (std::fabs(reference.y - location.y) > DOOR_HEIGHT) return false;
        if (horizontalDistance(reference, position()) >= DOOR_DISTANCE) return false;
        // The rules are asked before the move type. When they fire, the search ends with 1 and
        // doorToOpen stays null, so no key is tried.
        if (door->openRules.fire()) {
            result = 1;
            return true;
        }
        const int moveType = door->getMoveType(this);
        if (moveType == 0) return false;
        if (moveType == 1)
            door->raiseOpenEvent();
        else
            doorToOpen = door;
        result = moveType;
        return true;
    });
    return result;
}

// Second step after useDoorInFront. The pointer is cleared before the attempt, so one search gives
// one try. A door whose key mask is 0 opens without a key, because useKey accepts mask 0.
int CHero::useKeyOnDoor() {
    if (!doorToOpen) return 0;
    CDoor* door = static_cast<CDoor*>(actorCast(doorToOpen, gTypeCDoor.hash));
    doorToOpen = nullptr;
    if (!door) return 0;
    if (inventory.useKey(door->keyMask, 1)) {
        door->raiseOpenEvent();
        return 1;
    }
    door->playLockedSound();
    return 0;
}

// Picks the lever nearest to the grip place at local (0.5, 2), not nearest to the hero: a lever at
// (0.5, 2) scores 0, one at (0, 1) scores about 1.12.
int CHero::useLeverInFront() {
    leverToPull = nullptr;
    float best = 1e30f;
    forEachOfClass<CLever>(gSet.actors, gTypeCLever, [&](CLever* lever) {
        CVector p;
        worldToLocal(p, lever->position());
        if (std::fabs(p.y) > LEVER_HEIGHT || p.z < 0.0f || p.z > LEVER_AHEAD ||
            std::fabs(p.x) > LEVER_SIDE || std::fabs(headingOf(p)) > WIDE_HEADING ||
            !lever->isAllowedSide(this))
            return false;
        const float dx = p.x - LEVER_GRIP_X, dz = p.z - LEVER_GRIP_Z;
        const float distance = std::sqrt(dx * dx + dz * dz);
        // On equal distances the later lever in the list replaces the earlier one.
        if (distance <= best) {
            best = distance;
            leverToPull = lever;
        }
        return false;
    });
    if (!leverToPull) return 0;
    // A firing rule list answers for the lever; the lever stays chosen.
    if (static_cast<CLever*>(leverToPull)->rules.fire()) return 0;
    controls.fire = 0;
    return 1;
}

// The class is checked again because the pointer was kept since the search. It is dropped and 1
// returned even when the check fails.
int CHero::releaseLever() {
    if (!leverToPull) return 0;
    if (CMorvexActor* lever = actorCast(leverToPull, gTypeCLever.hash))
        static_cast<CLever*>(lever)->updateState();
    leverToPull = nullptr;
    return 1;
}

// Hold is a link in both directions: pushedObject here and pushedByActor in the box. Calling again
// while holding returns 1 without a new search; full hands refuse the grab.
int CHero::grabOperable() {
    if (isHoldingAnything()) return 0;
    if (pushedObject) return 1;
    forEachOfClass<CBoxActor>(gSet.actors, gTypeCBoxActor, [&](CBoxActor* box) {
        if (!box->canBePushed || box->pushedByActor) return false;
        CBoundingBox3D bounds;
        box->getBoundingBox(bounds);
        CVector centre, p;
        // The centre goes from the box's own frame to the world and from there into the hero's
        // frame, so both may be turned.
        box->localToWorld(centre, bounds.centre());
        worldToLocal(p, centre);
        const float dx = bounds.maximum.x - bounds.minimum.x;
        const float dz = bounds.maximum.z - bounds.minimum.z;
        // Half the diagonal: a box 4 by 3 has r = 2.5, so its centre may lie up to 3.7 ahead (3.7
        // - 2.5 = 1.2).
        const float r = 0.5f * std::sqrt(dx * dx + dz * dz);
        if (p.z - r > BOX_REACH || p.y < BOX_LOW || p.y > BOX_HIGH ||
            std::fabs(headingOf(p)) > BOX_HEADING)
            return false;
        box->pushedByActor = this;
        box->startHeldSound();
        pushedObject = box;
        return true;
    });
    return pushedObject ? 1 : 0;
}

void CHero::releaseOperable() {
    if (!pushedObject) return;
    if (CMorvexActor* actor = actorCast(pushedObject, gTypeCBoxActor.hash)) {
        CBoxActor* box = static_cast<CBoxActor*>(actor);
        // The box is freed only while it still names this hero as its pusher, so another actor's
        // hold and its sound are left alone.
        if (box->pushedByActor == this) {
            box->pushedByActor = nullptr;
            box->stopHeldSound();
        }
    }
    pushedObject = nullptr;
}

// The first actor in list order that can be held and agrees to it wins; distance only filters.
int CHero::findHoldTarget() {
    if (isHoldingAnything()) return 0;
    if (holdTarget) return 1;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        if (actor == this) continue;
        const CVector at = actor->position();
        if (std::fabs(at.y - location.y) > HOLD_HEIGHT) continue;
        if (horizontalDistance(at, position()) > HOLD_DISTANCE) continue;
        CVector local;
        worldToLocal(local, at);
        if (std::fabs(headingOf(local)) > WIDE_HEADING) continue;
        CVector heroInActor;
        actor->worldToLocal(heroInActor, position());
        // The hero must stand on the actor's negative z side (or level with it).
        if (heroInActor.z > 0.0f) continue;
        // Zeroed first, so an actor that fills in nothing reads as not holdable and is skipped.
        SReflectorInfo info{};
        actor->getReflectorInfo(info);
        if (!info.held || info.holder) continue; // not holdable, or held
        CVector grip;
        actor->localToWorld(grip, CVector(0.0f, 0.0f, info.spanMin));
        if (horizontalDistance(grip, position()) > HOLD_GRIP_DISTANCE) continue;
        // Attaching can be refused; the search then goes on, and holdTarget is set only after
        // success.
        if (!actor->attachBeam(this)) continue;
        holdTarget = actor;
        return 1;
    }
    return 0;
}

void CHero::releaseHoldTarget() {
    if (!holdTarget) return;
    holdTarget->detachBeam(this);
    holdTarget = nullptr;
}

// Leaves two kinds of result. With a destination, useTarget, usePosition and useOrientation
// describe it and 1 is returned. Without one, a selected trap becomes its own useTarget but the
// answer stays 0, so useSelectedItem still passes it to the inventory.
int CHero::findUseTarget() {
    useTarget = nullptr;
    CMorvexActor* item = inventory.currentItem;
    int found = 0;
    if (item) {
        forEachOfClass<CActorDestination>(
            gSet.actors, gTypeCActorDestination, [&](CActorDestination* destination) {
                if (!destination->acceptsActor(item)) return false;
                CVector p;
                worldToLocal(p, destination->position());
                if (p.y < USE_LOW || p.y > USE_HIGH || p.z < USE_NEAR || p.z > USE_FAR ||
                    std::fabs(p.x) > USE_SIDE || std::fabs(headingOf(p)) > WIDE_HEADING ||
                    !destination->destActor)
                    return false;
                useTarget = destination->destActor;
                usePosition = destination->position();
                useOrientation = destination->orient;
                found = 1;
                return true;
            });
    }
    if (found) return 1;
    if (item && actorCast(item, gTypeCTrap.hash)) useTarget = item;
    return 0;
}

int CHero::useSelectedItem() {
    CMorvexActor* item = inventory.currentItem;
    if (!item) return 0;
    // Order matters: a health item is used even with a weapon drawn and skips the destination
    // search. Other items need the weapon away, and when a destination is found the inventory is
    // not asked; the result lies in useTarget.
    if (actorCast(item, gTypeCHealthItem.hash) || (!getDrawnWeapon() && !findUseTarget()))
        return inventory.select(item);
    return 0;
}

void CHero::pickUpPending(int hand) {
    if (!objectToPickUp) return;
    pickupObjectNow(hand, objectToPickUp, PICKUP_BLEND);
    objectToPickUp = nullptr;
}

// The hand forgets the item on success because addItem may have merged it into another one and
// marked it for deletion.
void CHero::pocketHandItem(int hand) {
    if (hand < 0 || hand >= CHARACTER_CARRY_HANDS || !carryHands[hand].item) return;
    // A full inventory leaves the item in the hand.
    if (inventory.addItem(carryHands[hand].item, 1)) carryHands[hand].item = nullptr;
}

CMorvexActor* CHero::findAimTarget(float& distanceOut) {
    CMorvexActor* target = nullptr;
    float best = NO_AIM_TARGET;
    for (int i = 0; i < gSet.enemies.count; ++i) {
        CMorvexActor* enemy = gSet.enemies.actors[i];
        if (actorCast(enemy, gTypeCVehicle.hash)) continue;
        if (CMorvexActor* mobster = actorCast(enemy, gTypeCMobster.hash))
            if (static_cast<CMobster*>(mobster)->hiding) continue;
        if (CMorvexActor* character = actorCast(enemy, gTypeCCharacter.hash))
            if (static_cast<CCharacter*>(character)->getDeathState() != 0) continue;
        if (enemy->isUntargetable()) continue;
        CVector points[ACTOR_MAX_AIM_POINTS];
        // Only the number of aim points counts here; an enemy that offers none cannot be a target.
        if (enemy->getAimPoints(points) == 0) continue;
        const CVector at = enemy->position();
        const float dx = location.x - at.x, dy = 2.0f * (location.y - at.y), dz = location.z - at.z;
        // Doubling the height counts it four times in the square. An enemy 3 away and 4 higher
        // scores 9 + 64 = 73 and loses to one 8 away on the level with 64.
        const float value = dx * dx + dy * dy + dz * dz;
        if (value < best) {
            best = value;
            target = enemy;
        }
    }
    distanceOut = target ? std::sqrt(best) : NO_AIM_TARGET;
    return target;
}
