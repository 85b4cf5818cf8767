// characterfollow.cpp - the goal-level movement of a character on top of walkToPoint:
// following an actor at a distance (with a hysteresis band), facing it, walking through way
// points, walking to a door and opening it, wandering between named way points and stepping out
// of a hero's way or line of fire.
#include <cmath>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "props/door.h"
#include "props/waypoint.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "ui/wildcard.h"

namespace {

// Turns standing orders (a target to follow, a door to open, a way point pattern) into a frame's
// step and turn, mostly by way of walkToPoint. followPath is the entry for the first two: an
// expired warp comes first, then the pending door, then the target through followActor.
// followStatus carries the state from frame to frame: 0 standing, 1 walking or turning, 2 beyond
// the maximum distance, 3 failed. Wandering and giving way run on timers of their own and leave
// that status alone.
constexpr float PI = 3.14159265358979f;
constexpr float FACE_START = 0.17453f;  // 10 degrees: a standing face-only follower turns
constexpr float FACE_STOP = 0.034907f;  // 2 degrees: a turning one stops
constexpr float DOOR_FACING = 0.6283f;  // 36 degrees: close enough to open the door
constexpr float DODGE_AIM = 0.7854f;    // 45 degrees: inside the hero's aim
constexpr float BLOCK_ANGLE = 0.5236f;  // 30 degrees: in front of the hero
constexpr float WANDER_REACHED = 4.0f;
// Has to stay above WANDER_REACHED, or the way point just reached could be picked again at once.
constexpr float WANDER_MIN_DISTANCE = 20.0f;
const CVector ZERO(0.0f, 0.0f, 0.0f);

// The heading of point in the actor's local space.
float localHeading(const CMorvexActor* actor, const CVector& point) {
    CVector local;
    actor->worldToLocal(local, point);
    return std::atan2(local.x, local.z);
}

CWayPoint* asWayPoint(CMorvexActor* actor) {
    return static_cast<CWayPoint*>(actorCast(actor, gTypeCWayPoint.hash));
}

} // namespace

// Starting at status 1 puts a new follower on the walking side of the band, so it closes in to 90%
// of minimum before it stands. The warp is disarmed here, so a caller who wants one sets its time
// after this call.
void CCharacter::setFollowTarget(CMorvexActor* actor, float minimum, float maximum) {
    CHECK_ACTOR(this);
    if (actor) {
        followStatus = 1;
    } else {
        // Only a character that was under way is sent to STAND; one already at status 0 keeps the
        // motion it has.
        if (followStatus != 0 && followTarget && hasModel() && modelInstance.getMotionList()) {
            const int32_t stand = modelInstance.getMotionList()->findState("STAND", 0);
            if (stand >= 0) modelInstance.setDesiredState(stand, 1);
        }
        followStatus = 0;
    }
    followTarget = actor;
    followMinDistance = minimum;
    followMaxDistance = maximum;
    setFollowWarpTime(-1.0f);
}

// The negative minimum is the mark of face-only following: followPath then skips the way point
// routing and followActor turns in place. Status 1 makes it turn until it is within FACE_STOP,
// even from an angle too small to start a turn.
void CCharacter::faceActor(CMorvexActor* actor) {
    CHECK_ACTOR(this);
    followStatus = 1;
    followMinDistance = -1.0f;
    followMaxDistance = 1e30f;
    followTarget = actor;
    setFollowWarpTime(-1.0f);
}

void CCharacter::setFollowWarpTime(float seconds) { followWarpTimer = seconds; }

int CCharacter::isFreeToAct() {
    CHECK_ACTOR(this);
    if (!followTarget) return 1;
    return followStatus == 0 && !pendingDoor ? 1 : 0;
}

void CCharacter::setPendingDoor(CMorvexActor* door) { pendingDoor = door; }

void CCharacter::triggerPendingDoor() {
    CHECK_ACTOR(this);
    if (!pendingDoor) return;
    if (CMorvexActor* door = actorCast(pendingDoor, gTypeCDoor.hash))
        static_cast<CDoor*>(door)->raiseOpenEvent();
    // Cleared for a door and for anything else alike, so the event is raised once per order.
    pendingDoor = nullptr;
}

