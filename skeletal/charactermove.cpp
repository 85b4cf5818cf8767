// charactermove.cpp - how a character walks: the per-frame timers, walking toward a point
// (straight when close, along the set's path map when far), turning, and moving with collision
// against the set, staying on the floor.
#include <cctype>
#include <cmath>
#include <cstring>

#include "actors/actorutil.h"
#include "actors/script.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sets/pathmap.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "sound/sfx.h"

namespace {

// Carries a character through one frame of walking. updateTimers clears step and turn and says
// whether the character is active; walkToPoint and turnToward then fill them in, in the
// character's own space, and move takes such a local delta through the set while applyTurn spends
// the turn. floorHeight and onGround link the frames: move leaves the floor it found, and the next
// updateTimers judges by it whether the character stands.
constexpr float HALF_PI = 1.57079632679f;

// The heading of a vector: 0 along +z, growing toward +x.
float headingOf(float x, float z) { return std::atan2(x, z); }

// True when text holds part, A-Z folded to a-z.
bool containsFolded(const char* text, const char* part) {
    const size_t length = std::strlen(part);
    for (const char* p = text; *p; ++p) {
        size_t i = 0;
        // The test of p[i] stops at the end of text, so a part longer than the rest is never read
        // past the terminator.
        while (i < length && p[i] &&
               std::tolower(static_cast<unsigned char>(p[i])) ==
                   std::tolower(static_cast<unsigned char>(part[i])))
            ++i;
        if (i == length) return true;
    }
    return false;
}

} // namespace

// Returns 1 for a character that should act this frame and 0 for one in the background or with no
// hero near.
int CCharacter::updateTimers(float dt) {
    CHECK_ACTOR(this);
    voiceTimer = std::fmax(voiceTimer - dt, 0.0f);
    updateFire(dt);
    updateGesture(dt);
    shockTimer = std::fmax(shockTimer - dt, 0.0f);
    if (talkTimer > 0.0f) {
        // The script forgets the actor once, on the frame the timer runs below zero.
        talkTimer -= dt;
        if (talkTimer < 0.0f) {
            talkTimer = 0.0f;
            gScript.forgetActor(this);
        }
    }
    if (healthBarMode == 2) {
        // A character without a maximum shows an empty bar rather than dividing by zero.
        const float fraction = maxHitPoints > 0.0f ? hitPoints / maxHitPoints : 0.0f;
        gGame->showHealthBar(descriptiveName, fraction, 2.0f);
    }
    if (inBackground) return 0;
    if (floorHeight == CHARACTER_FLOOR_UNKNOWN)
        for (int hand = 0; hand < CHARACTER_CARRY_HANDS; ++hand)
            if (carryHands[hand].item) computePickup(hand, 0.0f);
    location.y += pendingMove.y;
    // Spent here so that move does not add it again; the x and z parts wait for move, which sweeps
    // them against the set.
    pendingMove.y = 0.0f;
    // The floor found by the last move still holds unless the character stands on an actor, which
    // may have moved since.
    if (floorHeight == CHARACTER_FLOOR_UNKNOWN || floorActor)
        floorHeight = findFloor(floorRadius, nullptr);
    onGround = location.y < floorHeight + 0.01f ? 1 : 0;
    // Has to be cleared each frame, as walkToPoint adds to step and would otherwise pile up the
    // steps of earlier frames.
    step = CVector(0.0f, 0.0f, 0.0f);
    turn = 0.0f;
    if (floorActor || followTarget) return 1;
    if (isHeroNearXZ(position(), activityRadius, activityHeight)) return 1;
    if (fireSound) killSfx(fireSound);
    fireSound = 0;
    return 0;
}

