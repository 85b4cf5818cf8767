// door.cpp - the door: its states and motion, the blocking test against characters, its poses by
// type, stand points, move types, locked sound, drawing, sheet and stored properties.
#include "props/door.h"

#include <cmath>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/msgtable.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "sound/sound.h"
#include "ui/edtools.h"

namespace {

// Reduces every door to one number, param, which process moves between 0 and maxParam through four
// states and reposition turns into a place, angles and a stand point. In each frame process tests
// the open or close condition, steps param, poses the door and takes the step back if a character
// is in the way. Opening from outside is indirect: raiseOpenEvent raises the same text that
// process tests as the open condition. State, param and the set's obstacle list have to agree, so
// whatever changes doorState also sets param. The closed pose, origPos and origOrient, is the base
// most poses are computed from.
constexpr char DEFAULT_MODEL[] = "churchd01.kfm";
constexpr char DEFAULT_OPEN_EVENT[] = "defaultDoorOpen";
constexpr char DEFAULT_CLOSE_EVENT[] = "defaultDoorClose";
constexpr char LOCKED_MESSAGE[] = "The door is locked from the other side.";
constexpr float LOCKED_MESSAGE_SECONDS = 5.0f;
constexpr float QUARTER_TURN = 1.5707964f; // param 1.0 of a leaf or a lid
constexpr float STAND_HEIGHT = 3.5f;       // local height of the stand point
constexpr float STAND_INSET = 0.3f;        // a leaf's stand point lies this far inside its edge
constexpr int32_t COLLISION_CYLINDER = 2;
constexpr int32_t CLOSED_COLOUR = 2;
constexpr int32_t OPEN_COLOUR = 1;
constexpr int DIAMOND_SIZE = 2;

// The locked sound last started by any door.
uint32_t sLockedSoundHandle = 0;

const SPropertyChoice TYPE_CHOICES[] = {
    {"Normal", DOOR_NORMAL},
    {"Gate", DOOR_GATE},
    {"Elevator", DOOR_ELEVATOR},
    {"Coffin Lid (vertical)", DOOR_COFFIN},
};
const SPropertyChoice SIDE_CHOICES[] = {{"Left", 0}, {"Right", 1}};
const SPropertyChoice SWING_CHOICES[] = {{"Clockwise", 0}, {"Counter Clockwise", 1}};
const SPropertyChoice ONE_SHOT_CHOICES[] = {{"No", 0}, {"Yes", 1}, {"Done", 2}};
// The values are masks tested bit by bit in getMoveType: 1 allows local z above 0, 2 allows local
// z of 0 or below, and 3 is both.
const SPropertyChoice OPEN_SIDE_CHOICES[] = {
    {"Both", 3},
    {"Pos Z only", 1},
    {"Neg Z only", 2},
    {"Neither (cannot manual open)", 0},
};

// process divides by this result, so the floor keeps a time of 0 or less from dividing by zero or
// running backwards. With openSpeed 0 and a frame of 0.05 s the step is 0.05 / 0.001 = 50 times
// maxParam, which is then cut to maxParam, so the door opens in one frame.
float moveSeconds(float seconds) {
    return seconds > DOOR_SHORTEST_MOVE ? seconds : DOOR_SHORTEST_MOVE;
}

// A door caught opening or closing shows as "Unknown".
void showDoorState(CMorvexActor* owner, CActorProperty*, char* buffer) {
    const int32_t state = static_cast<CDoor*>(owner)->doorState;
    copyString(buffer, PROPERTY_VALUE_SIZE,
               state == DOOR_CLOSED ? "Closed"
               : state == DOOR_OPEN ? "Open"
                                    : "Unknown");
}
// A toggle between the two resting states: a door that is not fully open, even one in motion,
// becomes open. param jumps to the matching end at once, since reposition reads param and not
// doorState.
int editDoorState(CMorvexActor* owner, CActorProperty*) {
    auto* door = static_cast<CDoor*>(owner);
    if (door->doorState == DOOR_OPEN) {
        door->doorState = DOOR_CLOSED;
        door->param = 0.0f;
    } else {
        door->doorState = DOOR_OPEN;
        door->param = door->maxParam;
    }
    door->reposition();
    return 1;
}

// Whether the circle (x, z, r) crosses the edge line u = edge (u the circle's coordinate
// across it, v along it) within lo..hi.
bool crossesEdge(float u, float v, float r, float edge, float lo, float hi) {
    const float across = edge - u;
    const float squared = r * r - across * across;
    if (squared < 0.0f) return false;
    const float half = std::sqrt(squared);
    const float a = v - half, b = v + half;
    return (a >= lo && a <= hi) || (b >= lo && b <= hi);
}

} // namespace

