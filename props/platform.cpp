// platform.cpp - the platform: its moves, riders, attachments, crushing and pushing, drawing,
// editor help and sheet, extract lines and stored properties.
#include "props/platform.h"

#include <cmath>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/actorutil.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/renderer.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "skeletal/freeviewer.h"
#include "sound/sound.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

namespace {

constexpr char DEFAULT_MODEL[] = "slider1.kfm";
constexpr float DEFAULT_TRAVEL_TIME = 2.0f;
// The hold is meant to outlast a whole trip; process ends it with releaseHeldCamera when the
// platform reaches an end.
constexpr float CAMERA_HOLD_SECONDS = 999.0f;
constexpr float LEVEL_LIMIT = 0.01f;    // a platform tilted further never crushes
constexpr float PUSH_CLEARANCE = 0.05f; // pushed characters end this far beyond their radius
constexpr float PUSH_BELOW = 20.0f;     // characters further below the box are not pushed
constexpr float PUSH_ASIDE = 10.0f;     // nor those further aside (local x or z)
constexpr float COURSE_END_FRACTION = 0.9999f;
constexpr int32_t DEATH_CRUSHED = 8;
constexpr int32_t COLLISION_CYLINDER = 2;
constexpr int32_t EDITOR_START_COLOUR = 250; // green
constexpr int32_t EDITOR_END_COLOUR = 249;   // red
constexpr int32_t SLEW_MODES = 4;            // 0..3 cycle; 4 is the base slew

// Key codes of the editor slew.
constexpr int KEY_Y = 21;
constexpr int KEY_CTRL = 29;
constexpr int KEY_SHIFT = 42;
constexpr int KEY_COMMA = 51;
constexpr int KEY_PERIOD = 52;
constexpr int KEY_ALT = 56;
constexpr int KEY_HOME = 327;

const char* const SLEW_MODE_NAMES[SLEW_MODES] = {"Disabled", "Start", "End", "Both"};

// Manual poses are kept as quaternions so that updatePose can slerp between them, while orient and
// the editor work in angles. This function and quatOf convert between the two forms.
CVector anglesOf(const CQuat& q) {
    CVector angles;
    q.getAngles(angles);
    return angles;
}

CQuat quatOf(const CVector& angles) {
    CQuat q;
    q.setAngles(angles);
    return q;
}

void showCourse(CMorvexActor* owner, CActorProperty*, char* buffer) {
    const auto* p = static_cast<CPlatform*>(owner);
    copyString(buffer, PROPERTY_VALUE_SIZE,
               p->courseFilename[0] ? p->courseFilename : "(Manual course)");
}
int editCourse(CMorvexActor* owner, CActorProperty*) {
    return static_cast<CPlatform*>(owner)->chooseCourse();
}

void showSlewMode(CMorvexActor* owner, CActorProperty*, char* buffer) {
    const int32_t mode = static_cast<CPlatform*>(owner)->editorSlewMode;
    // Mode 4 (PLATFORM_SLEW_ACTOR) has no entry in the four names, so the range test keeps it from
    // indexing past the table and an empty value is shown.
    copyString(buffer, PROPERTY_VALUE_SIZE,
               mode >= 0 && mode < SLEW_MODES ? SLEW_MODE_NAMES[mode] : "");
}
int editSlewMode(CMorvexActor* owner, CActorProperty*) {
    auto* p = static_cast<CPlatform*>(owner);
    // The cycle runs 0, 1, 2, 3, 0. From mode 4 it enters at (4 + 1) % 4 = 1, so the base slew
    // mode is left here and never reached.
    p->editorSlewMode = (p->editorSlewMode + 1) % SLEW_MODES;
    return 1;
}

void showState(CMorvexActor* owner, CActorProperty*, char* buffer) {
    const int32_t state = static_cast<CPlatform*>(owner)->state;
    // Stopped, rising and falling platforms all fall through to the last text; only the two
    // resting states have names here.
    copyString(buffer, PROPERTY_VALUE_SIZE,
               state == PLATFORM_AT_START ? "At start"
               : state == PLATFORM_AT_END ? "At end"
                                          : "WTF");
}
// Any state but "at start", a moving or stopped one included, goes to the start; only from the
// start does the click go to the end. State and param change together because process pins param
// to 0 or 1 in the resting states. The pose is updated here because process returns before its own
// update when param has not changed.
int editState(CMorvexActor* owner, CActorProperty*) {
    auto* p = static_cast<CPlatform*>(owner);
    if (p->state != PLATFORM_AT_START) {
        p->state = PLATFORM_AT_START;
        p->param = 0.0f;
    } else {
        p->state = PLATFORM_AT_END;
        p->param = 1.0f;
    }
    p->updatePose();
    return 1;
}

} // namespace

