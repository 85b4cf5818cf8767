// strangeraction.cpp - CStranger's action button: the order in which it tosses, opens doors,
// places, picks up, uses, talks, grabs operable actors, pulls levers, climbs ladders and takes
// hold of reflectors; the ladder tests; and the hero holding an operable actor or a reflector.
#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "characters/stranger.h"
#include "foundation/console.h"
#include "props/ladder.h"
#include "sets/set.h"
#include "ui/edtools.h"
#include "weapons/shot.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float READY = 0.99f;
constexpr float WALKING = 0.9999f;
constexpr float LADDER_HEIGHT = 2.0f;
constexpr float LADDER_DEPTH = 4.0f;
constexpr float LADDER_SIDE_SLACK = 1.0f;
constexpr float LADDER_FACING = 0.2617994f; // 15 degrees
constexpr float LADDER_STAND_OFF = 2.0f, LADDER_TOP_BACK = -1.5f;
constexpr float SLIDE_SECONDS = 1.0f;
constexpr float OPERABLE_DEPTH = 3.0f, OPERABLE_LOW = 1.0f, OPERABLE_HIGH = 5.0f;
constexpr float OPERABLE_HEADING = PI * 0.25f;
constexpr float REFLECTOR_RATE = PI * 0.5f;
constexpr float REFLECTOR_STILL = 0.01f;
constexpr float REFLECTOR_BLEND_RATE = 2.0f;

// States.
enum {
    eStand = 0,
    eWalk = 1,
    eTurnRight = 4,
    eTurnLeft = 5,
    eHoldOperable = 6,
    eDoorA = 28,
    eDoorB = 29,
    eDoorC = 30,
    ePullLever = 31,
    eClimbUp = 42,
    eClimbDown = 43
};

float clampTo(float v, float low, float high) { return std::fmax(low, std::fmin(high, v)); }

} // namespace

// --- The action button -----------------------------------------------------------------------

int CStranger::doorMoveInFront() { return useDoorInFront(); }

void CStranger::handleActionButton(float) {
    // A pending action shuts the whole chain, so holding the button cannot start a second action
    // on top of the first.
    if (!controls.fire || actionPending != STRANGER_PENDING_NONE) return;
    // 1. - 2. A toss charges and a drawn weapon fires while the control stays held.
    if (startToss() || gunsDrawn) return;
    // 3. The door in front, while standing or walking.
    if (stateWeight(eStand) + stateWeight(eWalk) > WALKING) {
        // The result picks the branch: 0 finds nothing and goes on to step 4, 1 uses up the press
        // without a motion, 2 and 3 ask for eDoorA, 4 for eDoorB, 5 for eDoorC, and anything
        // higher tries a key.
        const int move = doorMoveInFront();
        const auto noMove = [&] {
            if (doorToOpen)
                gEdTools->error("eDoorMoveNone returned by checkDoorOpen, but doorToOpen = %s",
                                doorToOpen->name);
        };
        int32_t doorState = -1;
        if (move == 0) {
            noMove();
        } else if (move == 1) {
            noMove();
            controls.fire = 0;
            return;
        } else if (move <= 3) {
            doorState = eDoorA;
        } else if (move == 4) {
            doorState = eDoorB;
        } else if (move == 5) {
            doorState = eDoorC;
        } else {
            useKeyOnDoor();
            controls.fire = 0;
            return;
        }
        if (doorState >= 0) {
            requestState(doorState);
            actionPending = STRANGER_PENDING_DOOR;
            controls.fire = 0;
            return;
        }
    }
    // 4. Placing, picking up, then what is in front.
    if (!tryPlaceOrPutDown() && !startPickup("!CBodyPart")) {
        // Returns with controls.fire still set, unlike the paths that run on to the end of the
        // method.
        if (useActorInFront()) return;
        if (!talkToNearby()) {
            if (grabOperable()) {
                // controls.fire has to stay set on this path: holdOperable lets go as soon as it
                // reads zero, so running on to the clearing below would end the grip at once.
                requestState(eHoldOperable);
                return;
            }
            if (!carryHands[1].item && getGestureWeight(0) > READY && useLeverInFront()) {
                // A second pointer to the lever, so that reachByState can go on aiming the arm at
                // it when leverToPull is no longer set.
                lastLever = leverToPull;
                requestState(ePullLever);
            } else if (!tryClimbLadder() && !tryDescendLadder() && !findHoldTarget()) {
                startPickup("CBodyPart");
            }
        }
    }
    // Reached even when nothing was found, so a press that fails everywhere is used up after one
    // pass.
    controls.fire = 0;
}

