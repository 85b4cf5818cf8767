// turret.cpp - the gun turret: its states, tracking, turning and sweep, its shots and firing
// loop, its frames, drawing and box, hand aiming, the property sheet and stored properties.
#include "weapons/turret.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "actors/trigger.h"
#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "game/controls.h"
#include "game/game.h"
#include "scene/floatmath.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "weapons/firearms.h"
#include "weapons/firesystem.h"
#include "weapons/itemmodel.h"
#include "weapons/shot.h"

namespace {

// Runs a gun turret as a five-state machine stepped once per frame. process hands the frame time
// to step, which moves between the states, turns the head through track or sweep, and only then
// traces the laser, so the beam follows this step's direction. track and sweep both turn through
// turnToward and shoot through fire, while hand aiming writes orient directly in reflectBeam. The
// same state and timer also drive getCurFrame, which picks the animation frame for render and
// getBoundingBox. Code here that changes orient for use within the step calls updateOrientation
// afterwards, because the transforms depend on it.
constexpr float PI = 3.14159265358979f;
constexpr float ZONE_MARGIN = 15.0f;      // the guard zone's box is widened so for candidates
// turnToward compares the angle left after its turn with this, about 0.06 degrees, so float
// rounding cannot keep a finished turn from counting as aimed.
constexpr float AIMED = 0.001f;           // radians
constexpr float FIRE_LOOP_SECONDS = 1.0f; // firing goes on after the last sighting
constexpr int32_t SHOT_LOOP_FRAMES = 2;
constexpr float FLASH_DROP = 0.125f;
// Scales the time sweep gives to turnToward, not the angle: at the default 30 degrees per second a
// patrol turns at 10.
constexpr float PATROL_SPEED = 1.0f / 3.0f;
constexpr float PATROL_STEP = 5.0f; // a new sweep point lies farther than this from the old
constexpr int PATROL_DRAWS = 5;
constexpr float GRIP = -4.0f; // the hand aimer's grip along the turret's z axis

const SPropertyChoice STATE_CHOICES[] = {
    {"Inactive", TURRET_INACTIVE}, {"Charging", TURRET_CHARGING},    {"Active", TURRET_ACTIVE},
    {"Patrol", TURRET_PATROL},     {"PowerDown", TURRET_POWER_DOWN},
};

// The game's debug pick-up switch (set by a debug key).
// STAND-IN: the game's debug pick-up switch replaces this; until it exists it is off.
bool debugPickUpOn() { return false; }

// Pitch and heading of a direction (pitch positive downward, as the actors' angles turn).
CVector aimAngles(const CVector& d) {
    // The minus sign makes down positive: for d = (0, -1, 1) atan2 gives -45 degrees and the pitch
    // becomes +45. Heading is measured from the z axis toward x, so (1, 0, 0) gives 90 degrees.
    return CVector(-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0.0f);
}

bool inside(const CBoundingBox3D& box, const CVector& p) {
    // Both ends count as inside. The box and the point must be in the same frame, which is why
    // track converts points before some of its tests.
    return p.x >= box.minimum.x && p.x <= box.maximum.x && p.y >= box.minimum.y &&
           p.y <= box.maximum.y && p.z >= box.minimum.z && p.z <= box.maximum.z;
}

// The box of the model at a frame, in its own frame.
CBoundingBox3D frameBox(CKeyFramedModelInstance& model, float frame) {
    CBoundingBox3D box;
    itemModelBox(model, box);
    const CKeyFramedModel* m = model.getModelPtr();
    // A box stored for the frame replaces the whole model's box. The cast drops the fraction, so
    // frame 3.7 uses the box of frame 3.
    if (m->frameCount > 0 && m->frameBounds) box = m->frameBounds[m->clampFrame(int32_t(frame))];
    return box;
}

} // namespace

CMorvexActor* createCTurret() { return new (__FILE__, __LINE__) CTurret(); }