CMorvexActor* createCPlatform() { return new (__FILE__, __LINE__) CPlatform(); }

CPlatform::CPlatform()
    : state(PLATFORM_AT_START), groundType(0), param(0.0f), goalParam(0.0f),
      currentMovementRate(0.0f), travelTimeToEnd(DEFAULT_TRAVEL_TIME),
      travelTimeToStart(DEFAULT_TRAVEL_TIME), courseFilename{}, startPos(position()),
      endPos(position()), origOrient(quatOf(orient)), endOrient(quatOf(orient)), toStartEvent{},
      toEndEvent{}, stopEvent{}, startSound{}, stopSound{}, activeSound{}, activeSoundHandle(0),
      oneShot(0), blockVirtualDirectorFlag(0),
      renderInBackgroundWhenNotMovingFlag(0), cameraWhileMoving{}, plotAsBoxInShadow(0),
      pushFlag(0), recomputeFog(0), plotInShadowFlag(1), attachedActors{}, editorSlewMode(0),
      bakedIntoBackground(0) {
    model.setModelName(DEFAULT_MODEL);
    processPriority = 50;
}

// This runs also when no course was loaded or dropCourse has already freed it, so freeMemory has
// to cope with an empty course.
CPlatform::~CPlatform() { course.freeMemory(); }

// Gives the change of param per second: 2 seconds give 0.5. Zero, negative and NaN times all fail
// the comparison and use 0.001 seconds, a rate of about 1000, which avoids a division by zero and
// keeps the rate positive.
float CPlatform::travelRate(float seconds) {
    return 1.0f / (seconds > PLATFORM_SHORTEST_TRAVEL ? seconds : PLATFORM_SHORTEST_TRAVEL);
}

void CPlatform::setup() {
    CMorvexActor::setup();
    if (courseFilename[0]) {
        course.load(courseFilename);
        course.loop = 0;
    }
    // The pose needs the course's frame count, so the course is loaded first. The attachments
    // below are measured against the platform's position, so the pose has to be settled before
    // them.
    updatePose();
    model.preCache();
    for (SPlatformAttachment& slot : attachedActors) {
        CMorvexActor* actor = slot.actor;
        if (!actor) continue;
        // The slot is emptied first because attachActor ignores an actor it finds in a slot. The
        // actor then lands in the first empty slot, which may be an earlier one, so gaps close up
        // and an actor held twice ends in one slot. Only the actor pointers are archived, so this
        // is where the relative transforms come back after loading.
        slot.actor = nullptr;
        attachActor(actor);
    }
}

// The rate is a positive amount of param per second; the direction comes from the state set here.
// Nothing moves until the next process step. The start sound plays even when the goal equals param
// and the state stays as it was.
void CPlatform::setParam(float goal, float rate) {
    goalParam = goal < 0.0f ? 0.0f : goal > 1.0f ? 1.0f : goal;
    currentMovementRate = rate;
    if (goal > param)
        state = PLATFORM_RISING;
    else if (goal < param)
        state = PLATFORM_FALLING;
    if (startSound[0]) playSoundTracked(startSound);
}

void CPlatform::attachActor(CMorvexActor* actor) {
    if (!actor) return;
    for (const SPlatformAttachment& slot : attachedActors)
        if (slot.actor == actor) return;
    for (SPlatformAttachment& slot : attachedActors) {
        if (slot.actor) continue;
        CXform actorXform, inverse;
        actorXform.set(actor->position(), actor->orient);
        // setView gives the inverse of the platform's pose, so the product is the actor's pose in
        // platform space. With an unturned platform at x = 10 and an actor at x = 13 the offset is
        // 3, and moveAttachedActors puts the actor at 23 once the platform is at 20.
        inverse.setView(position(), orient);
        slot.actor = actor;
        slot.relative = CXform::multiply(actorXform, inverse);
        return;
    }
    GTFO("CPlatform::attachActor - too many!");
}

void CPlatform::detachActor(CMorvexActor* actor) {
    for (SPlatformAttachment& slot : attachedActors)
        if (slot.actor == actor) slot.actor = nullptr;
}

int32_t CPlatform::attachedCount() const {
    int32_t count = 0;
    for (const SPlatformAttachment& slot : attachedActors)
        if (slot.actor) ++count;
    return count;
}