// Returns 1 when arrived, 0 while under way and -1 when the path map knows no direction. offset is
// where the target should end up in the character's own space: (0, 0, 3) stops 3 units short,
// facing it. Arrival is judged before this frame's step.
int CCharacter::walkToPoint(const CVector& target, CPathMap* pathMap, const CVector& offset,
                            float distTol, float angTol) {
    CHECK_ACTOR(this);
    const float speed = walkSpeed;
    const float maxTurn = maxTurnRate;
    const float offLen = std::hypot(offset.x, offset.z);
    const float offYaw = headingOf(offset.x, offset.z);
    CVector local;
    worldToLocal(local, target);
    const float dist = std::hypot(local.x, local.z);
    const float localYaw = headingOf(local.x, local.z);
    const float distErr = std::fabs(dist - offLen);
    const bool zeroOffset = offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f;
    // Without an offset there is no side to face, so the heading does not count for arrival.
    const float angErr = zeroOffset ? 0.0f : std::fabs(wrapAngle(localYaw - offYaw));
    const bool arrived =
        distErr < distTol + 0.01f && angErr < angTol + 0.01f && std::fabs(local.y) < 5.0f;
    modelInstance.rootOffset = CVector(0.0f, 0.0f, 0.0f);
    // The reach for walking straight grows with the offset: 0.5 for none, 6.5 for 4 units ahead,
    // 7.5 for 4 units to the side. Beyond it, or with more than 1 unit of height between, the path
    // map leads.
    if (std::fabs(offYaw) / HALF_PI + offLen * 1.5f + 0.5f > dist && std::fabs(local.y) <= 1.0f) {
        if (dist >= offLen + 4.0f * speed) {
            // Approach: straight on, aiming where the target stands once the step is taken.
            step.z += limitMagnitude(dist - offLen, speed);
            CVector offsetWorld, stepWorld;
            rotateToWorld(offsetWorld, offset);
            localToWorld(stepWorld, step);
            const float ax = target.x - offsetWorld.x - stepWorld.x;
            const float az = target.z - offsetWorld.z - stepWorld.z;
            turn = limitMagnitude(wrapAngle(headingOf(ax, az) - orient.y), maxTurn);
        } else {
            // Final approach: sideways steps allowed.
            CVector d(local.x - offset.x, 0.0f, local.z - offset.z);
            const float length = std::hypot(d.x, d.z);
            // Shortens the step to the walking speed but keeps its direction: (0.3, 0.4) at speed
            // 0.25 becomes (0.15, 0.2).
            if (length > speed && length > 0.0f) {
                d.x *= speed / length;
                d.z *= speed / length;
            }
            step.x += d.x;
            step.z += d.z;
            turn = limitMagnitude(wrapAngle(headingOf(local.x - step.x, local.z - step.z) - offYaw),
                           maxTurn);
        }
    } else {
        CPathMap* map = pathMap ? pathMap : getPathMapFor(target, 0);
        CVector heading(0.0f, 0.0f, 0.0f);
        // Returns before step and turn are touched, so a refused walk leaves the frame's movement
        // as it was.
        if (map->getDirectionTo(position(), heading, setListIndex) == 0) {
            if (arrived) return 1;
            consolePrintf(gConsole, "CCharacter::walkToPoint - go somewhere failed\n");
            return -1;
        }
        step.z += limitMagnitude(dist - offLen, speed);
        turn += limitMagnitude(wrapAngle(heading.y - orient.y), maxTurn);
    }
    return arrived ? 1 : 0;
}

void CCharacter::turnToward(const CVector& point) {
    CVector local;
    worldToLocal(local, point);
    turn = limitMagnitude(wrapAngle(headingOf(local.x, local.z)), maxTurnRate);
}