CTurret::CTurret() {
    model.setModelName("gturret_head.kfm");
    tripodModel.setModelName("gturret_tripod.kfm");
    // Used twice: fire makes the bullet's segment this long, and the base's traceBullet uses it as
    // the length of the aiming laser.
    range = 200.0f;
    pierces = 0;
    refireTimer = 0.0f;
}

CTurret::~CTurret() {
    // A handle of 0 means no sound, so only sounds that were started are killed.
    if (loopSound) gSound.kill(loopSound);
    if (animSound) gSound.kill(animSound);
    loopSound = animSound = 0;
}

SActorType* CTurret::getActorType() { return &gTypeCTurret; }

void CTurret::setup() {
    model.preCache();
    tripodModel.preCache();
    CWeapon::setup();
    const CKeyFramedModel* head = model.getModelPtr();
    // The last frame is the one getCurFrame gives in Active and Patrol, so the muzzle is measured
    // on the fully raised head. A model without frames leaves muzzleOffset as it was.
    const int32_t* vertices =
        head->frameCount > 0 ? head->getFrameVertices(head->frameCount - 1) : nullptr;
    if (vertices && head->vertexCount > 0) {
        int best = 0;
        float bestScore = 0.0f;
        for (int v = 0; v < head->vertexCount; ++v) {
            // Picks the vertex farthest forward, with height as a smaller bonus: y 100, z 500
            // scores 520, but y 300, z 470 scores 530 and wins.
            const float score = 0.2f * float(vertices[v * 3 + 1]) + float(vertices[v * 3 + 2]);
            // The first vertex is taken whatever its score, since scores can be negative; on a tie
            // the earlier vertex stays.
            if (v == 0 || score > bestScore) {
                best = v;
                bestScore = score;
            }
        }
        // Frame vertices are integers in 1/256 units, so 512 becomes 2.0.
        muzzleOffset =
            CVector(float(vertices[best * 3]) / 256.0f, float(vertices[best * 3 + 1]) / 256.0f,
                    float(vertices[best * 3 + 2]) / 256.0f);
    }
    shotsPending = 0;
    loopSound = animSound = 0;
}

float CTurret::getCurFrame(CKeyFramedModelInstance& of) {
    float fraction = 0.0f;
    switch (state) {
    case TURRET_INACTIVE:
        fraction = 0.0f;
        break;
    case TURRET_CHARGING:
        // timer counts down from chargeTime, so the fraction rises: with chargeTime 3 and 0.75
        // seconds left it is 0.75. The test keeps a charge time of 0 from dividing by zero.
        fraction = chargeTime > 0.0f ? 1.0f - timer / chargeTime : 0.0f;
        break;
    case TURRET_ACTIVE:
    case TURRET_PATROL:
        fraction = 1.0f;
        break;
    case TURRET_POWER_DOWN:
        // The same animation backwards: timer falls from powerDownTime to 0, and the fraction
        // falls with it from 1 to 0.
        fraction = powerDownTime > 0.0f ? timer / powerDownTime : 0.0f;
        break;
    default:
        GTFO("CTurret::getCurFrame - invalid state");
    }
    // timer and the state times are stored and edited separately, so their quotient can lie
    // outside 0..1; without the clamp the frame could run past the model's last one.
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    if (!of.model) of.preCache();
    const int32_t frames = of.getModelPtr()->frameCount;
    // An 11-frame model at fraction 0.75 gives frame 7.5. A model of one frame or none gives 0.
    return frames > 1 ? fraction * float(frames - 1) : 0.0f;
}

void CTurret::process() { step(gGame->getFrameTime()); }