void CPlatform::updatePose() {
    // Written as a negated test so that a NaN param also becomes 0; param < 0 would let it
    // through.
    if (!(param >= 0.0f)) param = 0.0f;
    if (param > 1.0f) param = 1.0f;
    CVector at, angles;
    // A course name without loaded frames falls back to the manual poses. Course time is counted
    // in frames, so param 0.25 of a 120 frame course samples frame 30.
    if (courseFilename[0] && course.numFrames > 0) {
        course.getPosition(float(course.numFrames) * param, at, angles);
    } else {
        // Positions are blended linearly: from y = 0 to y = 40, param 0.25 gives 10. The turn uses
        // slerp, so it follows an arc between the two orientations and not a blend of separate
        // angles.
        at = CVector(startPos.x * (1.0f - param) + endPos.x * param,
                     startPos.y * (1.0f - param) + endPos.y * param,
                     startPos.z * (1.0f - param) + endPos.z * param);
        angles = anglesOf(CQuat::slerp(origOrient, endOrient, param));
    }
    location.x = at.x;
    location.y = at.y;
    location.z = at.z;
    orient = angles;
    updateOrientation();
}

// Has to run after updatePose, since it reads the platform's current pose. The stored relative
// transform is never changed here, so rounding does not build up over a trip, and any movement the
// actor made by itself in between is overwritten.
void CPlatform::moveAttachedActors() {
    CXform now;
    now.set(position(), orient);
    for (SPlatformAttachment& slot : attachedActors) {
        if (!slot.actor) continue;
        CHECK_ACTOR(slot.actor);
        const CXform world = CXform::multiply(slot.relative, now);
        CVector angles;
        world.getAngles(angles);
        slot.actor->setPosition(world.getTranslation(), angles);
    }
}

bool CPlatform::crushesCharacter(CCharacter* character) {
    if (!character) return false;
    SCollisionInfo shape;
    if (character->getCollisionType(shape) != COLLISION_CYLINDER) return false;
    // The tests below treat the character's cylinder as upright in platform space, which holds
    // only while the platform has no pitch or roll. Turning about y is allowed. wrapAngle makes an
    // angle close to a full turn count as level.
    if (std::fabs(wrapAngle(orient.x)) > LEVEL_LIMIT ||
        std::fabs(wrapAngle(orient.z)) > LEVEL_LIMIT)
        return false;
    CVector local;
    worldToLocal(local, character->position());
    CBoundingBox3D box;
    getBoundingBox(box);
    // The footprint is tested as a square of half width r against the box. With a box reaching x =
    // 50 and a radius of 12, a character at local x 61 overlaps (61 - 12 = 49) and one at 63 does
    // not (51).
    const float r = shape.cylinderRadius;
    if (local.x + r < box.minimum.x || local.x - r > box.maximum.x) return false;
    if (local.z + r < box.minimum.z || local.z - r > box.maximum.z) return false;
    if (local.y + shape.cylinderTop < box.minimum.y) return false;
    if (local.y + shape.cylinderBottom > box.maximum.y) return false;
    // Without collision triangles there is nothing finer to test, so the box overlap alone
    // decides.
    if (!model.model || !model.model->collisionTriangles) return true;
    // The segment covers the top unit of the cylinder on its axis: with local.y 0 and cylinderTop
    // 72 it runs from 71 to 72. A hit counts only when t lies within the segment, from 0 to 1.
    const CVector start(local.x, local.y + shape.cylinderTop - 1.0f, local.z);
    const CVector end(start.x, start.y + 1.0f, start.z);
    const float t = model.model->intersectSegment(0, start, end, nullptr);
    return t >= 0.0f && t <= 1.0f;
}

// cameraWhileMoving may hold several camera names separated by semicolons. They are tried in
// order, and the first that exists and is not already current is held; for "a;b" with a current, b
// is held. Empty entries are skipped, and if no name fits the view stays as it is.
void CPlatform::forceCamera() {
    char names[PLATFORM_CAMERA_SIZE];
    // The loop writes zeros over the semicolons, so it works on a copy and leaves the stored
    // property whole.
    copyString(names, sizeof names, cameraWhileMoving);
    char* cursor = names;
    while (cursor) {
        char* next = std::strchr(cursor, ';');
        if (next) *next++ = 0;
        const int32_t camera = gSet.findCamera(cursor);
        if (cursor[0] && camera >= 0 && camera != gSet.currentCamera) {
            gSet.holdCamera(camera, CAMERA_HOLD_SECONDS);
            // With the flag cleared, render draws the platform live again, even at rest, until
            // renderBackground bakes it at a later rebuild.
            bakedIntoBackground = 0;
            return;
        }
        cursor = next;
    }
}