// --- Ladders ---------------------------------------------------------------------------------

namespace {

// The ladder's tests shared by climbing up and down: the hero within depth low..high of the
// ladder's front, beside it by at most the slack (clamped onto its edge), facing it with the
// ladder ahead. True when it fits; side the clamped side position, dot the facing's dot product.
bool ladderFits(CStranger& hero, CMorvexActor& ladder, float low, float high, float& side,
                float& dot) {
    // Measured in the ladder's own frame, z is the distance before its front: climbing asks for 0
    // to 4, descending for -4 to 0, so the two ranges meet only at the front plane itself.
    CVector me;
    ladder.worldToLocal(me, hero.position());
    if (me.z < low || me.z > high) return false;
    CBoundingBox3D box;
    ladder.getBoundingBox(box);
    side = me.x;
    if (side < box.minimum.x) {
        // With an edge at -1, a hero at -1.6 is accepted and side becomes -1, while one at -2.1 is
        // refused. side may already be written when the function returns false, so callers use it
        // only after true.
        if (box.minimum.x - side > LADDER_SIDE_SLACK) return false;
        side = box.minimum.x;
    } else if (side > box.maximum.x) {
        if (side - box.maximum.x > LADDER_SIDE_SLACK) return false;
        side = box.maximum.x;
    }
    CVector heroAhead, ladderAhead;
    hero.rotateToWorld(heroAhead, CVector(0.0f, 0.0f, 1.0f));
    ladder.rotateToWorld(ladderAhead, CVector(0.0f, 0.0f, 1.0f));
    dot = heroAhead.x * ladderAhead.x + heroAhead.y * ladderAhead.y + heroAhead.z * ladderAhead.z;
    // The absolute value accepts a hero looking along the ladder's z axis or against it, within 15
    // degrees (a dot product of at least about 0.966). The sign test on ahead.z below then rejects
    // a hero who has his back to the ladder.
    if (std::fabs(dot) < std::cos(LADDER_FACING)) return false;
    CVector ahead;
    hero.worldToLocal(ahead, ladder.position());
    return ahead.z > 0.0f;
}

} // namespace

void CStranger::startLadderSlide(CMorvexActor& ladder, const CVector& standPoint, float side,
                                 float height) {
    CVector stand;
    ladder.localToWorld(stand, standPoint);
    // Stored as the whole way still to go in world space, not as a target point, so it holds only
    // from the location the hero has at this moment.
    slideOffset = CVector(stand.x - location.x, stand.y - location.y, stand.z - location.z);
    CVector edge;
    ladder.localToWorld(edge, CVector(side, height, 0.0f));
    // The heading goes from the present location to the clamped side point, not from the stand
    // point. An edge 3 away in x and 3 in z gives atan2(3, 3), about 0.785.
    slideHeading = std::atan2(edge.x - location.x, edge.z - location.z);
    slideTime = SLIDE_SECONDS;
    controls.fire = 0;
}

int CStranger::tryClimbLadder() {
    // Cleared before any refusal, so the pointer is non-null after this call only if a ladder was
    // taken.
    ladderToClimb = nullptr;
    if (getGestureWeight(0) < READY || carryHands[0].item || carryHands[1].item) return 0;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* ladder = gSet.actors.actors[i];
        if (!ladder || !actorCast(ladder, gTypeCLadder.hash)) continue;
        // Compared with the ladder's own location, where tryDescendLadder compares with its top;
        // this is what separates a hero at the foot from one above.
        if (std::fabs(location.y - ladder->location.y) > LADDER_HEIGHT) continue;
        float side = 0.0f, dot = 0.0f;
        if (!ladderFits(*this, *ladder, 0.0f, LADDER_DEPTH, side, dot)) continue;
        // The first ladder that fits in the set's actor order wins, even if a later one is nearer.
        ladderToClimb = ladder;
        requestState(eClimbUp);
        // The stand point is 2 units before the middle of the ladder; side only affects the
        // heading.
        startLadderSlide(*ladder, CVector(0.0f, 0.0f, LADDER_STAND_OFF), side, 0.0f);
        consolePrintf(gConsole, "Climbing ladder %s\n", ladder->name);
        return 1;
    }
    return 0;
}