void CTurret::step(float dt) {
    CHECK_ACTOR(this);
    // Cleared first, so the laser shows only in steps where Active or Patrol sets it again below.
    laserOn = 0;
    switch (state) {
    case TURRET_INACTIVE:
        // Written again in each Inactive step, so a direction left from elsewhere does not last in
        // this state.
        orient = homeOrient;
        updateOrientation();
        if (gEventList.testCondition(activateEvent)) {
            state = TURRET_CHARGING;
            timer = chargeTime;
            if (animSound) gSound.kill(animSound);
            animSound = SfxHandle(playSound("turret-ani?.wav"));
        } else {
            timer = 0.0f;
        }
        break;
    case TURRET_CHARGING:
        // The event is not tested while charging: a charge once begun runs to its end, and Active
        // then decides whether to go on to Patrol.
        timer -= dt;
        if (timer <= 0.0f) {
            state = TURRET_ACTIVE;
            timer = 0.0f;
            // Lets the first target be fired at without waiting out an old delay.
            refireTimer = 0.0f;
        }
        break;
    case TURRET_ACTIVE:
        laserRed = 255, laserGreen = 0, laserBlue = 0;
        laserOn = 1;
        // The step that sees the condition turn false only switches state; the sweep begins with
        // the next one.
        if (!gEventList.testCondition(activateEvent)) {
            state = TURRET_PATROL;
            timer = patrolTime;
        } else {
            track(dt);
            timer = 0.0f;
        }
        break;
    case TURRET_PATROL:
        laserRed = 0, laserGreen = 255, laserBlue = 0;
        laserOn = 1;
        if (gEventList.testCondition(activateEvent)) {
            state = TURRET_ACTIVE;
            timer = 0.0f;
            refireTimer = 0.0f;
        } else {
            timer -= dt;
            if (timer <= 0.0f) {
                state = TURRET_POWER_DOWN;
                timer = powerDownTime;
                if (animSound) gSound.kill(animSound);
                animSound = SfxHandle(playSound("turret-ani?.wav"));
            } else {
                sweep(dt);
            }
        }
        break;
    case TURRET_POWER_DOWN:
        // The event is not tested here either: the turret has to reach Inactive before it can
        // charge again.
        timer -= dt;
        if (timer <= 0.0f) {
            state = TURRET_INACTIVE;
            timer = 0.0f;
            orient = homeOrient;
        } else {
            CQuat from, to;
            from.setAngles(orient);
            to.setAngles(homeOrient);
            // timer + dt is the time that was left before this step. Taking twice the even share
            // makes the return fast at first and slow at the end: with small steps the angle left
            // falls with the square of the time left, so halfway through about a quarter remains.
            // The branch above sets the exact home angles at the end.
            CQuat::slerp(from, to, 2.0f * dt / (timer + dt)).getAngles(orient);
        }
        updateOrientation();
        break;
    default:
        GTFO("CTurret::process - invalid state");
    }
    if (laserOn) traceBullet();
    // Both timers may run below zero, so the tests on them in this code ask for <= 0 or > 0, not
    // for equality.
    refireTimer -= dt;
    fireLoopTimer -= dt;
    // fireLoopTimer is set only by track, so shotsPending is what sounds the loop for shots fired
    // by hand. The count can go negative while fireLoopTimer runs; that does no harm, as fire
    // assigns it rather than adding to it.
    if (shotsPending > 0 || fireLoopTimer > 0.0f) {
        --shotsPending;
        const float frequency = randomFloat(0.9f, 1.11111f);
        if (loopSound && gSound.isPlaying(loopSound)) {
            setSfxFreq(loopSound, frequency);
        } else {
            char name[SFX_NAME_SIZE];
            std::snprintf(name, sizeof name, "turret-loop.wav * %f", double(frequency));
            loopSound = SfxHandle(playSoundTracked(name));
        }
    } else if (loopSound && gSound.isPlaying(loopSound)) {
        // Zeroing the handle makes the tail play once per burst, since this branch needs a playing
        // loop.
        gSound.kill(loopSound);
        loopSound = 0;
        playSound("turret-tail.wav");
    }
}