// Called after updatePose, so the characters are tested against the new pose. oldHeight is the
// height before the move: crushing needs a platform that has gone down in this step, while pushing
// works for movement in any direction.
void CPlatform::crushOrPush(float oldHeight) {
    CBoundingBox3D box;
    getBoundingBox(box);
    for (int32_t i = 0; i < gSet.characters.count; ++i) {
        auto* character = static_cast<CCharacter*>(gSet.characters.actors[i]);
        if (character->getDeathState() >= 1 || character->isUntargetable()) continue;
        if (!pushFlag) {
            if (location.y < oldHeight && crushesCharacter(character))
                character->kill(DEATH_CRUSHED, nullptr, -1.0f);
            continue;
        }
        CVector local, nearest;
        worldToLocal(local, character->position());
        // Characters whose origin is above the box top, such as those standing on the platform,
        // are left to moveRiders.
        if (local.y > box.maximum.y || local.y < box.minimum.y - PUSH_BELOW) continue;
        box.closestPoint(local, nearest);
        if (std::fabs(nearest.x - local.x) > PUSH_ASIDE ||
            std::fabs(nearest.z - local.z) > PUSH_ASIDE)
            continue;
        SCollisionInfo shape;
        if (character->getCollisionType(shape) != COLLISION_CYLINDER) continue;
        if (local.y + shape.cylinderTop < box.minimum.y ||
            local.y + shape.cylinderBottom > box.maximum.y)
            continue;
        const float dx = local.x - nearest.x, dz = local.z - nearest.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        const float r = shape.cylinderRadius;
        // d is the horizontal distance from the box to the cylinder's axis. Beyond r there is no
        // contact. At 0 the axis is within the box's outline, so there is no direction to push in
        // and the division below would fail.
        if (d > r || d == 0.0f) continue;
        // Stretches the offset from the nearest box point to r plus the clearance. With the
        // nearest point at x = 50, the character at 56 and r = 12, scale is 12.05 / 6 and the new
        // local x is 62.05.
        const float scale = (r + PUSH_CLEARANCE) / d;
        CVector world;
        localToWorld(world, CVector(nearest.x + dx * scale, nearest.y, nearest.z + dz * scale));
        // nearest.y is a point on the box and not the character's foot height, so the old world
        // height is put back and the push stays horizontal.
        world.y = character->location.y;
        character->setPosition(world, character->orient);
    }
}

// Takes each rider's pose into the old platform space and out through the new one, so a rider on a
// turning platform swings around with it. The result is stored as a pending move and turn; the
// rider's position is not changed here.
void CPlatform::moveRiders(const CXform& oldInverse, const CXform& now) {
    for (int32_t i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* rider = gSet.actors.actors[i];
        if (!rider || rider->floorActor != this) continue;
        CXform riderXform;
        riderXform.set(rider->position(), rider->orient);
        const CXform moved = CXform::multiply(CXform::multiply(riderXform, oldInverse), now);
        const CVector at = moved.getTranslation();
        CVector angles;
        moved.getAngles(angles);
        rider->pendingMove =
            CVector(at.x - rider->location.x, at.y - rider->location.y, at.z - rider->location.z);
        // Only the turn about y is passed on, so riders stay upright on a tilting platform.
        // wrapAngle keeps the turn short across the half turn: from 3.1 to -3.1 it gives about
        // 0.08 and not -6.2.
        rider->pendingTurn = CVector(0.0f, wrapAngle(angles.y - rider->orient.y), 0.0f);
    }
}