int CCharacter::hasNoPendingDoor() { return pendingDoor ? 0 : 1; }

// Reads the last status to choose the thresholds and writes the new one back. With minimum 5 and
// maximum 10 the band is 0.5: a standing follower sets off at 5.5, a walking one stops below 4.5,
// status 2 begins beyond 10.5 and ends at 9.5. Without the band a target at the very limit would
// flip the status every frame.
void CCharacter::followActor(CMorvexActor* target, float minimum, float maximum,
                             int32_t& status) {
    CHECK_ACTOR(this);
    if (!target) {
        consolePrintf(gConsole, "%s tried to follow NULL actor!\n", name);
        status = 3;
        return;
    }
    const CVector at = target->position();
    const CVector d(at.x - location.x, at.y - location.y, at.z - location.z);
    if (minimum < 0.0f) {
        // Face only: turn in place toward the target.
        CVector local;
        rotateToLocal(local, d);
        float t = std::atan2(local.x, local.z);
        if (status == 0) {
            if (std::fabs(t) > FACE_START) {
                status = 1;
            } else {
                t = 0.0f;
            }
        } else if (std::fabs(t) < FACE_STOP) {
            status = 0;
            t = 0.0f;
        } else {
            status = 1;
        }
        turn = limitMagnitude(wrapAngle(t), maxTurnRate);
        // This branch never reaches walkToPoint, which clears the root offset on the other paths.
        modelInstance.rootOffset = ZERO;
        return;
    }
    // The limits are per axis, not a radius. Status 3 is not final: the next call tests again and
    // walks on once the target is back in range.
    if (std::fabs(d.y) > 20.0f || std::fabs(d.x) > 40.0f || std::fabs(d.z) > 40.0f) {
        consolePrintf(gConsole, "%s confused while following %s\n", name, target->name);
        status = 3;
        return;
    }
    const float dist = std::hypot(d.x, d.z);
    // A negative maximum means no upper limit, so status 2 cannot occur.
    if (maximum < 0.0f) maximum = 1e30f;
    const float band = minimum * 0.1f;
    if (status == 0) {
        minimum += band;
    } else if (status == 1) {
        minimum -= band;
        maximum += band;
    } else if (status == 2) {
        maximum -= band;
    }
    // Keeps the stop distance above zero after the band is taken off; a minimum of 0 would
    // otherwise never count as reached.
    if (minimum < 0.01f) minimum = 0.01f;
    if (dist < minimum) {
        status = 0;
        return;
    }
    if (walkToPoint(at, target->getPath(), ZERO, 0.0f, 0.0f) < 0) {
        consolePrintf(gConsole, "%s confused after pathmap call while following %s\n", name,
                      target->name);
        status = 3;
        return;
    }
    status = dist > maximum ? 2 : 1;
}