CMorvexActor* createCDoor() { return new (__FILE__, __LINE__) CDoor(); }

// These values also serve doors read from older files: archive skips the fields their version
// lacks, and what is set here stays. Zeroed text fields mean no sound and no event to raise.
CDoor::CDoor()
    : groundType(0), doorType(DOOR_NORMAL), doorSide(1), doorState(DOOR_CLOSED),
      doorSwing(0), openEvent{}, closeEvent{}, eventToTriggerWhenOpen{},
      eventToTriggerWhenClosed{}, openSound{}, closeSound{}, lockedSound{}, keyMask(0),
      origPos(position()), origOrient(orient), param(0.0f), maxParam(1.0f), openSpeed(1.0f),
      closeSpeed(1.0f), standPoint(position()), oneShot(0), rattleAmount(0.0f),
      blockVirtualDirectorFlag(1), plotAsBoxInShadow(0), allowedSides(3), allowBulletHoles(1) {
    model.setModelName(DEFAULT_MODEL);
    copyString(openEvent, sizeof openEvent, DEFAULT_OPEN_EVENT);
    copyString(closeEvent, sizeof closeEvent, DEFAULT_CLOSE_EVENT);
    copyString(lockedSound, sizeof lockedSound, "door-locked.wav");
}

CDoor::~CDoor() = default;

void CDoor::setup() {
    model.preCache();
    CMorvexActor::setup();
    // All doors start with the same default texts, so without this step one raised event would
    // open each door still using them. A door named "crypt" gets "cryptOpen" and "cryptClose"; a
    // text that differs from the default is kept. snprintf cuts a long name to the field's size.
    if (std::strcmp(openEvent, DEFAULT_OPEN_EVENT) == 0)
        std::snprintf(openEvent, sizeof openEvent, "%sOpen", name);
    if (std::strcmp(closeEvent, DEFAULT_CLOSE_EVENT) == 0)
        std::snprintf(closeEvent, sizeof closeEvent, "%sClose", name);
}

// Computes the pose afresh from param and the stored closed pose, so repeated calls with the same
// param do not add up for leaves and elevator doors. The box is the model's local one and does not
// change with param. Call it after each change of param, doorType or the closed pose, or
// standPoint and the drawn place go stale.
void CDoor::reposition() {
    CBoundingBox3D box;
    getBoundingBox(box);
    CVector stand(0.0f, STAND_HEIGHT, 0.0f);
    switch (doorType) {
    case DOOR_NORMAL: {
        location.x = origPos.x;
        location.y = origPos.y;
        location.z = origPos.z;
        // param 0.5 turns the leaf by 0.785 radians, or 45 degrees, from its closed heading;
        // doorSwing picks the direction. Pitch and bank are set to 0, so a leaf stands upright
        // whatever origOrient holds.
        const float turn = param * QUARTER_TURN;
        orient = CVector(0.0f, origOrient.y + (doorSwing == 0 ? turn : -turn), 0.0f);
        updateOrientation();
        // Picks the vertical edge farther from the model's origin, the axis the leaf turns about.
        // A box from x = 0 to 3 gives 2.7 and one from -3 to 0 gives -2.7.
        stand.x = std::fabs(box.minimum.x) <= std::fabs(box.maximum.x)
                      ? box.maximum.x - STAND_INSET
                      : box.minimum.x + STAND_INSET;
        break;
    }
    case DOOR_GATE:
        location.y = origPos.y + param;
        break;
    case DOOR_ELEVATOR: {
        CVector slide;
        // The slide is along the door's own x axis, turned to world axes, so it works at any
        // heading. With param 2 the "Left" door moves 2 units toward local -x.
        rotateToWorld(slide, CVector(doorSide == 0 ? -param : param, 0.0f, 0.0f));
        location.x = origPos.x + slide.x;
        location.y = origPos.y + slide.y;
        location.z = origPos.z + slide.z;
        break;
    }
    case DOOR_COFFIN:
        // Just the pitch changes here; heading, bank and location keep what they have, and the
        // stand point becomes the middle of the box.
        orient.x = param * QUARTER_TURN;
        updateOrientation();
        stand = box.centre();
        break;
    default:
        GTFO("CDoor::reposition - Unknown type");
    }
    // Taken before the shake below, so a rattle does not disturb the spot where characters are
    // sent to stand.
    localToWorld(standPoint, stand);
    if (rattleAmount > 0.0f) {
        const float a = rattleAmount;
        const float x = randomFloat(-a, a);
        const float z = randomFloat(-a, a);
        CVector shake;
        rotateToWorld(shake, CVector(x, 0.0f, z));
        location.x += shake.x;
        location.y += shake.y;
        location.z += shake.z;
        // Clearing the amount makes the shake last for one call. The next call puts a leaf back on
        // origPos.
        rattleAmount = 0.0f;
    }
}