void CPlatform::process() {
    CHECK_ACTOR(this);
    // 1. - 2.
    if (oneShot >= 2) return;
    const float dt = gFrameSeconds;
    const float previous = param;
    bool started = false, arrived = false, moving = false;

    // 3. Events and the move.
    switch (state) {
    case PLATFORM_AT_START:
        if (gEventList.testCondition(toEndEvent)) {
            setParam(1.0f, travelRate(travelTimeToEnd));
            started = true;
        }
        // Pinned even when the event has just started a move, so the first motion comes in the
        // next step, through the rising state. It also undoes a param changed in the editor while
        // the state says "at start".
        param = 0.0f;
        break;
    case PLATFORM_AT_END:
        if (gEventList.testCondition(toStartEvent)) {
            setParam(0.0f, travelRate(travelTimeToStart));
            started = true;
        }
        param = 1.0f;
        break;
    // The move resumes from the current param at the full path's rate: from 0.5 with a travel time
    // of 2 seconds the end is reached in about 1 second. The end event wins when both hold, and
    // started stays false, so no camera is forced.
    case PLATFORM_STOPPED:
        if (gEventList.testCondition(toEndEvent))
            setParam(1.0f, travelRate(travelTimeToEnd));
        else if (gEventList.testCondition(toStartEvent))
            setParam(0.0f, travelRate(travelTimeToStart));
        break;
    case PLATFORM_RISING:
    case PLATFORM_FALLING: {
        // While moving, only the stop event is tested; an event for the other direction has no
        // effect until the platform has stopped or arrived.
        if (gEventList.testCondition(stopEvent)) {
            state = PLATFORM_STOPPED;
            if (stopSound[0]) playSound(stopSound);
            break;
        }
        const bool rising = state == PLATFORM_RISING;
        param += rising ? dt * currentMovementRate : -dt * currentMovementRate;
        // A step landing exactly on the goal still counts as moving. A step past it is cut back to
        // the goal below, so param never overshoots.
        if (rising ? param <= goalParam : param >= goalParam) {
            moving = true;
            break;
        }
        param = goalParam;
        // Only the true ends count as arrivals. A goal in between, such as setParam(0.4, rate),
        // ends in the stopped state, without using up the one shot or releasing the camera.
        if ((rising && param >= 1.0f) || (!rising && param <= 0.0f)) {
            state = rising ? PLATFORM_AT_END : PLATFORM_AT_START;
            if (oneShot) oneShot = 2;
            arrived = true;
        } else {
            state = PLATFORM_STOPPED;
        }
        break;
    }
    default:
        break;
    }

    // 4. Cameras.
    if (renderInBackgroundWhenNotMovingFlag) {
        if (started) forceCamera();
        if (arrived) gSet.releaseHeldCamera();
    }

    // 5.
    if (param == previous) return;

    // 6. The active sound repeats while the platform moves.
    if (!moving || activeSound[0] == 0) {
        gSound.kill(activeSoundHandle);
    } else if (!gSound.isPlaying(activeSoundHandle)) {
        activeSoundHandle = uint32_t(playSoundTracked(activeSound));
    }

    // 7. The new pose.
    const float oldHeight = location.y;
    CXform oldInverse, now;
    // The old pose has to be captured before updatePose overwrites it; moveRiders needs both the
    // old and the new one.
    oldInverse.setView(position(), orient);
    updatePose();
    now.set(position(), orient);

    // 8. - 10.
    crushOrPush(oldHeight);
    moveRiders(oldInverse, now);
    moveAttachedActors();
}

int CPlatform::render() {
    CHECK_ACTOR(this);
    const bool shadow = gRenderer->getShadowMode() != 0;
    if (shadow && !plotInShadowFlag) return 0;
    if (!shadow) {
        // 2 means finished but still drawn here; renderBackground raises it to 3 once the platform
        // is in the background, and from then on it is drawn live only into shadows.
        if (oneShot > 2) return 0;
        if (renderInBackgroundWhenNotMovingFlag && !gSit->editing && state != PLATFORM_RISING &&
            state != PLATFORM_FALLING && bakedIntoBackground)
            return 0;
    }
    CBoundingBox3D box;
    getBoundingBox(box);
    // The box is in the model's own space, so the transform has to be set before the visibility
    // test as well as the drawing, and restored on both outcomes.
    setRenderTransform();
    const int visible = box.isVisible() ? 1 : 0;
    if (visible) {
        if (shadow && plotAsBoxInShadow)
            box.draw();
        else if (model.model)
            model.draw(0.0f, -1);
    }
    restoreRenderTransform();

    if (!shadow && gSit->editing && gSit->selectedActor == this && !courseFilename[0]) {
        // The platform is moved to each end just to draw the two boxes. The last updatePose puts
        // the real pose back; without it the selected platform would stay at its end pose.
        const float kept = param;
        param = 0.0f;
        updatePose();
        drawBoundingBox(EDITOR_START_COLOUR);
        param = 1.0f;
        updatePose();
        drawBoundingBox(EDITOR_END_COLOUR);
        param = kept;
        updatePose();
    }
    return visible;
}

void CPlatform::renderBackground(int rebuilding) {
    CHECK_ACTOR(this);
    if (gRenderer->getShadowMode() != 0 || !rebuilding) return;
    if (oneShot < 2 && !renderInBackgroundWhenNotMovingFlag) return;
    // A platform that moves, or whose event already holds and will start it, is not baked, since
    // its image would stay in the background after it had left.
    if (renderInBackgroundWhenNotMovingFlag &&
        (state == PLATFORM_RISING || state == PLATFORM_FALLING ||
         gEventList.testCondition(toEndEvent) || gEventList.testCondition(toStartEvent)))
        return;
    // The flag marks a bake that can be undone when the platform moves again. The value 3 is
    // final: process no longer moves the platform and render skips it outside shadow passes.
    if (renderInBackgroundWhenNotMovingFlag)
        bakedIntoBackground = 1;
    else
        oneShot = 3;
    CBoundingBox3D box;
    getBoundingBox(box);
    setRenderTransform();
    // STAND-IN: the set's per-object fog flag, raised around this draw with the fog value the
    // view being rendered gives at the platform's position (recomputeFog), replaces the
    // background pass's own fog here.
    if (box.isVisible() && model.model) model.draw(0.0f, -1);
    restoreRenderTransform();
}