void CCharacter::move(const CVector& localDelta) {
    CHECK_ACTOR(this);
    CVector worldDelta;
    rotateToWorld(worldDelta, localDelta);
    if (floorActor) {
        location.y += pendingMove.y;
        // The floor's sideways motion joins the delta, so walls stop a carried character too; its
        // height is applied directly, without a sweep.
        worldDelta.x += pendingMove.x;
        worldDelta.z += pendingMove.z;
        orient.x += pendingTurn.x;
        orient.y += pendingTurn.y;
        orient.z += pendingTurn.z;
        pendingMove = CVector(0.0f, 0.0f, 0.0f);
        pendingTurn = CVector(0.0f, 0.0f, 0.0f);
        updateOrientation();
    }
    if (localDelta.x == 0.0f && localDelta.z == 0.0f && localDelta.y <= 0.0f && !floorActor &&
        location.y == floorHeight) {
        velocity = CVector(0.0f, 0.0f, 0.0f);
        return;
    }
    if (hasModel() && modelInstance.getMotionList() &&
        containsFolded(modelInstance.getCurrentMotion()->name, "noCollision")) {
        velocity = CVector(0.0f, 0.0f, 0.0f);
        return;
    }
    for (int r = 0; r < CHARACTER_PROBE_ROWS; ++r)
        for (int i = 0; i < 3; ++i) {
            sweepProbes[r][i] = CVector(0.0f, 0.0f, 0.0f);
            floorProbes[r][i] = CVector(0.0f, 0.0f, 0.0f);
        }
    // Lasts until resetRayQuery at the end, so a return added between the two has to reset it as
    // well.
    gSet.ignore(this);
    // The height that velocity.y is measured from. Being lifted onto a higher floor moves it
    // along, so a step up does not look like a jump.
    float startHeight = location.y;
    float bottom, top;
    cylinderExtent(bottom, top);
    const float radius = collisionRadius * sizeScale;
    bool pushedOut = false;
    for (int sweep = 0; sweep < 3; ++sweep) {
        // t is the share of the delta that is free, and below zero it is the depth of an overlap:
        // -0.2 pushes out by 0.21.
        float t = gSet.sweepCylinderXZ(location.x, location.z, worldDelta.x, worldDelta.z, radius,
                                       location.y + bottom, location.y + top);
        if (t < 0.0f) {
            // Started inside something: out along the collision normal (which points from the
            // obstacle toward the cylinder's axis), then the same delta again.
            location.x += gSet.hitNormal.x * (0.01f - t);
            location.z += gSet.hitNormal.z * (0.01f - t);
            pushedOut = true;
            continue;
        }
        pushedOut = false;
        if (t > 1.0f) t = 1.0f;
        location.x += worldDelta.x * t;
        location.z += worldDelta.z * t;
        floorHeight = findFloor(floorRadius, nullptr);
        if (location.y < floorHeight) {
            location.y = floorHeight;
            startHeight = location.y;
        }
        if (t > 0.9f) break;
        CVector normal(gSet.hitNormal.x, 0.0f, gSet.hitNormal.z);
        const float length = std::hypot(normal.x, normal.z);
        if (length > 0.0f) {
            normal.x /= length;
            normal.z /= length;
        }
        // What remains for sliding, less a tenth as a margin: after t = 0.4 half of the delta is
        // left.
        worldDelta.x *= 0.9f - t;
        worldDelta.z *= 0.9f - t;
        const float into = worldDelta.x * normal.x + worldDelta.z * normal.z;
        if (!(into < 0.0f)) break;
        // Takes out 1.2 times the part that runs into the wall, so a fifth of it points away from
        // the wall and the next sweep does not catch on it.
        worldDelta.x -= normal.x * into * 1.2f;
        worldDelta.z -= normal.z * into * 1.2f;
    }
    // A push-out on the last sweep skipped the floor test, so the floor is looked up for the final
    // place.
    if (pushedOut) floorHeight = findFloor(floorRadius, nullptr);
    location.y += localDelta.y;
    if (location.y < floorHeight) {
        location.y = floorHeight;
    } else if (onGround && location.y < floorHeight + 0.5f) {
        location.y = floorHeight;
        startHeight = location.y;
    }
    velocity = CVector(0.0f, 0.0f, 0.0f);
    // A frame of no time gives no vertical speed rather than a division by zero.
    if (gFrameSeconds > 0.0f) velocity.y = (location.y - startHeight) / gFrameSeconds;
    gSet.resetRayQuery();
}

int CCharacter::needsMove() {
    if (floorActor || location.y != floorHeight || !onGround || isMoving()) return 1;
    return 0;
}

void CCharacter::applyTurn() {
    CVector angles = orient;
    angles.y += turn;
    // Spent here, so a second call in the same frame does not turn again.
    turn = 0.0f;
    setOrientation(angles);
}

// step and rootOffset are in local space, so they are taken to world space and back around the
// change; otherwise the turn would swing them along. After a quarter turn toward +x, a step of (0,
// 0, 1) becomes (-1, 0, 0) and still leads the same way.
void CCharacter::setOrientation(const CVector& angles) {
    CVector stepWorld, rootWorld;
    rotateToWorld(stepWorld, step);
    rotateToWorld(rootWorld, modelInstance.rootOffset);
    orient = angles;
    updateOrientation();
    rotateToLocal(step, stepWorld);
    rotateToLocal(modelInstance.rootOffset, rootWorld);
}