void CDoor::raiseOpenEvent() { gEventList.raiseEventList(openEvent); }

void CDoor::rattle(float amount) { rattleAmount = amount; }

// The handle is shared by all doors, so a second locked door stays silent while the first one's
// sound plays. Handle 0 means no locked sound has been started yet.
void CDoor::playLockedSound() {
    if (lockedSound[0] == 0) return;
    if (sLockedSoundHandle != 0 && gSound.isPlaying(sLockedSoundHandle)) return;
    sLockedSoundHandle = uint32_t(playSound(lockedSound));
}

void CDoor::getOpenStandPos(CVector& out, const CVector& offset, const CVector& actorPos) {
    CHECK_ACTOR(this);
    if (doorType == DOOR_COFFIN) {
        out = CVector(standPoint.x, location.y, standPoint.z);
        return;
    }
    if (doorType < DOOR_NORMAL || doorType > DOOR_COFFIN)
        GTFO("CDoor::getOpenStandPos - invalid doorType");
    CVector local = offset;
    // Negating the whole vector is a half turn, so the offset now points to local +z and sign
    // alone decides the side. An offset of (0, 0, -2) becomes (0, 0, 2); for an actor at local z =
    // -5, sign is -1 and the result lies 2 units toward local -z of standPoint, on the actor's own
    // side.
    if (local.z < 0.0f) local = CVector(-local.x, -local.y, -local.z);
    CVector world;
    rotateToWorld(world, local);
    CVector side;
    worldToLocal(side, actorPos);
    const float sign = side.z <= 0.0f ? -1.0f : 1.0f;
    out = CVector(standPoint.x + sign * world.x, location.y, standPoint.z + sign * world.z);
}

// Works from the actor's side in the door's local axes, which turn with a leaf, so "side" means a
// face of the leaf as it now stands and not a side of the doorway. A local z of exactly 0 counts
// as the negative side, as in getOpenStandPos. A moving door is treated like an open one.
int CDoor::getMoveType(CMorvexActor* actor) {
    CHECK_ACTOR(this);
    CHECK_ACTOR(actor);
    CVector local;
    worldToLocal(local, actor->position());
    const float zl = local.z;
    const bool allowed = (zl > 0.0f && (allowedSides & 1)) || (zl <= 0.0f && (allowedSides & 2));
    if (!allowed) {
        // A door with no allowed side refuses silently; the sound and message are for an actor who
        // could open it from the other side.
        if (allowedSides != 0) {
            playLockedSound();
            gGame->displayMessage(translate(LOCKED_MESSAGE), LOCKED_MESSAGE_SECONDS);
        }
        return DOOR_MOVE_NONE;
    }
    const bool closed = doorState == DOOR_CLOSED;
    switch (doorType) {
    case DOOR_NORMAL: {
        // The sign of s tells whether the leaf moves away from the actor; each reversal,
        // counter-clockwise swing or closing instead of opening, flips it. At local z = 2 a closed
        // clockwise leaf gives s = 2, a push; once open it gives -2, a pull.
        float s = zl;
        if (doorSwing == 1) s = -s;
        if (!closed) s = -s;
        return s >= 0.0f ? DOOR_MOVE_PUSH : DOOR_MOVE_PULL;
    }
    case DOOR_GATE:
        return closed ? DOOR_MOVE_LIFT : DOOR_MOVE_LOWER;
    case DOOR_ELEVATOR: {
        float s = zl;
        if (doorSide == 0) s = -s;
        if (!closed) s = -s;
        return s >= 0.0f ? DOOR_MOVE_SLIDE_A : DOOR_MOVE_SLIDE_B;
    }
    case DOOR_COFFIN:
        return DOOR_MOVE_AT_ONCE;
    default:
        GTFO("CDoor::getMoveType - invalid door!");
    }
}

