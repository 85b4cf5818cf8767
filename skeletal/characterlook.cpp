// characterlook.cpp - what a character lays over the motion its controller plays: the head turned
// toward something interesting, gestures over the upper body, the layer actions that move an
// overlay between numbered poses, and the frame's animation that applies them in order.
#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "actors/simrandom.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "monsters/enemy.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "skeletal/deformable.h"

namespace {

// Lays a gesture and then a head turn over the pose in boneRotations, and animate turns the result
// into bone matrices. findSomethingToLookAt picks a target and eases lookYaw, lookPitch and
// lookWeight, which applyLookAt later reads; setScriptMotion starts a gesture that updateGesture
// advances and applyGesture blends in. Layer actions form a graph of poses: they are added first,
// then buildLayerDistanceTable works out travel times, and only after that can advanceLayerAction
// and chooseNextLayerAction find their way by the table.
constexpr float EYE_HEIGHT = 5.5f;           // eyes and look points above the feet
constexpr float LOOK_RANGE_SQUARED = 900.0f; // 30 units
constexpr float LOOK_MAX_HEADING = 1.39626f; // 80 degrees aside
constexpr float LOOK_MAX_PITCH = 0.785398f;  // 45 degrees up or down
constexpr float LOOK_FADE_TIME = 0.5f;       // seconds of the weight's fade
constexpr float LOOK_EASE = 0.4f;            // share of the angle left closed per call
constexpr float GESTURE_FADE_TIME = 0.3f;    // seconds of fade at each end of a gesture
constexpr float GESTURE_MAX_WEIGHT = 0.85f;
constexpr float NO_WAY = 1e10f;       // layer distance of poses without a way between
constexpr float LAYER_END = 0.00001f; // blend this near 0 or 1 sits at that end

// The heading (positive toward +x) and pitch (positive downward, as the angle convention turns
// +z toward -y) of a local direction.
void headingAndPitch(const CVector& rel, float& heading, float& pitch) {
    heading = std::atan2(rel.x, rel.z);
    // For rel (0, -1, 1) this gives a pitch of +45 degrees, looking down. The square root keeps
    // the horizontal length positive, so the pitch stays within 90 degrees either way.
    pitch = std::atan2(-rel.y, std::sqrt(rel.x * rel.x + rel.z * rel.z));
}

bool withinLookAngles(float heading, float pitch) {
    return std::fabs(heading) <= LOOK_MAX_HEADING && std::fabs(pitch) <= LOOK_MAX_PITCH;
}

float clampUnit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

// --- Look-at ------------------------------------------------------------------------------------

void CCharacter::setLookAtActor(CMorvexActor* target) {
    CHECK_ACTOR(this);
    // Only stored here; findSomethingToLookAt takes it up on its next call, and null hands the
    // choice back to the search.
    forcedLookAtTarget = target;
}

CVector CCharacter::lookPointOf(CCharacter* other) {
    CVector point;
    // A character that is dead or dying may no longer have its head at standing height, so its
    // first bone is looked at instead.
    if (other->getDeathState() != 0 && other->hasModel() && other->modelInstance.modelPtr)
        return other->localToWorld(point, other->modelInstance.getBoneOrigin(0));
    return other->localToWorld(point, CVector(0.0f, EYE_HEIGHT, 0.0f));
}

namespace {

// The interest of a candidate in view, before the line of sight is tested (0: skipped). eye and
// lookPoint receive the two ends of that line.
float interestInView(CCharacter& self, CMorvexActor* candidate, CVector& eye, CVector& lookPoint) {
    // The cheap tests run first and the line of sight is left to the caller. A candidate refused
    // before the character cast leaves eye and lookPoint unset.
    if (candidate == &self || candidate->isUntargetable()) return 0.0f;
    CMorvexActor* asCharacter = actorCast(candidate, gTypeCCharacter.hash);
    if (!asCharacter) return 0.0f;
    CCharacter* other = static_cast<CCharacter*>(asCharacter);
    self.localToWorld(eye, CVector(0.0f, EYE_HEIGHT, 0.0f));
    lookPoint = self.lookPointOf(other);
    CVector rel;
    self.rotateToLocal(rel, CVector(lookPoint.x - eye.x, lookPoint.y - eye.y, lookPoint.z - eye.z));
    // Behind the eyes; this settles half of all directions before the square root and the angles
    // are needed.
    if (rel.z < 0.0f) return 0.0f;
    const float squared = rel.x * rel.x + rel.y * rel.y + rel.z * rel.z;
    if (squared > LOOK_RANGE_SQUARED) return 0.0f;
    float heading = 0.0f, pitch = 0.0f;
    headingAndPitch(rel, heading, pitch);
    if (!withinLookAngles(heading, pitch)) return 0.0f;

    const int deathState = other->getDeathState();
    // Base values are 10 for a living character, 15 for a dead one, 30 for a living enemy and 40
    // for an enemy whose victim is this character.
    float interest = 10.0f;
    if (deathState == 0 && isActorKindOf(other, gTypeCEnemy.hash))
        interest = enemyVictim(other) == &self ? 40.0f : 30.0f;
    else if (deathState != 0 && interest < 15.0f)
        interest = 15.0f;
    // Halves the interest at 20 units: an enemy after this character counts 40 close by, 20 at 20
    // units and 16 at the limit of 30.
    interest *= 20.0f / (std::sqrt(squared) + 20.0f);
    // A tenth more for the current target, so two nearly equal candidates do not make the head
    // swing back and forth.
    if (other == self.lookAtTarget) interest *= 1.1f;
    return interest;
}

// The line of sight: the set's ray of type 2, both characters left out.
bool inSight(CCharacter& self, CMorvexActor* other, const CVector& eye, const CVector& point) {
    gSet.setRayType(2);
    gSet.ignore(&self);
    gSet.ignore(other);
    const int blocked = gSet.isLineBlocked(eye, point);
    // The ray type and the ignored characters are state of gSet, so they are reset before anyone
    // else casts a ray.
    gSet.resetRayQuery();
    return blocked == 0;
}

} // namespace

float CCharacter::lookInterest(CMorvexActor* candidate, CVector& lookPoint) {
    CVector eye;
    const float interest = interestInView(*this, candidate, eye, lookPoint);
    return interest > 0.0f && inSight(*this, candidate, eye, lookPoint) ? interest : 0.0f;
}

// Chooses in order of rank: nothing for a dead character or on request, then the forced target,
// then the current one while lookTimer runs, and only then a new search. The second half runs on
// every call and moves the head angles and the weight toward that choice.
void CCharacter::findSomethingToLookAt(float dt, int lookNowhere) {
    CHECK_ACTOR(this);
    if (getDeathState() != 0) lookNowhere = 1;
    if (lookNowhere) {
        lookTimer = 0.0f;
        lookAtTarget = nullptr;
    } else if (forcedLookAtTarget) {
        lookAtTarget = forcedLookAtTarget;
        // With the timer at zero, a new search starts on the first call after the forced target is
        // taken away.
        lookTimer = 0.0f;
    } else if (lookTimer > 0.0f) {
        lookTimer -= dt;
    } else {
        // The most interesting character in view; the later one on equal interest. Interests
        // are positive, so 0 (skipped) never wins.
        CMorvexActor* best = nullptr;
        float bestInterest = 0.0f;
        for (int32_t i = 0; i < gSet.characters.count; ++i) {
            CMorvexActor* candidate = gSet.characters.actors[i];
            if (!candidate) continue;
            // Only a candidate that would win needs the line of sight.
            CVector eye, point;
            const float interest = interestInView(*this, candidate, eye, point);
            // Interest is compared before the ray is cast, so the costly test is spared for
            // candidates that would lose anyway.
            if (interest > 0.0f && interest >= bestInterest &&
                inSight(*this, candidate, eye, point)) {
                best = candidate;
                bestInterest = interest;
            }
        }
        lookAtTarget = best;
        // Also set when nothing was found, so an empty view is not searched again on every call.
        lookTimer = randomFloat(1.0f, 2.0f);
    }

    float heading = 0.0f, pitch = 0.0f;
    if (lookAtTarget) {
        CMorvexActor* target = actorCast(lookAtTarget, gTypeCCharacter.hash);
        // The search yields only characters, but a forced target may be any actor, and the static
        // cast below relies on this check.
        if (!target) GTFO("CCharacter::findSomethingToLookAt - Should be a character");
        CVector eye, rel;
        localToWorld(eye, CVector(0.0f, EYE_HEIGHT, 0.0f));
        const CVector point = lookPointOf(static_cast<CCharacter*>(target));
        rotateToLocal(rel, CVector(point.x - eye.x, point.y - eye.y, point.z - eye.z));
        headingAndPitch(rel, heading, pitch);
        // Out of reach of the neck. A target found by the search stays dropped until lookTimer
        // runs out, while a forced one is tried again on the next call.
        if (!withinLookAngles(heading, pitch)) lookAtTarget = nullptr;
    }

    if (lookAtTarget) {
        lookWeight = std::fmin(lookWeight + dt / LOOK_FADE_TIME, 1.0f);
        // The wrapped difference takes the short way round: from 170 to -170 degrees it is 20, not
        // -340.
        lookYaw += LOOK_EASE * wrapAngle(heading - lookYaw);
        lookPitch += LOOK_EASE * wrapAngle(pitch - lookPitch);
    } else {
        // The angles are kept while the weight falls, so the head eases back from where it was
        // looking; they return to zero only once the look has no effect.
        lookWeight -= dt / LOOK_FADE_TIME;
        if (lookWeight < 0.0f) {
            lookWeight = 0.0f;
            lookYaw = 0.0f;
            lookPitch = 0.0f;
        }
    }
}

void CCharacter::applyLookAt() {
    // Comes before the bone check, so a character that never looks at anything does not have to
    // name a head bone.
    if (lookWeight <= 0.0f) return;
    if (lookAtHeadBone < 0)
        GTFO("CCharacter::applyLookAt - never set lookAtHeadBone for actor %s", name);
    CQuat yaw, pitch;
    yaw.setRotationY(lookYaw);
    pitch.setRotationX(lookPitch);
    // Ry(yaw) x Rx(pitch): the pitch first, then the yaw.
    const CQuat look = CQuat::multiply(pitch, yaw);
    CQuat& head = modelInstance.boneRotations[lookAtHeadBone];
    // The look replaces the head's rotation by its weight instead of adding to it: at weight 1
    // nothing of the motion's own head rotation is left.
    head = CQuat::slerp(head, look, lookWeight);
}

// --- Gestures -----------------------------------------------------------------------------------

int CCharacter::setScriptMotion(const char* motionName) {
    CHECK_ACTOR(this);
    gestureTime = 0.0f;
    const CMotionList* list = modelInstance.getMotionList();
    gestureMotion = list ? list->findMotion(motionName, 0) : -1;
    return gestureMotion >= 0 ? 1 : 0;
}

void CCharacter::updateGesture(float dt) {
    if (gestureMotion < 0) return;
    const CMotionList* list = modelInstance.getMotionList();
    // The index was found in an earlier list; if the model now has a shorter one, it would read
    // past the motions.
    if (!list || gestureMotion >= list->motionCount) {
        gestureMotion = -1;
        return;
    }
    const SMotion& motion = list->motions[gestureMotion];
    // gestureTime counts frames, not seconds: 60 frames at 30 fps end after 2 seconds.
    gestureTime += dt * motion.fps;
    if (gestureTime >= float(motion.frameCount)) gestureMotion = -1;
}

// The lower of two ramps and a cap. At 30 fps the fade takes 9 frames, so frame 3 weighs 0.33 and
// the cap of 0.85 is met between frames 7 and 8. A gesture of only 10 frames never gets there: it
// peaks at 0.56 on frame 5.
float CCharacter::gestureBlendWeight() {
    const CMotionList* list = modelInstance.getMotionList();
    if (gestureMotion < 0 || !list || gestureMotion >= list->motionCount) return 0.0f;
    const SMotion& motion = list->motions[gestureMotion];
    const float fadeFrames = GESTURE_FADE_TIME * motion.fps;
    const float fadeIn = gestureTime / fadeFrames;
    const float fadeOut = (float(motion.frameCount) - gestureTime) / fadeFrames;
    return std::fmin(GESTURE_MAX_WEIGHT, std::fmin(fadeIn, fadeOut));
}

void CCharacter::applyGesture() {
    if (gestureMotion < 0) return;
    // The value -1 is accepted as a root; only something lower counts as never set.
    if (gestureBranchRoot < -1)
        GTFO("CCharacter::applyGesture - never set gestureBranchRoot for actor %s", name);
    modelInstance.blendPose(gestureMotion, gestureTime, gestureBlendWeight(), gestureBranchRoot,
                            defaultBoneWeight);
}

// --- Layer actions ------------------------------------------------------------------------------

void CCharacter::addLayerAction(int from, int to, const char* motionName, int direction) {
    if (layerActionCount >= CHARACTER_MAX_LAYER_ACTIONS)
        GTFO("CCharacter::addLayerAction - too many");
    // The poses index the distance table: one outside it would write past the table.
    if (from < 0 || from >= CHARACTER_MAX_LAYER_ACTIONS || to < 0 ||
        to >= CHARACTER_MAX_LAYER_ACTIONS)
        GTFO("CCharacter::addLayerAction - invalid pose");
    SLayerAction& action = layerActions[layerActionCount++];
    action = SLayerAction();
    action.from = from;
    action.to = to;
    copyString(action.motionName, sizeof action.motionName, motionName);
    action.direction = direction;
}

void CCharacter::buildLayerDistanceTable() {
    if (!hasModel()) return;
    constexpr int N = CHARACTER_MAX_LAYER_ACTIONS;
    for (auto& row : layerDistanceTable)
        for (float& cost : row) cost = NO_WAY;
    // An empty list stands in for a missing one, so the loop below needs no separate case.
    static const CMotionList sNoMotions;
    const CMotionList* list = modelInstance.getMotionList();
    if (!list) list = &sNoMotions;
    for (int32_t a = 0; a < layerActionCount; ++a) {
        SLayerAction& action = layerActions[a];
        action.motion = list->findMotion(action.motionName, 1);
        const SMotion& motion = list->motions[action.motion];
        action.frames = motion.frameCount;
        action.duration = float(motion.frameCount) / motion.fps;
        // A second action between the same two poses overwrites the first one's time, whichever is
        // shorter.
        if (action.direction >= 0) layerDistanceTable[action.from][action.to] = action.duration;
        if (action.direction <= 0) layerDistanceTable[action.to][action.from] = action.duration;
    }
    for (int i = 0; i < N; ++i) layerDistanceTable[i][i] = 0.0f;
    // One pass in the order i, k, j: a route through a higher pose and then a lower one stays
    // unknown here; chooseNextLayerAction adds the first hop itself.
    for (int i = 0; i < N; ++i)
        for (int k = 0; k < N; ++k)
            for (int j = 0; j < N; ++j) {
                // A leg without a way keeps the sum at NO_WAY or more, so it cannot pass for a
                // route.
                const float via = layerDistanceTable[i][k] + layerDistanceTable[k][j];
                if (via < layerDistanceTable[i][j]) layerDistanceTable[i][j] = via;
            }
}

// Moves layerBlend (0 at the from pose, 1 at the to pose) and returns the pose reached, or -1
// while still between. Time left over on arrival stays in time for the caller to spend on the next
// action.
int CCharacter::advanceLayerAction(float& time, int wanted) {
    if (layerActionIndex < 0 || layerActionIndex >= layerActionCount)
        GTFO("CCharacter::advanceLayerAction - invalid layerActionIndex");
    const SLayerAction& action = layerActions[layerActionIndex];
    layerBlend = clampUnit(layerBlend);
    const float toTo = (1.0f - layerBlend) * action.duration;
    const float toFrom = layerBlend * action.duration;
    int dir = action.direction > 0 ? 1 : (action.direction < 0 ? -1 : 0);
    // A two-way action makes for the end with the shorter total. With duration 2 and blend 0.25 it
    // is 1.5 to one end and 0.5 to the other, each plus the table's time from there to the wanted
    // pose.
    if (dir == 0) {
        const float viaTo = layerDistanceTable[action.to][wanted] + toTo;
        const float viaFrom = layerDistanceTable[action.from][wanted] + toFrom;
        if (viaTo < viaFrom)
            dir = 1;
        else if (viaFrom < viaTo)
            dir = -1;
        else
            dir = layerDistanceTable[action.from][wanted] < layerDistanceTable[action.to][wanted]
                      ? -1
                      : 1;
    }
    // A one-way action runs on to its own end even when the wanted pose lies behind it.
    const float need = dir < 0 ? toFrom : toTo;
    // An action of zero duration needs no time, so it ends here and never reaches the division
    // below.
    if (time >= need) {
        time -= need;
        if (dir >= 0) {
            layerBlend = 1.0f;
            return action.to;
        }
        layerBlend = 0.0f;
        return action.from;
    }
    layerBlend = clampUnit(layerBlend + float(dir) * time / action.duration);
    time = 0.0f;
    return -1;
}

// Picks a new action only at an end of the current one, since switching halfway would make the
// overlay jump. If no route costs less than 999, the current action stays.
void CCharacter::chooseNextLayerAction(int wanted) {
    if (layerActionIndex < 0 || layerActionIndex >= layerActionCount)
        GTFO("CCharacter::chooseNextLayerAction - invalid layerActionIndex");
    const SLayerAction& current = layerActions[layerActionIndex];
    int pose;
    if (layerBlend < LAYER_END)
        pose = current.from;
    else if (layerBlend > 1.0f - LAYER_END)
        pose = current.to;
    else
        return;
    if (pose == wanted) return;
    float best = 999.0f;
    for (int32_t i = 0; i < layerActionCount; ++i) {
        const SLayerAction& action = layerActions[i];
        if (action.direction >= 0 && action.from == pose) {
            // The action's own time plus the table's time from its far end: 0.5 and then 0.4 beats
            // a direct action of 1.2. On equal cost the earlier action wins.
            const float cost = action.duration + layerDistanceTable[action.to][wanted];
            if (cost < best) {
                best = cost;
                layerActionIndex = i;
                layerBlend = 0.0f;
            }
        } else if (action.direction <= 0 && action.to == pose) {
            const float cost = action.duration + layerDistanceTable[action.from][wanted];
            if (cost < best) {
                best = cost;
                layerActionIndex = i;
                // Played backward, so it starts at its to end, where the character already is.
                layerBlend = 1.0f;
            }
        }
    }
}

// The two ends share a weight of 1, and a pose outside the current action gets 0. An action that
// starts and ends in the same pose gives it the full 1.
float CCharacter::getGestureWeight(int pose) {
    if (layerActionIndex < 0 || layerActionIndex >= layerActionCount) return 0.0f;
    const SLayerAction& action = layerActions[layerActionIndex];
    float weight = 0.0f;
    if (pose == action.to) weight += layerBlend;
    if (pose == action.from) weight += 1.0f - layerBlend;
    return weight;
}

// --- The frame's animation ----------------------------------------------------------------------

void CCharacter::animate(float dt) {
    CHECK_ACTOR(this);
    // The gesture goes first, so the look has the last word on the head, and both have to be done
    // before the matrices are computed from the rotations.
    applyGesture();
    applyLookAt();
    if (hasModel() && modelInstance.modelPtr) modelInstance.computeBoneMatrices();
    updateBoundingBox();
    updateCarriedItems(dt);
    // Cloth is left alone while the character is not drawn, except in death state 1. It comes last
    // because it collides with the skin as posed in this frame.
    if (drawn || getDeathState() == 1) {
        CDeformableModelInstance* skin = hasModel() ? &modelInstance : nullptr;
        clothList.collide(position(), orient, dt, floorHeight, skin);
    }
}
