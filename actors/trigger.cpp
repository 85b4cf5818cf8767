// trigger.cpp - the trigger actor: its shape test, the step that raises its events, damage, the
// editor view, sizing, help and property sheet, and its stored properties.
#include "actors/trigger.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actortype.h"
#include "actors/boxfaces.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "game/herotable.h"
#include "raster/driverabi.h"
#include "raster/pipeline3d.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "weapons/firesystem.h"
#include "weapons/shot.h"

namespace {

constexpr int32_t TRIGGER_PRIORITY = 150;
// slew() holds each side at or above this. A side of zero or less would put the box minimum level
// with or above its maximum, and with a negative width or depth insideBox() could not accept a
// point.
constexpr float MIN_TRIGGER_SIZE = 0.01f;
// Also sizes the rim array in renderTransparent(), which holds two vertices a segment, so the
// segment count must be clamped to this before the rims are filled.
constexpr int MAX_CYLINDER_SEGMENTS = 40;
constexpr double TWO_PI = 2.0 * 3.1415926535;

// Scan codes of the sizing keys.
constexpr int KEY_CTRL = 29;
constexpr int KEY_Q = 16;
constexpr int KEY_A = 30;
constexpr int KEY_UP = 72;
constexpr int KEY_LEFT = 75;
constexpr int KEY_RIGHT = 77;
constexpr int KEY_DOWN = 80;

// Channel values before the shift to 8 fraction bits; renderTransparent() multiplies by 256 when
// it writes them to vertices.
struct STint {
    int red, green, blue;
};
// By whoTriggers.
constexpr STint KIND_TINTS[TRIGGER_KIND_COUNT] = {
    {0, 255, 0},   {255, 0, 255}, {255, 255, 255}, {0, 0, 255},   {255, 255, 0},
    {0, 255, 255}, {255, 128, 0}, {255, 0, 0},     {128, 0, 256}, {0, 255, 0},
};

const SPropertyChoice TYPE_CHOICES[] = {
    {"Momentary", TRIGGER_MOMENTARY},
    {"One shot", TRIGGER_ONE_SHOT},
    {"Rising edge", TRIGGER_RISING_EDGE},
    {"Falling edge", TRIGGER_FALLING_EDGE},
};
// Row order matters here: showEditorHelp() takes the text of row n as the heading for KIND_HELP
// row n, so a new kind needs its row at the same place in both tables and in KIND_TINTS.
const SPropertyChoice KIND_CHOICES[TRIGGER_KIND_COUNT] = {
    {"Hero triggers me", TRIGGER_BY_HERO},
    {"An actor triggers me", TRIGGER_BY_ACTOR},
    {"Light triggers me", TRIGGER_BY_LIGHT},
    {"The action button triggers me", TRIGGER_BY_ACTION},
    {"Bullet triggers me", TRIGGER_BY_BULLET},
    {"Laser triggers me", TRIGGER_BY_LASER},
    {"Explosion triggers me", TRIGGER_BY_EXPLOSION},
    {"Damage triggers me", TRIGGER_BY_DAMAGE},
    {"Motion triggers me", TRIGGER_BY_MOTION},
    {"Matched actors trigger me", TRIGGER_BY_MATCHED},
};
const SPropertyChoice SHAPE_CHOICES[] = {
    {"Box", TRIGGER_SHAPE_BOX},
    {"Cylinder", TRIGGER_SHAPE_CYLINDER},
};

// The help's description lines of each kind (null-ended).
const char* const KIND_HELP[TRIGGER_KIND_COUNT][3] = {
    {"The trigger is active when the hero is inside my box.", nullptr, nullptr},
    {"The trigger is active when the *ONE* specific actor with the given",
     "name is inside the trigger.", nullptr},
    {"The trigger is active when the amount of light on the center point", "is in a given range.",
     nullptr},
    {"The trigger is active when the hero presses the action button",
     "when standing right in front of the trigger", nullptr},
    {"The trigger is active when it gets hit by a bullet", nullptr, nullptr},
    {"The trigger is active when it gets hit by a laser", nullptr, nullptr},
    {"The trigger is active when a nearby explosion is active", nullptr, nullptr},
    {"The trigger is active when its 'hitpoints' reaches 0", nullptr, nullptr},
    {"The trigger is active when a hero is in the box with some control input", nullptr, nullptr},
    {"The trigger is active when an actor of the correct type, with a name",
     "that matches the wildspec is inside the box.", nullptr},
};

// The first string of a row is the heading, drawn as it stands; the other three are drawn
// indented, and null ones are skipped.
const char* const TYPE_HELP[4][4] = {
    {"   Momentary", "The on event is raised while the trigger is active, and the off",
     "event is raised when the trigger is not active.", nullptr},
    {"   One shot", "The off event will be raised until the first time the trigger is active.",
     "Once the trigger becomes active, the on event will always be raised,",
     "even the trigger becomes inactive."},
    {"   Rising edge", "The on event is raised when the trigger changes from an inactive to an",
     "active state.  This will strobe the on event for a single frame, until",
     "the trigger becomes inactive and then active once again."},
    {"   Falling edge", "The on event is raised when the trigger changes from an active to an",
     "inactive state.  This will strobe the on event for a single frame, until",
     "the trigger becomes active and then inactive once again."},
};

// Left squared so that callers compare it with radius * radius and need no square root.
float squaredDistance(const CVector& a, const CVector& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The bounds are inclusive, so a point exactly on a face counts as inside. Both arguments must be
// in the same space; the callers turn the point into trigger space first, which lets a turned
// trigger be tested as a plain axis-aligned box.
bool insideBox(const CBoundingBox3D& box, const CVector& p) {
    return p.x >= box.minimum.x && p.x <= box.maximum.x && p.y >= box.minimum.y &&
           p.y <= box.maximum.y && p.z >= box.minimum.z && p.z <= box.maximum.z;
}

// "none" in any case, or empty.
bool isNoEvent(const char* text) { return text[0] == 0 || equalFolded(text, "none"); }

// The help line indented by the number of blanks.
int drawIndented(int row, int blanks, const char* text) {
    // Text that does not fit with its indent is cut at 159 characters by snprintf. The "%*s" with
    // an empty string yields just the blanks.
    char line[160];
    std::snprintf(line, sizeof line, "%*s%s", blanks, "", text);
    return drawHelpText(row, line);
}

} // namespace

CMorvexActor* createCTrigger() { return new (__FILE__, __LINE__) CTrigger(); }

CTrigger::CTrigger() { processPriority = TRIGGER_PRIORITY; }

// Derives the run-time flags from the stored properties. Since collisionExempt depends on
// whoTriggers and noProcess on the event names, a change to those properties takes effect in these
// flags only when this runs again.
void CTrigger::setup() {
    CMorvexActor::setup();
    drawNormal = 0;
    // The trigger has a picture only in the editor, and renderTransparent() returns at once
    // outside it.
    drawLate = gSit->editing ? 1 : 0;
    // Only the kinds that getCollisionType() can answer with 1 need to take part in collision; the
    // other kinds find their actors, light or blasts by themselves in process(), or are told of
    // the action button.
    collisionExempt = (whoTriggers == TRIGGER_BY_BULLET || whoTriggers == TRIGGER_BY_LASER ||
                       whoTriggers == TRIGGER_BY_DAMAGE)
                          ? 0
                          : 1;
    pendingHit = 0;
    // Dropped so that process() looks the actor up again by its name.
    namedActor = nullptr;
    // "none" becomes an empty string first, so the test for noProcess below needs to look only at
    // the first character.
    if (isNoEvent(onName)) onName[0] = 0;
    if (isNoEvent(offName)) offName[0] = 0;
    // With neither event named a step could raise nothing of use. One name is enough to keep the
    // trigger running.
    noProcess = (onName[0] == 0 && offName[0] == 0) ? 1 : 0;
}

// Takes the diagonal of the trigger's size as the radius for the blast test, with an approximate
// root that is exact for even powers of two and otherwise up to about 6 percent too large. A
// squared length of 4 gives 2, but 2 gives 1.5 instead of 1.414.
float CTrigger::explosionRadius() const {
    float squared = triggerSize.x * triggerSize.x + triggerSize.y * triggerSize.y +
                    triggerSize.z * triggerSize.z;
    // The square root by halving the exponent in the bit pattern.
    int32_t bits = std::bit_cast<int32_t>(squared) / 2 + std::bit_cast<int32_t>(1.0f) / 2;
    // Adding half the bits of 1.0 restores the exponent bias that the halving cut in two. For 4.0:
    // 0x40800000 / 2 + 0x3F800000 / 2 = 0x20400000 + 0x1FC00000 = 0x40000000, which is 2.0.
    return std::bit_cast<float>(bits);
}

// Reduces the actor to one point, the centre of its bounding box, and tests that point against the
// trigger's shape. An actor that merely overlaps the edge therefore does not count until its
// centre is inside. A null actor is never inside.
bool CTrigger::containsActor(CMorvexActor* actor) {
    if (actor == nullptr) return false;
    CBoundingBox3D box;
    actor->getBoundingBox(box);
    CVector point;
    actor->localToWorld(point, box.centre());
    // A plate answers to what rests on it: a character in the air is refused, while actors that
    // are not characters skip that test.
    if (pressurePlate) {
        if (CMorvexActor* character = actorCast(actor, gTypeCCharacter.hash)) {
            if (!static_cast<CCharacter*>(character)->onGround) return false;
        }
        // The height comes from the actor's location instead of its box centre. With a plate 4
        // high the test box ends at 4.1, so a centre 30 above the floor would miss it while a
        // location at floor level is found.
        point.y = actor->location.y;
    }
    // This applies to every shape, so a testRadius smaller than the shape cuts off its corners
    // even though the shape test below would accept them.
    if (squaredDistance(point, position()) > testRadius * testRadius) return false;
    CVector local;
    worldToLocal(local, point);
    CBoundingBox3D own;
    getBoundingBox(own);
    if (shape == TRIGGER_SHAPE_BOX) return insideBox(own, local);
    if (shape == TRIGGER_SHAPE_CYLINDER) {
        // Width times depth over four is the squared radius when both are equal: 10 by 10 gives
        // 25, a radius of 5. No square root is needed.
        return local.y >= own.minimum.y && local.y <= own.maximum.y &&
               local.x * local.x + local.z * local.z <= triggerSize.x * triggerSize.z * 0.25f;
    }
    GTFO("CTrigger::containsActor - invalid trigger shape %d for %s", shape, name);
}

// Works in two phases: whoTriggers decides whether the trigger is active in this step, then
// triggerType turns that and the previous step's activity into triggerState. Each call ends by
// raising exactly one of the two event lists. An unknown whoTriggers value leaves the trigger
// inactive.
void CTrigger::process() {
    CHECK_ACTOR(this);
    bool active = false;
    // Cleared each step, so it names an actor only if one is found in this very step. A one-shot
    // that stays on after its actor has left raises the on event with no triggering actor, as does
    // a falling edge.
    triggeringActor = nullptr;
    CVector here = position();
    bool heroNear = false;
    switch (whoTriggers) {
    case TRIGGER_BY_HERO:
    case TRIGGER_BY_LIGHT:
    case TRIGGER_BY_EXPLOSION:
    case TRIGGER_BY_MOTION:
    case TRIGGER_BY_MATCHED:
        // For these kinds no nearby hero means inactive, whatever the light, blasts or other
        // actors do; this spares distant triggers the costlier tests. The named-actor kind is left
        // out, so it works with no hero around.
        heroNear = isHeroNear(here, testRadius);
        break;
    default:
        break;
    }
    switch (whoTriggers) {
    case TRIGGER_BY_HERO:
        if (!heroNear) break;
        for (int i = 0; i < gHeroCount; ++i) {
            if (containsActor(gHeros[i])) {
                active = true;
                triggeringActor = gHeros[i];
                break;
            }
        }
        break;
    case TRIGGER_BY_ACTOR: {
        // The search by name is repeated each step until it succeeds, then the pointer is kept.
        // actorDeleted() clears it, without which it would outlive the actor.
        if (namedActor == nullptr) namedActor = gSit->findActor(actorTriggerName);
        CMorvexActor* actor = namedActor;
        if (actor == nullptr || actor->wasCreated != 1) break;
        if (squaredDistance(actor->position(), here) > testRadius * testRadius) break;
        if (containsActor(actor)) {
            active = true;
            triggeringActor = actor;
        }
        break;
    }
    case TRIGGER_BY_LIGHT: {
        if (!heroNear) break;
        CBoundingBox3D box;
        getBoundingBox(box);
        CVector centre;
        localToWorld(centre, box.centre());
        // The light lookup is given the box centre in fixed point with 8 fraction bits, so 1.5
        // becomes 384.
        int32_t point[3] = {int32_t(centre.x * 256.0f), int32_t(centre.y * 256.0f),
                            int32_t(centre.z * 256.0f)};
        int32_t level = gSet.getLightAt(point, nullptr);
        // Levels are compared on a scale where 65536 is 1.0: a lightMin of 0.25 means 16384. Both
        // ends are inclusive, and a minimum above the maximum never matches.
        active = lightMin * 65536.0f <= float(level) && float(level) <= lightMax * 65536.0f;
        break;
    }
    case TRIGGER_BY_ACTION:
    case TRIGGER_BY_BULLET:
    case TRIGGER_BY_LASER:
        // The hit was noted by processActionButton(), hitByBullet() or laserHit() since the last
        // step. Reading and clearing it here makes it last one step, and several hits between two
        // steps count as one.
        active = pendingHit != 0;
        pendingHit = 0;
        break;
    case TRIGGER_BY_EXPLOSION:
        if (!heroNear) break;
        active = gFire.getBlastAt(here, explosionRadius(), nullptr, nullptr) != 0;
        break;
    case TRIGGER_BY_DAMAGE:
        // This is the countdown that takeDamage() waits for. Hit points are not restored here, so
        // once they reach 0 the trigger stays active.
        damagePause -= gFrameSeconds;
        if (damagePause < 0.0f) damagePause = 0.0f;
        active = hitPoints <= 0.0f;
        break;
    case TRIGGER_BY_MOTION:
        if (!heroNear) break;
        for (int i = 0; i < gSet.collisionList.count; ++i) {
            CMorvexActor* actor = gSet.collisionList.actors[i];
            if (actor->isMoving() && containsActor(actor)) {
                active = true;
                triggeringActor = actor;
                break;
            }
        }
        break;
    case TRIGGER_BY_MATCHED:
        if (!heroNear) break;
        // The first match in list order wins and becomes the triggering actor. The distance test
        // comes before the type and name tests, and the box test, which needs transforms, comes
        // last.
        for (int i = 0; i < gSet.collisionList.count; ++i) {
            CMorvexActor* actor = gSet.collisionList.actors[i];
            if (actor == this) continue;
            if (squaredDistance(actor->position(), here) > testRadius * testRadius) continue;
            if (!isActorOfType(actor, actorTriggerTypes)) continue;
            if (!wildcardMatch(actorTriggerName, actor->name, false)) continue;
            if (containsActor(actor)) {
                active = true;
                triggeringActor = actor;
                break;
            }
        }
        break;
    default:
        break;
    }

    // For activity 0, 1, 1, 0 over four steps, momentary gives 0, 1, 1, 0; one shot 0, 1, 1, 1;
    // rising edge 0, 1, 0, 0; falling edge 0, 0, 0, 1.
    switch (triggerType) {
    case TRIGGER_MOMENTARY:
        triggerState = active ? 1 : 0;
        break;
    case TRIGGER_ONE_SHOT:
        // There is no branch that sets it back to 0, so the state latches. Since triggerState is
        // archived, the latch is part of the stored properties; slew() is what clears it.
        if (active) triggerState = 1;
        break;
    case TRIGGER_RISING_EDGE:
        triggerState = (active && previousActivity == 0) ? 1 : 0;
        break;
    case TRIGGER_FALLING_EDGE:
        triggerState = (!active && previousActivity == 1) ? 1 : 0;
        break;
    default:
        break;
    }
    // Must follow the switch: the edge types compare with the value of the step before, and would
    // never fire if it were updated first.
    previousActivity = active ? 1 : 0;
    if (triggerState == 1) {
        gEventList.raiseEventList(onName);
    } else {
        gEventList.raiseEventList(offName);
        // Cleared after the off event is raised, so between steps the pointer is set only while
        // the trigger is on.
        triggeringActor = nullptr;
    }
}

// Draws the trigger as a tinted, see-through volume in the editor and returns 1 if it drew, else
// 0. The box has a helper; the cylinder is built here as a ring of side quads without end caps.
int CTrigger::renderTransparent() {
    CHECK_ACTOR(this);
    if (!gSit->editing || gRaster.shadowModeFlag) return 0;
    CBoundingBox3D local;
    getBoundingBox(local);
    CBoundingBox3D world;
    SCollisionInfo boxShape;
    if (!getCollisionShape(world, boxShape, 1).isVisible()) return 0; // the turned, moved box
    // A stored kind outside the table falls back to row 0, so the lookup stays in bounds.
    int kind = (whoTriggers >= 0 && whoTriggers < TRIGGER_KIND_COUNT) ? whoTriggers : 0;
    const STint& tint = KIND_TINTS[kind];
    int opacity = (gSit->selectedActor == this) ? 128 : 64;
    if (shape != TRIGGER_SHAPE_CYLINDER) {
        drawTintedBox(tint.red, tint.green, tint.blue, opacity * 256);
        return 1;
    }
    // Wider cylinders get more sides: a width of 100 gives 22, and from 280 on the count stays at
    // 40.
    int segments = int(triggerSize.x * 0.1f + 12.0f);
    if (segments > MAX_CYLINDER_SEGMENTS) segments = MAX_CYLINDER_SEGMENTS;
    if (segments < 3) segments = 3;
    float radius = triggerSize.x * 0.5f;
    // Vertex 2i on the bottom rim, 2i + 1 on the top rim, in 24.8.
    int32_t rims[2 * MAX_CYLINDER_SEGMENTS][3];
    for (int i = 0; i < segments; ++i) {
        double angle = i * TWO_PI / segments;
        int32_t x = int32_t(std::sin(angle) * radius * 256.0);
        int32_t z = int32_t(std::cos(angle) * radius * 256.0);
        rims[2 * i][0] = rims[2 * i + 1][0] = x;
        rims[2 * i][2] = rims[2 * i + 1][2] = z;
        rims[2 * i][1] = int32_t(local.minimum.y * 256.0f);
        rims[2 * i + 1][1] = int32_t(local.maximum.y * 256.0f);
    }
    // Paired with restoreRenderTransform() below; a return added between the two would leave the
    // trigger's transform in force for later drawing.
    setRenderTransform();
    gSet.rotateVerticies(2 * segments, &rims[0][0]);
    for (int n = 0; n < 2 * segments; ++n) {
        SVertex48& v = gVertexPool[n];
        v.shade = int32_t(radius * 256.0f);
        v.lightGreen = tint.green * 256;
        v.lightBlue = tint.blue * 256;
        v.fog = opacity * 256;
    }
    for (int i = 0; i < segments; ++i) {
        uint16_t b0 = uint16_t(2 * i), t0 = uint16_t(2 * i + 1);
        // The modulo joins the last side to the first: with 12 segments, side 11 uses bottom
        // vertices 22 and 0 and top vertices 23 and 1.
        uint16_t b1 = uint16_t(2 * ((i + 1) % segments)), t1 = uint16_t(b1 + 1);
        SPackedTriangle first = {{b0, t1, t0}, {0, 0, 0}, {0, 0, 0}};
        SPackedTriangle second = {{b0, b1, t1}, {0, 0, 0}, {0, 0, 0}};
        gRenderer->drawTriangle(&first, MODE_VERTEX_ALPHA_ZTEST);
        gRenderer->drawTriangle(&second, MODE_VERTEX_ALPHA_ZTEST);
    }
    restoreRenderTransform();
    return 1;
}

// The box is in trigger space, centred on the origin in width and depth but standing on it in
// height. The extra 0.1 below and above lets a point level with the floor pass in spite of
// rounding.
CBoundingBox3D& CTrigger::getBoundingBox(CBoundingBox3D& box) {
    box.minimum = CVector(-triggerSize.x * 0.5f, -0.1f, -triggerSize.z * 0.5f);
    box.maximum = CVector(triggerSize.x * 0.5f, triggerSize.y + 0.1f, triggerSize.z * 0.5f);
    return box;
}

// Must agree with the kinds that setup() leaves open to collision. A laser trigger answers only
// rays of its own laser type, so other lasers do not meet it.
int CTrigger::getCollisionType(SCollisionInfo& shape) {
    if (shape.rayType == 1 &&
        (whoTriggers == TRIGGER_BY_BULLET || whoTriggers == TRIGGER_BY_DAMAGE))
        return 1;
    if (shape.rayType == 3 && whoTriggers == TRIGGER_BY_LASER && shape.laserParams[0] == laserType)
        return 1;
    return 0;
}

// Writes at most one point, the world position of the box centre, so the caller's array needs room
// for one. The result is the number written.
int CTrigger::getAimPoints(CVector* points) {
    if (whoTriggers != TRIGGER_BY_BULLET) return 0;
    CBoundingBox3D box;
    getBoundingBox(box);
    localToWorld(points[0], box.centre());
    return 1;
}

// Gives 0 when the point is anywhere inside the box and -1 otherwise, never a real distance. The
// point is taken into trigger space, so a turned trigger works too.
float CTrigger::getUseDistance(CMorvexActor*, const CVector& point) {
    if (whoTriggers != TRIGGER_BY_ACTION) return -1.0f;
    CVector local;
    worldToLocal(local, point);
    CBoundingBox3D box;
    getBoundingBox(box);
    return insideBox(box, local) ? 0.0f : -1.0f;
}

// Only notes the press; process() turns it into activity at its next step. The result is 1 for the
// other kinds as well.
int CTrigger::processActionButton(CHero*) {
    if (whoTriggers == TRIGGER_BY_ACTION) pendingHit = 1;
    return 1;
}

// Lets the beam go on at full strength in its incoming direction with nothing reflected, whether
// or not the laser type matches. Only a matching type marks a hit.
void CTrigger::laserHit(SLaserInfo& info) {
    CHECK_ACTOR(this);
    info.passFraction = 1.0f;
    info.passToken = info.incidence;
    info.reflectFraction = 0.0f;
    if (whoTriggers == TRIGGER_BY_LASER && gSet.laserParams[0] == laserType) pendingHit = 1;
}

SActorType* CTrigger::getActorType() { return &gTypeCTrigger; }

// Both pointers are borrowed from the set, so they must be dropped here before a later step or
// event handler could follow them to a deleted actor.
void CTrigger::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    if (actor == nullptr) return;
    if (namedActor == actor) namedActor = nullptr;
    if (triggeringActor == actor) triggeringActor = nullptr;
}