// Compares heights in world units first, then moves the character into the door's axes, where the
// box is aligned and the cylinder is a circle in x and z. It reads location and matrix, so
// reposition must have run for the pose being tested.
bool CDoor::blockedByCharacter() {
    CBoundingBox3D box;
    getBoundingBox(box);
    const float bottom = location.y + box.minimum.y, top = location.y + box.maximum.y;
    for (int32_t i = 0; i < gSet.characters.count; ++i) {
        CMorvexActor* character = gSet.characters.actors[i];
        SCollisionInfo shape;
        if (character->getCollisionType(shape) != COLLISION_CYLINDER) continue;
        const float low = character->location.y + shape.cylinderBottom;
        const float high = character->location.y + shape.cylinderTop;
        if (high < bottom || low > top) continue;
        const CVector offset(character->location.x - location.x, character->location.y - location.y,
                             character->location.z - location.z);
        CVector local;
        matrix.inverseTransformVector(local, offset);
        const float x = local.x, z = local.z, r = shape.cylinderRadius;
        const float minX = box.minimum.x, maxX = box.maximum.x;
        const float minZ = box.minimum.z, maxZ = box.maximum.z;
        // A cheap rejection of circles wholly to one side of the box, before any square root.
        if (x + r < minX || x - r > maxX || z + r < minZ || z - r > maxZ) continue;
        // A circle wholly within the box crosses none of its edges, so it needs this test of its
        // own.
        const bool inside = x - r >= minX && x + r <= maxX && z - r >= minZ && z + r <= maxZ;
        if (inside || crossesEdge(x, z, r, maxX, minZ, maxZ) ||
            crossesEdge(x, z, r, minX, minZ, maxZ) || crossesEdge(z, x, r, maxZ, minX, maxX) ||
            crossesEdge(z, x, r, minZ, minX, maxX))
            return true;
    }
    return false;
}

void CDoor::process() {
    CHECK_ACTOR(this);
    // 1.
    const SLocation4D keptLocation = location;
    const float keptParam = param;
    // A finished one-shot door stops here: no conditions, no events and no reposition from the
    // next frame on. The frame that finishes it still runs to the end, so its open or closed event
    // is raised once.
    if (oneShot >= 2) return;
    const float dt = gFrameSeconds;

    // 2. The state.
    switch (doorState) {
    case DOOR_CLOSED:
        if (gEventList.testCondition(openEvent)) {
            doorState = DOOR_OPENING;
            if (openSound[0]) playSound(openSound);
            // Paired with addObstacle at the end of closing. Rays pass the door from the first
            // opening frame until it is shut again.
            gSet.removeObstacle(this);
        }
        // Also runs in the frame that starts the opening, so the first movement comes one frame
        // later.
        param = 0.0f;
        break;
    case DOOR_OPENING:
        // Steps a share of maxParam, so openSpeed is the time of the full travel whatever its
        // length. With maxParam 1, openSpeed 2 and a frame of 0.05 s the step is 0.025, or about
        // 40 frames.
        param += dt * maxParam / moveSeconds(openSpeed);
        // maxParam may be negative, which opens the door the opposite way; the end test then has
        // to look for param falling below it. The closing case mirrors this around 0.
        if (maxParam > 0.0f ? param > maxParam : param < maxParam) {
            param = maxParam;
            doorState = DOOR_OPEN;
            if (oneShot) oneShot = 2;
        }
        break;
    case DOOR_OPEN:
        if (gEventList.testCondition(closeEvent)) {
            doorState = DOOR_CLOSING;
            if (closeSound[0]) playSound(closeSound);
        }
        param = maxParam;
        break;
    case DOOR_CLOSING:
        param -= dt * maxParam / moveSeconds(closeSpeed);
        if (maxParam > 0.0f ? param < 0.0f : param > 0.0f) {
            param = 0.0f;
            doorState = DOOR_CLOSED;
            if (oneShot) oneShot = 2;
            gSet.addObstacle(this);
        }
        break;
    default:
        break;
    }

    // 3. The events of the still door, every frame.
    if (doorState == DOOR_CLOSED && eventToTriggerWhenClosed[0])
        gEventList.raiseEventList(eventToTriggerWhenClosed);
    if (doorState == DOOR_OPEN && eventToTriggerWhenOpen[0])
        gEventList.raiseEventList(eventToTriggerWhenOpen);

    // 4. - 6.
    reposition();
    // A door at rest is not tested, so a character already touching it cannot hold it up. Coffin
    // lids move regardless of characters.
    if (param == keptParam || doorType == DOOR_COFFIN) return;
    if (blockedByCharacter()) {
        // Both values go back before the pose is rebuilt from param. doorState is left alone, so a
        // door still opening waits here and tries the step again next frame.
        location = keptLocation;
        param = keptParam;
        reposition();
    }
}