// Returns 1 when an order had control of this frame, even if it failed, and 0 when there is
// neither a target nor a door.
int CCharacter::followPath(float dt) {
    CHECK_ACTOR(this);
    if (!followTarget && !pendingDoor) return 0;
    // A negative timer means no warp is armed. The countdown needs a target, since that is where
    // the character is put.
    if (followWarpTimer >= 0.0f && followTarget) {
        followWarpTimer -= dt;
        if (followWarpTimer <= 0.0f) {
            followWarpTimer = 0.0f;
            followStatus = 0;
            CMorvexActor* target = followTarget;
            setPosition(target->position(), target->orient);
            // setPosition gets only a point and an orientation, so the set is carried over
            // separately.
            location.set = target->location.set;
            triggerPendingDoor();
            return 1;
        }
    }
    // The door goes before the target: while it is pending the character does not follow. A failed
    // walk leaves it pending, so the walk is tried again on the next call.
    if (pendingDoor) {
        CMorvexActor* door = actorCast(pendingDoor, gTypeCDoor.hash);
        if (!door) {
            pendingDoor = nullptr; // only doors open; anything else is forgotten
            return 1;
        }
        CVector stand;
        static_cast<CDoor*>(door)->getOpenStandPos(stand, doorStandOffset, position());
        const int result = walkToPoint(stand, door->getPath(), ZERO, 0.0f, 0.0f);
        if (result < 0) {
            followStatus = 3;
        } else if (result == 0) {
            followStatus = 1;
        } else {
            const float t = localHeading(this, static_cast<CDoor*>(door)->referencePoint());
            if (std::fabs(t) < DOOR_FACING) {
                followStatus = 0;
                triggerPendingDoor();
            } else {
                followStatus = 1;
            }
            // Replaces the turn from walkToPoint: on arrival the character turns to the door's
            // reference point instead of the stand position. It also runs on the frame that opens
            // the door, so the turn goes on smoothly.
            turn = limitMagnitude(wrapAngle(t), maxTurnRate);
        }
        return 1;
    }
    CMorvexActor* goal = followTarget;
    if (followMinDistance >= 0.0f) {
        if (CWayPoint* wayPoint = asWayPoint(followTarget)) {
            // A far way point is reached hop by hop, so the range limits in followActor apply to
            // the next hop and not to the whole route.
            goal = CWayPoint::nextWayPointToward(position(), wayPoint);
            if (!goal) {
                consolePrintf(gConsole, "%s can't figure out next waypoint trying to reach %s\n",
                              name, followTarget->name);
                return 1;
            }
        }
    }
    followActor(goal, followMinDistance, followMaxDistance, followStatus);
    return 1;
}

// Returns 1 only while walking. wanderTarget is the final way point and wanderDestination the next
// hop toward it; both are reconsidered only when the timer runs out. An empty pattern drops them
// and lets the next real pattern choose at once.
int CCharacter::wanderToActors(float dt, const char* pattern) {
    CHECK_ACTOR(this);
    if (!pattern || !pattern[0]) {
        wanderTarget = nullptr;
        wanderDestination = nullptr;
        wanderTimer = 0.0f;
        return 0;
    }
    wanderTimer -= dt;
    if (wanderTimer <= 0.0f) {
        const CVector here = position();
        if (wanderTarget) {
            if (distanceBetween(wanderTarget->position(), here) < WANDER_REACHED ||
                !wanderDestination) {
                wanderTarget = nullptr;
                wanderDestination = nullptr;
            } else {
                // May give null when the route is lost; the target is then dropped at the next
                // timer expiry and a new one chosen.
                wanderDestination = CWayPoint::nextWayPointToward(here, asWayPoint(wanderTarget));
            }
        }
        if (!wanderTarget) {
            std::vector<CMorvexActor*> candidates;
            for (int32_t i = 0; i < gSet.wayPoints.count; ++i) {
                CMorvexActor* wayPoint = gSet.wayPoints.actors[i];
                if (matchWildcard(pattern, wayPoint->name, 0) &&
                    distanceBetween(wayPoint->position(), here) >= WANDER_MIN_DISTANCE)
                    candidates.push_back(wayPoint);
            }
            for (int pick = 0; pick < 10 && !candidates.empty(); ++pick) {
                const int32_t index = randomInt(0, int32_t(candidates.size()) - 1);
                CWayPoint* next = CWayPoint::nextWayPointToward(here, asWayPoint(candidates[index]));
                if (next) {
                    wanderTarget = candidates[index];
                    wanderDestination = next;
                    break;
                }
                // A candidate without a route is removed, so the ten picks never try the same
                // entry twice.
                candidates.erase(candidates.begin() + index);
            }
        }
        wanderTimer = wanderDestination ? randomFloat(1.0f, 2.0f) : randomFloat(4.0f, 10.0f);
    }
    if (!wanderDestination) return 0;
    const int result =
        walkToPoint(wanderDestination->position(), wanderDestination->getPath(), ZERO, 0.0f, 0.0f);
    if (result == 0) return 1;
    // The character now stands until the timer expires, which also drops the target because it has
    // no destination left.
    if (result < 0) wanderDestination = nullptr;
    return 0;
}