// Recomputes the radius only for the hero and named-actor kinds; the others keep the value set by
// hand. It is the box diagonal plus a margin of 10, rounded up: a size of 10 by 10 by 10 has a box
// height of 10.2, a diagonal of about 17.44, and so a radius of 28.
void CTrigger::updateTestRadius() {
    if (whoTriggers != TRIGGER_BY_HERO && whoTriggers != TRIGGER_BY_ACTOR) return;
    CBoundingBox3D box;
    getBoundingBox(box);
    testRadius = std::ceil(std::sqrt(squaredDistance(box.maximum, box.minimum)) + 10.0f);
}

void CTrigger::slew() {
    // Any slewing switches the trigger off, which also arms a one-shot again.
    triggerState = 0;
    if (gKeyboard->isDown(KEY_CTRL)) {
        // Scaled by the frame time so that sizing runs at the same speed at any frame rate.
        float step = TRIGGER_SIZE_RATE * gFrameSeconds;
        float oldWidth = triggerSize.x;
        if (gKeyboard->isDown(KEY_LEFT)) triggerSize.x -= step;
        if (gKeyboard->isDown(KEY_RIGHT)) triggerSize.x += step;
        if (gKeyboard->isDown(KEY_A)) triggerSize.y -= step;
        if (gKeyboard->isDown(KEY_Q)) triggerSize.y += step;
        if (gKeyboard->isDown(KEY_DOWN)) triggerSize.z -= step;
        if (gKeyboard->isDown(KEY_UP)) triggerSize.z += step;
        if (triggerSize.x < MIN_TRIGGER_SIZE) triggerSize.x = MIN_TRIGGER_SIZE;
        if (triggerSize.y < MIN_TRIGGER_SIZE) triggerSize.y = MIN_TRIGGER_SIZE;
        if (triggerSize.z < MIN_TRIGGER_SIZE) triggerSize.z = MIN_TRIGGER_SIZE;
        if (shape == TRIGGER_SHAPE_CYLINDER) {
            // Keeps a cylinder round. If the width changed, the depth follows it; if only the
            // depth changed, the next line makes the width follow. When both change in one step,
            // the width wins.
            if (triggerSize.x != oldWidth) triggerSize.z = triggerSize.x;
            triggerSize.x = triggerSize.z;
        }
    } else {
        CMorvexActor::slew();
    }
    // Runs after the clamps and the rounding of the cylinder, so that the radius fits the final
    // size.
    updateTestRadius();
}