int CStranger::tryDescendLadder() {
    ladderToDescend = nullptr;
    if (getGestureWeight(0) < READY || carryHands[0].item || carryHands[1].item) return 0;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* ladder = gSet.actors.actors[i];
        if (!ladder || !actorCast(ladder, gTypeCLadder.hash)) continue;
        if (std::fabs(location.y - ladderTop(*ladder)) > LADDER_HEIGHT) continue;
        float side = 0.0f, dot = 0.0f;
        if (!ladderFits(*this, *ladder, -LADDER_DEPTH, 0.0f, side, dot)) continue;
        consolePrintf(gConsole, "Ladder dot : %f\n", double(dot));
        ladderToDescend = ladder;
        requestState(eClimbDown);
        const float top = static_cast<CLadder*>(actorCast(ladder, gTypeCLadder.hash))->ladderSize.y;
        // The stand point lies at the ladder's full height and 1.5 units behind its front, on the
        // side where the descending hero was found.
        startLadderSlide(*ladder, CVector(0.0f, top, LADDER_TOP_BACK), side, top);
        return 1;
    }
    return 0;
}

// --- Holding an operable actor or a reflector --------------------------------------------------

void CStranger::holdOperable(float dt) {
    if (controls.fire) {
        CBoundingBox3D box;
        pushedObject->getBoundingBox(box);
        CVector centre, local;
        pushedObject->localToWorld(centre, box.centre());
        worldToLocal(local, centre);
        // Half of the larger horizontal extent stands for the near face however the object is
        // turned. A 4 by 2 box with its centre 4.5 ahead gives 4.5 - 2 = 2.5, still under the
        // limit of 3.
        const float half = 0.5f * std::fmax(box.maximum.x - box.minimum.x,
                                            box.maximum.z - box.minimum.z);
        const float heading = std::atan2(local.x, local.z);
        if (local.z - half < OPERABLE_DEPTH && local.y >= OPERABLE_LOW &&
            local.y <= OPERABLE_HIGH && std::fabs(heading) <= OPERABLE_HEADING) {
            // Turns at most half a circle per second: with dt 0.05 the limit is about 0.157, so a
            // heading error of 0.3 is closed over two calls.
            const float limit = PI * dt;
            setOrientation(
                CVector(orient.x, orient.y + clampTo(heading, -limit, limit), orient.z));
            return;
        }
    }
    // Reached when the button is let go or the object has left the reach or the 45 degree cone.
    requestState(eStand);
    releaseOperable();
}

void CStranger::holdReflector(float dt) {
    // Zeroed first, so held reads as false unless the call fills it in.
    SReflectorInfo info{};
    holdTarget->getReflectorInfo(info);
    if (info.held && info.holder == this) {
        // bounds holds the limits of this step's change, upper before lower: 0 and 1 for heading,
        // 2 and 3 for pitch. They limit the change, not the resulting angle.
        const float dh = clampTo(controls.turn * REFLECTOR_RATE * dt, info.bounds[1], info.bounds[0]);
        const float dp =
            clampTo(controls.pitch * REFLECTOR_RATE * dt, info.bounds[3], info.bounds[2]);
        const CVector& at = holdTarget->orient;
        CVector angles(wrapAngle(at.x + dp), wrapAngle(at.y + dh), at.z);
        // A refused turn drops through to the release below, just like a lost hold.
        if (holdTarget->reflectBeam(angles, &controls)) {
            // Taken after reflectBeam, so the hero follows the heading the reflector really has
            // now.
            const float h = wrapAngle(holdTarget->orient.y - orient.y);
            requestState(h < -REFLECTOR_STILL ? eTurnLeft : h > REFLECTOR_STILL ? eTurnRight
                                                                                 : eStand);
            // The blend scales both the turn and the movement, so the hero eases into place behind
            // the reflector: at 0.5 he covers half of the remaining angle in a call, at 1 all of
            // it.
            setOrientation(CVector(orient.x, orient.y + h * reflectorBlend, orient.z));
            CVector handle, local;
            holdTarget->localToWorld(handle, CVector(0.0f, 0.0f, info.spanMin - 1.0f));
            worldToLocal(local, handle);
            modelInstance.movement = CVector(local.x * reflectorBlend, local.y * reflectorBlend,
                                             local.z * reflectorBlend);
            return;
        }
    }
    requestState(eStand);
    releaseHoldTarget();
}

void CStranger::updateReflectorBlend(float dt) {
    const float change = (holdTarget ? REFLECTOR_BLEND_RATE : -REFLECTOR_BLEND_RATE) * dt;
    // At 2 per second a full blend takes half a second, and it runs back to 0 once holdTarget is
    // null.
    reflectorBlend = clampTo(reflectorBlend + change, 0.0f, 1.0f);
}