CBoundingBox3D& CPlatform::getBoundingBox(CBoundingBox3D& box) {
    const CKeyFramedModel* bound = model.model;
    if (!bound || bound->frameCount <= 0 || !bound->frameBounds) {
        box.minimum = CVector(0.0f, 0.0f, 0.0f);
        box.maximum = CVector(0.0f, 0.0f, 0.0f);
        return box;
    }
    box = bound->frameBounds[0];
    return box;
}

int CPlatform::getCollisionType(SCollisionInfo& shape) {
    if (model.model && model.model->collisionTriangles) shape.keyFramedModelInstancePtr = &model;
    return 1;
}

int CPlatform::getGroundType() { return groundType; }

int CPlatform::blocksCameraView() { return blockVirtualDirectorFlag; }

int CPlatform::isMover() { return 1; }

SActorType* CPlatform::getActorType() { return &gTypeCPlatform; }

void CPlatform::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    // Clearing the slot keeps moveAttachedActors from using the pointer after the actor is gone.
    if (actor) detachActor(actor);
}

void CPlatform::slewPose(CVector& at, CQuat& turn) {
    CFreeViewer viewer;
    viewer.x = at.x;
    viewer.y = at.y;
    viewer.z = at.z;
    const CVector angles = anglesOf(turn);
    viewer.pitch = angles.x;
    viewer.heading = angles.y;
    viewer.roll = angles.z;
    viewer.update();
    at = CVector(viewer.x, viewer.y, viewer.z);
    turn = quatOf(CVector(viewer.pitch, viewer.heading, viewer.roll));
}

void CPlatform::slew() {
    // 1.
    if (editorSlewMode == PLATFORM_SLEW_ACTOR) {
        CMorvexActor::slew();
        return;
    }
    // 2. The step of the period and comma keys.
    float step = 1.0f;
    // One key press is one course frame or one unit of path: 200 frames give 0.005, and a manual
    // path of 250 units gives 0.004. An empty course or a path of at most one unit keeps the step
    // at 1, a jump from end to end.
    if (courseFilename[0]) {
        if (course.numFrames > 0) step = 1.0f / float(course.numFrames);
    } else {
        const float dx = endPos.x - startPos.x, dy = endPos.y - startPos.y,
                    dz = endPos.z - startPos.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance > 1.0f) step = 1.0f / distance;
    }
    // 3. The manual poses.
    if (!courseFilename[0]) {
        if (gKeyboard->isDown(KEY_CTRL) && gKeyboard->wasPressed(KEY_HOME)) {
            startPos = endPos = position();
            origOrient = endOrient = quatOf(orient);
        }
        if (gKeyboard->wasPressed(KEY_Y)) editorSlewMode = (editorSlewMode + 1) % SLEW_MODES;
        if (editorSlewMode == PLATFORM_SLEW_START) slewPose(startPos, origOrient);
        if (editorSlewMode == PLATFORM_SLEW_END) slewPose(endPos, endOrient);
        if (editorSlewMode == PLATFORM_SLEW_BOTH) {
            // Both poses are stored relative to the platform before the base slew moves it, then
            // rebuilt from its new pose, so all three move as one rigid piece. The poses have to
            // follow, because updatePose at the end computes the platform's position from them and
            // would undo the slew.
            CXform inverse, start, end, now;
            inverse.setView(position(), orient);
            start.set(startPos, anglesOf(origOrient));
            end.set(endPos, anglesOf(endOrient));
            const CXform startRelative = CXform::multiply(start, inverse);
            const CXform endRelative = CXform::multiply(end, inverse);
            CMorvexActor::slew();
            now.set(position(), orient);
            const CXform newStart = CXform::multiply(startRelative, now);
            const CXform newEnd = CXform::multiply(endRelative, now);
            CVector angles;
            startPos = newStart.getTranslation();
            newStart.getAngles(angles);
            origOrient = quatOf(angles);
            endPos = newEnd.getTranslation();
            newEnd.getAngles(angles);
            endOrient = quatOf(angles);
        }
    }
    // 4.
    if (gKeyboard->isDown(KEY_SHIFT)) step *= 4.0f;
    if (gKeyboard->isDown(KEY_ALT)) step *= 0.25f;
    // param may leave 0..1 here; updatePose clamps it. Shift and Alt together cancel out, as 4 x
    // 0.25 is 1.
    if (gKeyboard->wasPressed(KEY_PERIOD)) param += step;
    if (gKeyboard->wasPressed(KEY_COMMA)) param -= step;
    updatePose();
}