void CTrigger::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addRaiseEvent("On event", onName);
    list->addRaiseEvent("Off event", offName);
    // The literal counts here and for the shape must match the lengths of their choice tables.
    list->addEnum("Event type", 4, TYPE_CHOICES, &triggerType);
    list->addEnum("What triggers me", TRIGGER_KIND_COUNT, KIND_CHOICES, &whoTriggers);
    list->addEnum("Shape", 2, SHAPE_CHOICES, &shape);
    // Only the fields that the current kind uses are offered. actorTriggerName serves two kinds:
    // an exact name for one, a wildcard pattern for the other.
    switch (whoTriggers) {
    case TRIGGER_BY_ACTOR:
        list->addString("Actor name", actorTriggerName, 80, nullptr);
        break;
    case TRIGGER_BY_MATCHED:
        list->addString("Actor type(s)", actorTriggerTypes, 80, nullptr);
        list->addString("Actor name wildcard", actorTriggerName, 80, nullptr);
        break;
    case TRIGGER_BY_LIGHT:
        list->addFloatRange("Light min", &lightMin, 0.0f, 1.0f, nullptr);
        list->addFloatRange("Light max", &lightMax, 0.0f, 1.0f, nullptr);
        break;
    case TRIGGER_BY_LASER:
        list->addInt("Laser type", &laserType, nullptr);
        break;
    case TRIGGER_BY_DAMAGE:
        list->addFloat("Hitpoints", &hitPoints, nullptr);
        list->addString("Damage actor name wildcard", damageActorWildcard, 100, nullptr);
        break;
    default:
        break;
    }
    if (whoTriggers == TRIGGER_BY_HERO || whoTriggers == TRIGGER_BY_ACTOR ||
        whoTriggers == TRIGGER_BY_MATCHED)
        list->addBool("pressurePlate", &pressurePlate);
    // Offered for all kinds, but for the hero and named-actor kinds the next slew() replaces a
    // value typed here.
    list->addFloat("Test radius", &testRadius, nullptr);
    if (whoTriggers == TRIGGER_BY_BULLET) list->addBool("Auto aim at me", &autoAimAtMe);
}