// giveWayTimer has two meanings by its sign: below zero it is the time left for walking aside,
// from zero up it is how long the character has been blocking. Returns 2 on the frame a dodge
// starts, 1 while walking aside and 0 otherwise.
int CCharacter::getOutOfTheWay(float dt) {
    CHECK_ACTOR(this);
    if (giveWayTimer < 0.0f) {
        giveWayTimer += dt;
        if (giveWayTimer >= 0.0f || giveWayWait > 1.5f) {
            giveWayTimer = 0.0f;
            return 0;
        }
        // Arrival and refusal both end the walk; only a walk still under way goes on.
        if (walkToPoint(giveWayDestination, nullptr, ZERO, 0.0f, 0.0f) != 0) {
            giveWayTimer = 0.0f;
            return 0;
        }
        return 1;
    }
    CMorvexActor* hero = closestHeroToPoint(position());
    const CVector heroAt = hero->position();
    CVector inHero;
    hero->worldToLocal(inHero, position());
    const float aimAngle = std::fabs(std::atan2(inHero.x, inHero.z));
    const float heroYaw = std::atan2(location.x - heroAt.x, location.z - heroAt.z);
    // The first point around the hero, by heading and then distance, that a walk toward does
    // not refuse.
    auto tryPoints = [&](const float* headings, int headingCount, const float* distances,
                         int distanceCount) {
        for (int h = 0; h < headingCount; ++h)
            for (int d = 0; d < distanceCount; ++d) {
                const float yaw = heroYaw + headings[h];
                const CVector point(heroAt.x + std::sin(yaw) * distances[d], heroAt.y,
                                    heroAt.z + std::cos(yaw) * distances[d]);
                // A refused walk returns before adding to step or turn, so failed tries leave
                // nothing behind for the one that succeeds.
                if (walkToPoint(point, nullptr, ZERO, 0.0f, 0.0f) >= 0) {
                    giveWayDestination = point;
                    return true;
                }
            }
        return false;
    };
    CMorvexActor* heroClass = actorCast(hero, gTypeCHero.hash);
    if (heroClass && static_cast<CHero*>(heroClass)->getDrawnWeapon() && aimAngle < DODGE_AIM) {
        // Headings are relative to the line from hero to character and come in mirrored pairs, 135
        // and 225 degrees first, which lie behind the hero. The swap puts the side the character
        // already stands on first, so it need not cross the line of fire.
        float dodge[6] = {3 * PI / 4, 5 * PI / 4, PI / 2, 3 * PI / 2, PI / 4, 7 * PI / 4};
        if (inHero.x < 0.0f)
            for (int i = 0; i < 6; i += 2) std::swap(dodge[i], dodge[i + 1]);
        const float distances[5] = {6.5f, 5.5f, 4.5f, 3.5f, 2.5f};
        if (tryPoints(dodge, 6, distances, 5)) {
            giveWayWait = 0.0f;
            giveWayTimer = -4.0f;
            return 2;
        }
    }
    if (std::fabs(inHero.y) > 4.0f || aimAngle > BLOCK_ANGLE ||
        std::hypot(inHero.x, inHero.z) > 4.5f) {
        // Leaving the area restarts the count, so only 1.75 seconds of unbroken blocking make the
        // character move.
        giveWayTimer = 0.0f;
        return 0;
    }
    giveWayTimer += dt;
    if (giveWayTimer < 1.75f) return 0;
    const float headings[9] = {0.0f,     0.0f,      PI / 8,         -PI / 8,  PI / 4,
                               -PI / 4,  3 * PI / 8, -3 * PI / 8, PI / 2};
    const float distances[3] = {4.5f, 3.5f, 2.5f};
    if (tryPoints(headings, 9, distances, 3)) {
        giveWayWait = 0.0f;
        giveWayTimer = -5.0f;
        return 1;
    }
    consolePrintf(gConsole, "%s was in the way, but couldn't figure out where to move!\n", name);
    giveWayTimer = 0.0f;
    return 0;
}