void CPlatform::dropCourse() {
    // The end poses are sampled before the course is freed. With 200 frames the end is taken at
    // 199.98. A course without frames leaves the manual poses as they were.
    if (course.numFrames > 0) {
        CVector angles;
        course.getPosition(0.0f, startPos, angles);
        origOrient = quatOf(angles);
        course.getPosition(float(course.numFrames) * COURSE_END_FRACTION, endPos, angles);
        endOrient = quatOf(angles);
    }
    course.freeMemory();
    courseFilename[0] = 0;
}

int CPlatform::pickCourseFile(const char* title) {
    char path[MAX_PATH_SIZE];
    copyString(path, sizeof path, courseFilename);
    for (;;) {
        if (!gEdTools->chooseFile(title, "data", "*.pth", path, 1)) return 0;
        // The name needs room for its terminating zero, so 31 characters is the longest accepted.
        // A longer one stays in path, and the chooser opens again with it. Cancelling leaves
        // courseFilename unchanged.
        if (std::strlen(path) < sizeof courseFilename) break;
        gEdTools->error("The course file name %s is too long: a platform keeps at most %d "
                        "characters.",
                        path, int(sizeof courseFilename) - 1);
    }
    // Only the name is stored here; setup loads the course itself.
    copyString(courseFilename, sizeof courseFilename, path);
    return 1;
}

int CPlatform::chooseCourse() {
    char title[PROPERTY_NAME_SIZE + ACTOR_NAME_SIZE + 64];
    if (!courseFilename[0]) {
        std::snprintf(title, sizeof title, "Select a course for platform %s", name);
        return pickCourseFile(title);
    }
    CPickList choices;
    choices.add("Choose a different course file");
    choices.add("Don't use a course file");
    choices.add("Oops.  Forget I ever clicked there...");
    std::snprintf(title, sizeof title, "Change course setting for platform %s", name);
    // The case numbers follow the order of the add calls above, so a new choice has to keep the
    // two in step. Any other result, the third entry included, changes nothing.
    switch (choices.run(title, 0, 0)) {
    case 0:
        return pickCourseFile("Choose a different course file");
    case 1:
        dropCourse();
        return 1;
    default:
        return 0;
    }
}

void CPlatform::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addCondition("Move to end event", toEndEvent);
    list->addCondition("Move to start event", toStartEvent);
    list->addCondition("Stop event", stopEvent);
    list->addSound("Start sound", startSound);
    list->addSound("Stop sound", stopSound);
    list->addSound("Active sound", activeSound);
    list->addFloat("Travel time start->end (sec)", &travelTimeToEnd, nullptr);
    list->addFloat("Travel time end->start (sec)", &travelTimeToStart, nullptr);
    list->addGroundType("groundType", &groundType);
    list->addCustom("course", showCourse, editCourse)->resetOwner = 1;
    // The rows depend on the current settings: slew modes apply only to a manual course, and the
    // camera and fog rows below only to a platform drawn into the background.
    if (!courseFilename[0]) list->addCustom("Editor slew mode", showSlewMode, editSlewMode);
    list->addCustom("state", showState, editState);
    list->addFloatRange("Paramater (0..1)", &param, 0.0f, 1.0f, nullptr);
    list->addInt("One shot (0=no,1=yes,2=done)", &oneShot, nullptr);
    list->addBool("Block virtual director", &blockVirtualDirectorFlag);
    list->addBool("Render backgnd when not moving", &renderInBackgroundWhenNotMovingFlag);
    if (renderInBackgroundWhenNotMovingFlag) {
        list->addString("Camera while moving : ", cameraWhileMoving, PLATFORM_CAMERA_SIZE - 1,
                        nullptr);
        list->addBool("Recompute fog in background : ", &recomputeFog);
    }
    list->addBool("Plot as a box in shadow", &plotAsBoxInShadow);
    list->addBool("Push actor instead of killing him", &pushFlag);
    list->addBool("Plot in shadow flag", &plotInShadowFlag);
}