void CTurret::track(float dt) {
    if (!guardZoneTriggerPtr) {
        consolePrintf(gConsole, "%s has no guard trigger!\n", name);
        return;
    }
    CMorvexActor& zone = *guardZoneTriggerPtr;
    CBoundingBox3D zoneBox;
    zone.getBoundingBox(zoneBox);
    CBoundingBox3D wide;
    SCollisionInfo boxShape;
    // Two boxes serve two tests: wide, compared with actor positions in the world, is a rough
    // first filter, and zoneBox, in the zone's own frame, is the exact test of the aim point. The
    // second therefore holds for a rotated zone too.
    zone.getCollisionShape(wide, boxShape, 1);
    wide.minimum = vecSub(wide.minimum, CVector(ZONE_MARGIN, ZONE_MARGIN, ZONE_MARGIN));
    wide.maximum = vecAdd(wide.maximum, CVector(ZONE_MARGIN, ZONE_MARGIN, ZONE_MARGIN));
    CMorvexActor* winner = nullptr;
    CVector winnerPoint;
    float least = 0.0f;
    const SActorList& actors = gSet.actors;
    for (int32_t i = 0; i < actors.count; ++i) {
        CMorvexActor* actor = actors.actors[i];
        if (actor == this || !isActorOfType(actor, allowedVictimTypes)) continue;
        // An actor standing still is passed over, even inside the zone.
        if (!inside(wide, actor->position()) || !actor->isMoving()) continue;
        CVector points[ACTOR_MAX_AIM_POINTS];
        CVector local;
        if (actor->getAimPoints(points) > 0) {
            local = points[0];
        } else {
            CBoundingBox3D box;
            actor->getBoundingBox(box);
            local = box.centre();
        }
        CVector point, inZone;
        actor->localToWorld(point, local);
        if (!inside(zoneBox, zone.worldToLocal(inZone, point))) continue;
        CVector inTurret;
        // In the turret's own frame the angles are measured from where the head points now, so
        // their length is the turning still needed. Pitch 0.1 with heading 0.2 gives about 0.22
        // and beats a target at heading 0.3.
        worldToLocal(inTurret, point);
        const CVector angles = aimAngles(inTurret);
        if (angles.x < TURRET_PITCH_LOW || angles.x > TURRET_PITCH_HIGH) continue;
        const float turning = angles.length();
        // With <= the later actor in the set's list wins a tie.
        if (!winner || turning <= least) {
            winner = actor;
            winnerPoint = point;
            least = turning;
        }
    }
    if (!winner) {
        // Without a target sweep still shoots on in the last direction until fireLoopTimer runs
        // out.
        sweep(dt);
        return;
    }
    turnToward(winnerPoint, dt);
    // The result of turnToward is not awaited: bullets leave along the head's present direction
    // while it is still turning.
    if (refireTimer <= 0.0f) fire();
    fireLoopTimer = FIRE_LOOP_SECONDS;
}

bool CTurret::turnToward(const CVector& point, float step) {
    CVector aim = aimAngles(vecSub(point, position()));
    aim.x = std::clamp(aim.x, TURRET_PITCH_LOW, TURRET_PITCH_HIGH);
    // The largest turn in radians, applied to pitch and heading separately: 30 degrees per second
    // over 0.1 seconds allows 3 degrees, or 0.052.
    const float limit = rotateDegPerSec * PI / 180.0f * step;
    float dp = wrapAngle(aim.x - orient.x), dh = wrapAngle(aim.y - orient.y);
    const float turnP = std::clamp(dp, -limit, limit), turnH = std::clamp(dh, -limit, limit);
    orient.x += turnP;
    orient.y += turnH;
    updateOrientation();
    // What is left after the turn decides the result: a gap of 5 degrees with a limit of 3 leaves
    // 2 and gives false, and the next equal step closes it and gives true.
    dp -= turnP;
    dh -= turnH;
    return std::fabs(dp) < AIMED && std::fabs(dh) < AIMED;
}