int CTrigger::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    row = drawHelpText(row, "");
    row = drawHelpText(row, "With CTRL held down, use slew keys to size box.");
    row = drawHelpText(row, "");
    row =
        drawHelpText(row, "Each frame, the trigger either raises the on event, or the off event.");
    row = drawHelpText(row, "Figuring out which of these two events will be raised can be divided");
    row = drawHelpText(
        row, "into two phases.  First we figure out if the trigger is \"active\" on a given");
    row = drawHelpText(
        row, "frame depending on \"who triggers me\".  Next, we decide which event to raise,");
    row = drawHelpText(row, "depending on the trigger type.");
    row = drawHelpText(row, "");
    row = drawHelpText(row, "Description of \"who triggers\" options:");
    for (int kind = 0; kind < TRIGGER_KIND_COUNT; ++kind) {
        row = drawIndented(row, 3, KIND_CHOICES[kind].text);
        for (const char* line : KIND_HELP[kind])
            if (line) row = drawIndented(row, 8, line);
    }
    row = drawIndented(row, 12, "Actor type(s) is a list of actor class names.  All actors");
    row = drawIndented(row, 14, "are of type CMorvexActor");
    row = drawIndented(row, 12, "Actor name is wildcard pattern string specifying an actor name");
    row = drawIndented(row, 14, "to match.  ? and * are supported in the pattern");
    row = drawHelpText(row, "");
    row = drawHelpText(row, "Description of trigger types:");
    for (const auto& lines : TYPE_HELP) {
        row = drawHelpText(row, lines[0]);
        for (int i = 1; i < 4; ++i)
            if (lines[i]) row = drawIndented(row, 8, lines[i]);
    }
    return row;
}