int CDoor::render() {
    CHECK_ACTOR(this);
    // Value 3 means renderBackground has taken over drawing this door.
    if (oneShot > 2) return 0;
    const bool shadow = gRenderer->getShadowMode() != 0;
    CBoundingBox3D box;
    getBoundingBox(box);
    setRenderTransform();
    const int visible = box.isVisible() ? 1 : 0;
    if (visible) {
        if (shadow && plotAsBoxInShadow)
            box.draw();
        else if (model.model)
            model.draw(0.0f, -1);
    }
    restoreRenderTransform();
    if (!visible) return 0;

    // Shows the editor both ends of the travel by posing the door at 0 and at maxParam, then
    // restoring it. The rattle is held at 0 meanwhile, since reposition would otherwise shake the
    // preview and use up the pending amount.
    if (!shadow && gSit->editing && gSit->selectedActor == this) {
        const float kept = param;
        const float keptRattle = rattleAmount;
        rattleAmount = 0.0f;
        param = 0.0f;
        reposition();
        if (doorState != DOOR_CLOSED) drawBoundingBox(CLOSED_COLOUR);
        const CVector closedStand = standPoint;
        param = maxParam;
        reposition();
        if (doorState != DOOR_OPEN) drawBoundingBox(OPEN_COLOUR);
        const CVector openStand = standPoint;
        gScreen.currentColor = CLOSED_COLOUR;
        gEdTools->drawDiamondAt(closedStand, DIAMOND_SIZE);
        gScreen.currentColor = OPEN_COLOUR;
        gEdTools->drawDiamondAt(openStand, DIAMOND_SIZE);
        param = kept;
        reposition();
        rattleAmount = keptRattle;
    }
    return visible;
}

// The change to 3 happens even when the door is out of view. Later rebuilds still pass the test
// above it, so the door is drawn again whenever the background is redone.
void CDoor::renderBackground(int rebuilding) {
    CHECK_ACTOR(this);
    if (!rebuilding || oneShot < 2) return;
    oneShot = 3;
    CBoundingBox3D box;
    getBoundingBox(box);
    setRenderTransform();
    if (box.isVisible() && model.model) model.draw(0.0f, -1);
    restoreRenderTransform();
}

CBoundingBox3D& CDoor::getBoundingBox(CBoundingBox3D& box) {
    const CKeyFramedModel* bound = model.model;
    if (!bound || bound->frameCount <= 0 || !bound->frameBounds) {
        box.minimum = CVector(0.0f, 0.0f, 0.0f);
        box.maximum = CVector(0.0f, 0.0f, 0.0f);
        return box;
    }
    box = bound->frameBounds[0];
    return box;
}

// The pointer is filled in just for a model that has collision triangles; otherwise shape is left
// as the caller passed it.
int CDoor::getCollisionType(SCollisionInfo& shape) {
    if (model.model && model.model->collisionTriangles) shape.keyFramedModelInstancePtr = &model;
    return 1;
}

int CDoor::getGroundType() { return groundType; }

int CDoor::blocksCameraView() { return blockVirtualDirectorFlag; }

int CDoor::isMover() { return allowBulletHoles; }

void CDoor::addObstacles() {
    if (gSit->editing || doorState != DOOR_CLOSED) return;
    // The pose must be current before the door is handed over as an obstacle.
    reposition();
    gSet.addObstacle(this);
}

SActorType* CDoor::getActorType() { return &gTypeCDoor; }

// Moving an open door leaves origPos and origOrient as they were, so its closed pose should be set
// while it is closed.
void CDoor::slew() {
    CMorvexActor::slew();
    if (doorState == DOOR_CLOSED) {
        origPos = position();
        origOrient = orient;
    }
    if (doorState == DOOR_OPEN) {
        param = maxParam;
    } else {
        doorState = DOOR_CLOSED;
        param = 0.0f;
    }
}