void CTurret::sweep(float dt) {
    // The head stands still while the burst after the last sighting runs out; patrol turning
    // resumes afterwards.
    if (fireLoopTimer > 0.0f) {
        if (refireTimer <= 0.0f) fire();
        return;
    }
    if (!guardZoneTriggerPtr) return;
    if (!turnToward(patrolPoint, dt * PATROL_SPEED)) return;
    CMorvexActor& zone = *guardZoneTriggerPtr;
    CBoundingBox3D box;
    zone.getBoundingBox(box);
    const CVector old = patrolPoint;
    // If no draw lands farther than PATROL_STEP, the last one is kept, so a small zone cannot hold
    // the loop.
    for (int draw = 0; draw < PATROL_DRAWS; ++draw) {
        const float rx = randomFloat(0.1f, 0.9f), rz = randomFloat(0.1f, 0.9f);
        // Blends the box's ends on its floor, staying a tenth of the width clear of the sides:
        // from -10 to 10, rx = 0.25 gives 5.
        const CVector local(rx * box.minimum.x + (1.0f - rx) * box.maximum.x, box.minimum.y,
                            rz * box.minimum.z + (1.0f - rz) * box.maximum.z);
        zone.localToWorld(patrolPoint, local);
        if (vecSub(patrolPoint, old).length() > PATROL_STEP) break;
    }
}

int CTurret::fire() {
    CHECK_ACTOR(this);
    SBulletTrace bullet;
    bullet.weapon = this;
    bullet.friendRule = eFriendHarm;
    bullet.damageKind = 101;
    bullet.dismember = 1.0f;
    CVector muzzle;
    // Fills the muzzle and the bullet's two ends, so it must come before the trace and the flash.
    shotSegment(*this, CVector(0.0f, 0.0f, range), 0.0f, muzzle, bullet.start, bullet.end);
    traceWeaponBullet(bullet);
    gFire.addMuzzleFlash(CVector(muzzle.x, muzzle.y - FLASH_DROP, muzzle.z), matrix);
    shotsPending = SHOT_LOOP_FRAMES;
    // fire only starts the delay; track and sweep check it before they call.
    refireTimer = fireDelayTime;
    return 1;
}

float CTurret::getDamage() { return randomFloat(10.0f, 15.0f); }

void CTurret::getMuzzlePoint(CVector& point) { point = muzzleOffset; }

int CTurret::render() {
    CHECK_ACTOR(this);
    const bool visible = drawItemModel(*this, model, getCurFrame(model));
    if (tripodModel.model && tripodModel.getModelPtr()->partCount > 0) {
        // drawItemModel draws with the actor's transform, so the home angles are swapped in for
        // the tripod. The head's angles must be restored with updateOrientation, or later aiming
        // and shots would use the tripod's direction.
        const CVector turned = orient;
        orient = homeOrient;
        updateOrientation();
        drawItemModel(*this, tripodModel, getCurFrame(tripodModel));
        orient = turned;
        updateOrientation();
    }
    return visible ? 1 : 0;
}

CBoundingBox3D& CTurret::getBoundingBox(CBoundingBox3D& box) {
    box = frameBox(model, getCurFrame(model));
    const CBoundingBox3D tripod = frameBox(tripodModel, getCurFrame(tripodModel));
    CMatrix home;
    home.setRotation(homeOrient);
    // The tripod's corners go from its own frame through homeOrient to the world and then into the
    // head's frame, in which the result is given. All eight are needed, since turning the box can
    // make any of them the outermost.
    for (int corner = 0; corner < 8; ++corner) {
        CVector point, turned, inHead;
        home.transformVector(turned, tripod.getCorner(point, corner));
        worldToLocal(inHead, vecAdd(position(), turned));
        box.addPoint(inHead);
    }
    return box;
}

void CTurret::archive() {
    CWeapon::archive();
    ioEulerAngles(&homeOrient, "homeOrient");
    ioInt(&state, "state");
    // The state picks the frame and the step; anything else is a damaged block.
    if (gActorIo.mode == ACTOR_IO_READ && (state < TURRET_INACTIVE || state > TURRET_POWER_DOWN))
        propertyIoError("Integer value", "state");
    ioString(activateEvent, "activateEvent");
    ioFloat(&chargeTime, "chargeTime");
    ioFloat(&patrolTime, "patrolTime");
    ioFloat(&powerDownTime, "powerDownTime");
    ioFloat(&fireDelayTime, "fireDelayTime");
    ioFloat(&timer, "timer");
    ioActorPointer(&guardZoneTriggerPtr, "guardZoneTriggerPtr");
    ioString(allowedVictimTypes, "allowedVictimTypes");
    ioFloat(&rotateDegPerSec, "rotateDegPerSec");
    // Older blocks lack the value, so the field keeps what it held, 0 from its initializer.
    if (gVersionCTurret >= 2) ioInt(&canManualAim, "canManualAim");
}