// The order of the calls is the stored layout, so fields may not be moved. From version 7 on every
// kind's fields are stored, with later additions at the end behind a version test; the older
// layout below stores some fields only for the kind that uses them.
void CTrigger::archive() {
    CMorvexActor::archive();
    int32_t version = gVersionCTrigger;
    ioInt(&triggerState, "triggerState");
    ioVector(&triggerSize, "triggerSize");
    ioInt(&triggerType, "triggerType");
    ioString(onName, "onName");
    ioString(offName, "offName");
    if (version >= 7) {
        ioInt(&whoTriggers, "whoTriggers");
        ioString(actorTriggerName, "actorTriggerName");
        ioString(actorTriggerTypes, "actorTriggerTypes");
        ioFloat(&lightMin, "lightMin");
        ioFloat(&lightMax, "lightMax");
        ioInt(&laserType, "laserType");
        ioFloat(&hitPoints, "hitPoints");
        ioInt(&pressurePlate, "pressurePlate");
        // Version 7 data has no radius, so it is derived, which relies on triggerSize and
        // whoTriggers having been read above.
        if (version >= 8)
            ioFloat(&testRadius, "testRadius");
        else
            updateTestRadius();
        if (version >= 9) ioInt(&autoAimAtMe, "autoAimAtMe");
        if (version >= 10) ioInt(&shape, "shape");
        if (version >= 11) ioString(damageActorWildcard, "damageActorWildcard");
        return;
    }
    if (version >= 2) {
        ioInt(&whoTriggers, "whoTriggers");
        ioString(actorTriggerName, "actorTriggerName");
    }
    if (version >= 3) {
        ioFloat(&lightMin, "lightMin");
        ioFloat(&lightMax, "lightMax");
    }
    // These conditions test the whoTriggers value read just before, so that field must come first.
    // A version 4 block has a laser type only if its trigger is of the laser kind.
    if (version >= 4 && whoTriggers == TRIGGER_BY_LASER) ioInt(&laserType, "laserType");
    if (version >= 5 && whoTriggers == TRIGGER_BY_ACTOR)
        ioString(actorTriggerTypes, "actorTriggerTypes");
    if (version >= 5 && whoTriggers == TRIGGER_BY_DAMAGE) ioFloat(&hitPoints, "hitPoints");
    if (version >= 6) ioInt(&pressurePlate, "pressurePlate");
}

void CTrigger::hitByBullet() {
    if (whoTriggers == TRIGGER_BY_BULLET) pendingHit = 1;
}

// An empty wildcard accepts any actor, but a null actor is refused even then. takeDamage() does
// not repeat this test, so the name filter works only if the caller asks here first.
bool CTrigger::acceptsDamageFrom(CMorvexActor* actor) {
    if (actor == nullptr || whoTriggers != TRIGGER_BY_DAMAGE) return false;
    if (damageActorWildcard[0] == 0) return true;
    return wildcardMatch(damageActorWildcard, actor->name, false);
}

// After a counted hit, further hits are ignored until process() has run the pause down, about one
// second. With 30 hit points and hits of 10, the trigger needs three counted hits and so at least
// two full pauses.
void CTrigger::takeDamage(float amount) {
    if (whoTriggers != TRIGGER_BY_DAMAGE || damagePause > 0.0f) return;
    hitPoints -= amount;
    // Kept at 0 so that the property and the console message never show a negative value;
    // process() tests for 0 or less.
    if (hitPoints < 0.0f) hitPoints = 0.0f;
    consolePrintf(gConsole, "%s received %g damage, hitpoints %g\n", name, double(amount),
                  double(hitPoints));
    damagePause = 1.0f;
}