// The side and swing rows depend on doorType at the time the list is built, as does the label of
// maxParam.
void CDoor::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addKeyframedModel("Model file (.kfm)", &model, 0);
    list->addEnum("Door type", 4, TYPE_CHOICES, &doorType);
    if (doorType == DOOR_ELEVATOR) list->addEnum("Door side", 2, SIDE_CHOICES, &doorSide);
    list->addCustom("Door state", showDoorState, editDoorState);
    if (doorType == DOOR_NORMAL) list->addEnum("Door swing", 2, SWING_CHOICES, &doorSwing);
    list->addCondition("Open condition", openEvent);
    list->addCondition("Close condition", closeEvent);
    list->addRuleList("Open rule", &openRules, DOOR_MAX_OPEN_RULES);
    list->addSound("Open sound", openSound);
    list->addSound("Close sound", closeSound);
    list->addInt("Key mask", &keyMask, nullptr);
    list->addFloat(doorType == DOOR_GATE ? "Maximum open distance (ft)" : "Maximum open param",
                   &maxParam, nullptr);
    list->addFloat("Opening speed (sec)", &openSpeed, nullptr);
    list->addFloat("Close speed (sec)", &closeSpeed, nullptr);
    list->addGroundType("groundType", &groundType);
    list->addRaiseEvent("Event to trigger when open", eventToTriggerWhenOpen);
    list->addRaiseEvent("Event to trigger when closed", eventToTriggerWhenClosed);
    list->addBool("Block virtual director", &blockVirtualDirectorFlag);
    list->addEnum("One shot", 3, ONE_SHOT_CHOICES, &oneShot);
    list->addBool("Plot as box in shadow", &plotAsBoxInShadow);
    list->addEnum("Open from side", 4, OPEN_SIDE_CHOICES, &allowedSides);
    list->addBool("Leave bullet holes on me", &allowBulletHoles);
    list->addSound("Locked sound", lockedSound);
}

void CDoor::addFilesToExtractList(std::FILE* list) {
    CMorvexActor::addFilesToExtractList(list);
    model.writeRefs(list);
}

// The order of these calls is the stored format. New fields go at the end behind a higher version
// test, so that older files still read and keep the constructor's values; a version 8 file, for
// instance, leaves allowedSides at 3.
void CDoor::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCDoor;
    ioModelInstanceName(&model, "modelName");
    ioInt(&doorType, "doorType");
    ioInt(&doorSide, "doorSide");
    ioInt(&doorState, "doorState");
    ioInt(&doorSwing, "doorSwing");
    ioString(openEvent, "openEvent");
    ioString(closeEvent, "closeEvent");
    ioString(openSound, "openSound");
    ioString(closeSound, "closeSound");
    ioInt(&keyMask, "keyMask");
    ioVector(&origPos, "origPos");
    ioVector(&origOrient, "origOrient");
    ioFloat(&param, "param");
    ioFloat(&maxParam, "maxParam");
    ioFloat(&openSpeed, "openSpeed");
    ioFloat(&closeSpeed, "closeSpeed");
    if (version >= 2) ioInt(&groundType, "groundType");
    if (version >= 3) {
        ioString(eventToTriggerWhenOpen, "eventToTriggerWhenOpen");
        ioString(eventToTriggerWhenClosed, "eventToTriggerWhenClosed");
    }
    if (version >= 4) ioInt(&oneShot, "oneShot");
    if (version >= 7) {
        ioRuleList(&openRules, "openRules");
    } else if (version >= 5) {
        char scriptOpenEvent[RULE_TEXT_SIZE] = {};
        ioString(scriptOpenEvent, "scriptOpenEvent");
        // On reading, the old single event becomes a rule whose condition is "true". The list is
        // emptied first so that no earlier rules remain, and an empty event adds none.
        if (gActorIo.mode == ACTOR_IO_READ) {
            openRules = CRuleList();
            if (scriptOpenEvent[0]) openRules.insert(0, "true", scriptOpenEvent);
        }
    }
    if (version >= 6) ioInt(&blockVirtualDirectorFlag, "blockVirtualDirectorFlag");
    if (version >= 8) ioInt(&plotAsBoxInShadow, "plotAsBoxInShadow");
    if (version >= 9) ioInt(&allowedSides, "allowedSides");
    if (version >= 10) ioInt(&allowBulletHoles, "allowBulletHoles");
    if (version >= 11) ioString(lockedSound, "lockedSound");
}