void CTurret::buildPropertyList(CActorPropertyList* list) {
    CWeapon::buildPropertyList(list);
    list->addEnum("State", 5, STATE_CHOICES, &state);
    list->addCondition("Activate event", activateEvent);
    list->addFloatRange("Charge time", &chargeTime, 0.0f, 99999.0f, nullptr);
    list->addFloatRange("Patrol time", &patrolTime, 0.0f, 99999.0f, nullptr);
    list->addFloatRange("Power down time", &powerDownTime, 0.0f, 99999.0f, nullptr);
    list->addFloatRange("Fire delay time", &fireDelayTime, 0.0f, 99999.0f, nullptr);
    list->addFloatRange("Rotate speed (deg/sec)", &rotateDegPerSec, 0.0f, 99999.0f, nullptr);
    list->addActor("Guard zone box (trigger)", &guardZoneTriggerPtr, 1, "CTrigger", nullptr);
    list->addString("Allowed victim types", allowedVictimTypes, TURRET_VICTIMS_SIZE, nullptr);
    list->addBool("canManualAim", &canManualAim);
}

void CTurret::slew() {
    CMorvexActor::slew();
    // Without this the next Inactive step would turn a moved turret back to its old angles.
    homeOrient = orient;
}

void CTurret::actorDeleted(CMorvexActor* actor) {
    // track and sweep use this pointer while stepping; once it is null, track prints its message
    // and sweep stops turning.
    if (actor && actor == guardZoneTriggerPtr) guardZoneTriggerPtr = nullptr;
    if (actor && actor == beamHolder) beamHolder = nullptr;
    CWeapon::actorDeleted(actor);
}

int CTurret::getPickupType(CMorvexActor* taker) {
    return debugPickUpOn() ? CWeapon::getPickupType(taker) : 0;
}

void CTurret::getReflectorInfo(SReflectorInfo& info) {
    CWeapon::getReflectorInfo(info);
    if (!canManualAim) return;
    info.held = 1;
    info.holder = beamHolder;
    info.spanMin = GRIP;
    info.spanMax = 0.0f;
    info.bounds[0] = 2.0f * PI;
    info.bounds[1] = -2.0f * PI;
    // Pitch bounds are given relative to the present pitch: at orient.x = 0.2 the holder may go
    // 1.02 further down and 0.72 up.
    info.bounds[2] = TURRET_PITCH_HIGH - orient.x;
    info.bounds[3] = TURRET_PITCH_LOW - orient.x;
}

int CTurret::attachBeam(CMorvexActor* source) {
    if (!canManualAim) return CWeapon::attachBeam(source);
    // One holder at a time: a second request gets 0, even from the present holder, until
    // detachBeam frees the place.
    if (beamHolder) return 0;
    beamHolder = source;
    return 1;
}

void CTurret::detachBeam(CMorvexActor* source) {
    if (!canManualAim) {
        CWeapon::detachBeam(source);
        return;
    }
    if (source == beamHolder) beamHolder = nullptr;
}

int CTurret::reflectBeam(CVector& angles, const SPlayerControls* controls) {
    if (!canManualAim) return CWeapon::reflectBeam(angles, controls);
    if (controls && controls->forward) return 0;
    // The angles are taken as given; the pitch limits reach the holder through getReflectorInfo.
    // They are set before fire, so the shot goes the new way. Null controls aim without firing.
    orient = angles;
    updateOrientation();
    if (controls && controls->fire) fire();
    return 1;
}