int CPlatform::showEditorHelp(int row) {
    row = drawHelpLine(row, "</>", "Move platform forward/back on course.");
    if (courseFilename[0]) {
        row = drawHelpText(row, "You are using an explicit .PTH course file for this platform.");
        row = drawHelpText(row, "");
        row = drawHelpText(
            row, "Since you are using a .PTH file, you cannot slew the platform.  The position");
        return drawHelpText(row, "is hardwired into the course.");
    }
    static const char* const MANUAL[] = {
        "You are using a manual course for this platform.",
        "",
        "For a manual course, you specify the start and end position,",
        "and the game will do its best to interpolate smoothly between the two.",
        "Manual courses can only be used in very simple situations, like simple",
        "translation or rotation.  For finer control of the course, a .PTH file must be used.",
        "",
        "In the editor, a green box graphically depicts the start position, and a red box shows",
        "the ending position.",
        "",
        "To move the start or end positions, you must first select what you want",
        "to slew, either by pressing Y, or clicking on the \"Editor slew mode\" property.",
        "",
    };
    for (const char* line : MANUAL) row = drawHelpText(row, line);
    row = drawHelpLine(row, "CTRL+HOME",
                       "Slam the start and end position to the current location of the platform");
    static const char* const AFTER[] = {
        "After creating a platform, the easiest way to get it into place",
        "is to switch the slew mode to \"Start\", slew the platform where you want",
        "it to start out (not worrying about the end position for now).  Then,",
        "press CTRL+HOME to snap the end position to the current location.",
        "Finally, switch the slew mode to \"End\", and slew the end position into place.",
    };
    for (const char* line : AFTER) row = drawHelpText(row, line);
    return row;
}

void CPlatform::addFilesToExtractList(std::FILE* list) {
    CMorvexActor::addFilesToExtractList(list);
    model.writeRefs(list);
    if (courseFilename[0]) std::fprintf(list, "data\\%s\n", courseFilename);
}

// The same calls read and write, so one sequence serves both directions. Fields added in later
// versions are guarded by the version; when older data is read they keep the value they already
// had.
void CPlatform::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCPlatform;
    ioModelInstanceName(&model, "modelName");
    ioString(toStartEvent, "toStartEvent");
    ioString(toEndEvent, "toEndEvent");
    ioString(stopEvent, "stopEvent");
    ioString(startSound, "startSound");
    ioString(stopSound, "stopSound");
    ioString(activeSound, "activeSound");
    ioString(courseFilename, "courseFilename");
    // courseFilename has to be handled before this test, since it decides whether the manual poses
    // are part of the data.
    if (!courseFilename[0]) {
        ioVector(&startPos, "startPos");
        ioQuaternion(&origOrient, "origOrient");
        ioVector(&endPos, "endPos");
        ioQuaternion(&endOrient, "endOrient");
    }
    ioInt(&state, "state");
    ioFloat(&param, "param");
    ioFloat(&travelTimeToStart, "travelTimeToStart");
    if (version >= 7)
        ioFloat(&travelTimeToEnd, "travelTimeToEnd");
    else
        travelTimeToEnd = travelTimeToStart;
    // Data before version 7 holds a single travel time, which is used for both directions.
    ioInt(&groundType, "groundType");
    if (version >= 2) ioInt(&oneShot, "oneShot");
    if (version >= 3) ioInt(&blockVirtualDirectorFlag, "blockVirtualDirectorFlag");
    if (version >= 4)
        ioInt(&renderInBackgroundWhenNotMovingFlag, "renderInBackgroundWhenNotMovingFlag");
    if (version >= 5) ioString(cameraWhileMoving, "cameraWhileMoving");
    if (version >= 6) ioInt(&plotAsBoxInShadow, "plotAsBoxInShadow");
    if (version >= 8) {
        ioFloat(&goalParam, "goalParam");
        ioFloat(&currentMovementRate, "currentMovementRate");
        int32_t count = attachedCount();
        ioInt(&count, "attachCount");
        if (gActorIo.mode == ACTOR_IO_READ) {
            // The count comes from the data, so it is checked before it is used to index the ten
            // slots.
            if (count > PLATFORM_MAX_ATTACHED)
                GTFO("CPlatform::archive - too many attached actors.");
            for (SPlatformAttachment& slot : attachedActors) slot.actor = nullptr;
            for (int32_t i = 0; i < count; ++i)
                ioActorPointer(&attachedActors[i].actor, "attach actor");
        } else {
            // Only filled slots are written, matching the count above. Actors in slots 0 and 3 are
            // therefore read back into slots 0 and 1, and setup then rebuilds their relative
            // transforms.
            for (SPlatformAttachment& slot : attachedActors)
                if (slot.actor) ioActorPointer(&slot.actor, "attach actor");
        }
    }
    if (version >= 9) ioInt(&pushFlag, "pushFlag");
    if (version >= 10) ioInt(&recomputeFog, "recomputeFog");
    if (version >= 11) ioInt(&plotInShadowFlag, "plotInShadowFlag");
}
