// emitter.cpp - the emitter: its events, periods and limits, its emissions through the fire
// system, the laser it traces, the fireballs it throws for the vampire boss, editor sizing and
// laser aiming, its property sheet and stored properties.
#include "weapons/emitter.h"

#include <cmath>
#include <cstring>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herotable.h"
#include "props/slewkeys.h"
#include "raster/renderer.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "ui/edtools.h"
#include "weapons/firesystem.h"
#include "weapons/shot.h"

// Turns event conditions and timers into effects: process calls step, step works out whether the
// emitter is on and due, and emit hands one burst of the chosen type to gFire. The visible flag
// that step reads is set by renderBackground and holds the result of the last rebuild. A laser
// skips this path and is traced from render, and a fireball is thrown by launchFireball. In the
// editor, slew and the property sheet work on gEmitterAiming, one object shared by all emitters,
// so its aimed pointer must be cleared when that emitter goes away.
SEmitterAiming gEmitterAiming;

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float LASER_REACH = 100.0f;
constexpr float TARGET_AHEAD = 5.0f;     // a new target starts this far in front
constexpr float FLAME_BURN_REACH = 2.5f; // the local hero catches fire this close
constexpr float SPARK_FLASH_RADIUS = 10.0f;
constexpr int32_t EDITOR_BOX_COLOUR = 251;
constexpr float FIREBALL_ELEVATION = 1.3089969389583334f; // 75 degrees
constexpr float FIREBALL_GRAVITY = 32.0f;
constexpr float FIREBALL_SCATTER = 8.0f;
constexpr float FIREBALL_ABOVE = 5.0f;

// The array length is tied to EMITTER_TYPE_COUNT, so a new type needs a row here, a higher count
// and, unless it emits nothing, a case in emit.
const SPropertyChoice TYPE_CHOICES[EMITTER_TYPE_COUNT] = {
    {"Spark", EMITTER_SPARK},
    {"Smoke", EMITTER_SMOKE},
    {"Fireball", EMITTER_FIREBALL},
    {"Laser", EMITTER_LASER},
    {"Rock", EMITTER_ROCK},
    {"Flame", EMITTER_FLAME},
    {"Popcorn", EMITTER_POPCORN},
    {"Lightning", EMITTER_LIGHTNING},
    {"Blue Spark", EMITTER_BLUE_SPARK},
    {"Point to point lightning", EMITTER_POINT_LIGHTNING},
    {"Sound", EMITTER_SOUND},
};

// buildPropertyList passes the number of rows as a literal 2, so a new row here has to be counted
// there as well.
const SPropertyChoice SFX_CHOICES[] = {
    {"Normal", EMITTER_SFX_NORMAL},
    {"One Shot", EMITTER_SFX_ONE_SHOT},
};

// A sound of the mob, which the game's foul-language setting silences.
bool isMobSound(const char* name) { return hasPrefixFolded(name, "mob"); }

} // namespace

CMorvexActor* createCEmitter() { return new (__FILE__, __LINE__) CEmitter(); }

// Only the name is set here; setup preCaches the model, and only for a Rock.
CEmitter::CEmitter() { rockModel.setModelName("stalrock.kfm"); }

CEmitter::~CEmitter() {
    stopSound();
    destActor = nullptr;
    // gEmitterAiming outlives the emitter, and render and slew compare its pointer with this, so a
    // deleted emitter must not stay in it.
    if (gEmitterAiming.aimed == this) gEmitterAiming.aimed = nullptr;
}

SActorType* CEmitter::getActorType() { return &gTypeCEmitter; }

void CEmitter::stopSound() {
    // A zero handle means no sound. Clearing it after the kill makes a second call harmless, which
    // step relies on, since it calls this on each step while the emitter is off.
    if (soundHandle) gSound.kill(soundHandle);
    soundHandle = 0;
}

void CEmitter::setup() {
    CMorvexActor::setup();
    timeLeft = maxEmitTime;
    if (emitterType == EMITTER_ROCK) rockModel.preCache();
    // A target that is already set is kept; the local hero is only the fallback and may itself be
    // null, which emit checks for.
    if (!destActor) destActor = gLocalHero;
    soundHandle = 0;
    // Stays 0 until renderBackground has run with rebuilding set, so until then an emission needs
    // the on event, or the listener's nearness for a Sound emitter.
    visible = 0;
    prevState = emitterState;
}

void CEmitter::process() { step(gFrameSeconds); }

// The order matters: the events set the state, then the emission uses it, then prevState records
// it, and last the limit or the cycle may change it for the next step.
void CEmitter::step(float dt) {
    CHECK_ACTOR(this);
    int32_t emitNow = visible;
    // While the condition holds, each step refills timeLeft, so the emit-time limit effectively
    // counts from the moment the condition ends. Setting emitNow lets this step emit even when the
    // box is out of view.
    if (std::strcmp(eventOn, "none") != 0 && gEventList.testCondition(eventOn)) {
        emitterState = 1;
        timeLeft = maxEmitTime;
        emitNow = 1;
        gSet.initLightState(this);
    }
    // Tested after the on event, so when both conditions hold the emitter ends up off.
    if (gEventList.testCondition(eventOff)) emitterState = 0;
    if (emitterType == EMITTER_SOUND) {
        // Replaces the view test altogether, the on event's override included: a Sound emitter
        // depends on the listener's distance and not on what is on screen.
        emitNow = isNearListener(location.x, location.y, location.z, EMITTER_HEARING);
        if (!gGame->foulLanguageFlag && isMobSound(wavName)) emitNow = 0;
        if (!emitNow) stopSound();
    }
    if (emitterState) {
        periodTimer += dt;
        // Keeping the remainder holds the average rate: with a period of 0.1 and steps of 0.04 the
        // timer reaches 0.12, emits and goes on from 0.02. A step emits at most once, however long
        // dt is.
        if (periodTimer >= emitPeriod) {
            periodTimer -= emitPeriod;
            // The period has already been taken off the timer, so emissions missed out of view are
            // dropped and do not pile up for when the box is seen again.
            if (emitNow) {
                emit();
                // A sound still playing is left alone, so the emitter's copies never overlap. One
                // Shot also needs prevState 0, that is, an emitter that was off in the previous
                // step.
                if (wavName[0] && !(soundHandle && gSound.isPlaying(soundHandle)) &&
                    (sfxType != EMITTER_SFX_ONE_SHOT || prevState == 0))
                    soundHandle = SfxHandle(playSound(wavName));
            }
        }
    } else {
        stopSound();
    }
    // Must come before the timers below: when the cycle switches the emitter on there, the next
    // step still finds prevState 0 and can tell that it has just come on.
    prevState = emitterState;
    // The cycle swaps the state whenever timeLeft runs out and loads the length of the new phase:
    // with maxEmitTime 2 and maxWaitTime 3 it is on for 2 seconds and off for 3. The overrun of a
    // phase is not carried into the next.
    if (periodicFlag) {
        timeLeft -= dt;
        if (timeLeft <= 0.0f) {
            if (emitterState) {
                emitterState = 0;
                timeLeft = maxWaitTime;
            } else {
                emitterState = 1;
                timeLeft = maxEmitTime;
            }
        }
    } else if (maxEmitTime > 0.0f) {
        // Once used up, timeLeft stays at 0 and the state is forced off on each later step, so
        // only the on event, which refills it, can bring the emitter back. A maxEmitTime of 0
        // skips this branch and sets no limit.
        timeLeft -= dt;
        if (timeLeft <= 0.0f) {
            timeLeft = 0.0f;
            emitterState = 0;
        }
    }
}

// Draws a new intensity on each call, which makes the light flicker; brightness is the same value
// scaled down by 1024, so 20000 gives 19.
void CEmitter::flash(const CVector& at, float radius) {
    setLightPosition(light, at);
    light.intensity = randomInt(0, 0x7fff);
    light.brightness = uint8_t(light.intensity / 1024);
    setLightRadius(light, radius);
    light.shadowMode = 0;
    gSet.addPointLight(light);
}

void CEmitter::emit() {
    const CVector at = position();
    const CVector& size = emitterSize;
    switch (emitterType) {
    case EMITTER_SPARK:
        gFire.addSpark(at, nullptr, 0x4000, 0x10000, 0, 0xffff);
        flash(at, SPARK_FLASH_RADIUS);
        break;
    case EMITTER_SMOKE:
        for (int i = 0; i < 4; ++i) {
            // The offsets run along the world axes and stay within half the width and depth, so
            // turning the emitter does not turn the area the smoke rises from. The box height
            // serves as the rise.
            const float u = randomFloat(-0.5f, 0.5f), w = randomFloat(-0.5f, 0.5f);
            const CVector rise(0.0f, size.y, 0.0f);
            gFire.addSmoke(CVector(at.x + u * size.x, at.y, at.z + w * size.z), 1.0f, &rise,
                           0xffff);
        }
        break;
    case EMITTER_ROCK: {
        // Elevation lies between 45 and 90 degrees and the direction has length 1, so each rock
        // leaves at exactly rockSpeed: at 60 degrees, heading 0 and speed 20 the velocity is about
        // (10, 17.3, 0).
        const float e = randomFloat(PI / 4.0f, PI / 2.0f), a = randomFloat(0.0f, 2.0f * PI);
        const CVector velocity = vecScale(
            CVector(std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e)), rockSpeed);
        gFire.addRock(at, &velocity, &rockModel);
        break;
    }
    case EMITTER_FLAME: {
        CBoundingBox3D box;
        getBoundingBox(box);
        // The point is picked in the emitter's own space and then converted, so unlike the smoke
        // the flames follow its orientation.
        const CVector local(randomFloat(box.minimum.x, box.maximum.x),
                            randomFloat(box.minimum.y, box.maximum.y),
                            randomFloat(box.minimum.z, box.maximum.z));
        CVector point;
        localToWorld(point, local);
        gFire.addGunFlames(point, orient, 2, 1);
        CMorvexActor* hero = actorCast(gLocalHero, gTypeCCharacter.hash);
        // The distance is taken from the emitter's position, not from the random flame point, so a
        // large box does not widen the zone that burns.
        if (hero && vecSub(hero->position(), at).length() < FLAME_BURN_REACH) {
            CVector inHero;
            hero->worldToLocal(inHero, at);
            static_cast<CCharacter*>(hero)->igniteAt(inHero, 0, 1.0f, 1);
        }
        break;
    }
    case EMITTER_POPCORN:
        for (int i = 0; i < 4; ++i) gFire.addPopcorn(at, nullptr);
        break;
    case EMITTER_LIGHTNING:
        gFire.addLightningBolt(at, size.y, 0, size.x * 0.5f);
        flash(CVector(at.x, at.y + size.y * 0.5f, at.z), size.y);
        break;
    case EMITTER_BLUE_SPARK:
        gFire.addSpark(at, nullptr, 0x4000, 0x10000, 1, 0xffff);
        break;
    case EMITTER_POINT_LIGHTNING:
        if (destActor) {
            CBoundingBox3D box;
            destActor->getBoundingBox(box);
            CVector centre;
            // Aims at the middle of the target's box, not at its origin; the box is in the
            // target's own space, hence the conversion.
            destActor->localToWorld(centre, box.centre());
            gFire.addLightningBoltBetween(at, centre, 0, 0.0f, 4.0f);
        }
        break;
    default: // Fireball, Laser, Sound and unknown types emit nothing
        break;
    }
}

// Solves the ballistic path for the launch speed that carries the ball through the scattered aim
// point at the fixed elevation. The square of the speed is g h h / (2 cos2 (h tan - dy)), with h
// the horizontal distance and dy the height difference. For h = 20 and dy = 5 it comes to about 37
// units per second.
void CEmitter::launchFireball(CEmitter* emitter) {
    const CVector at = emitter->position();
    CMorvexActor* hero = closestHeroToPoint(at);
    CVector d = vecSub(hero->position(), at);
    d.y += FIREBALL_ABOVE;
    d.x += randomFloat(-FIREBALL_SCATTER, FIREBALL_SCATTER);
    d.z += randomFloat(-FIREBALL_SCATTER, FIREBALL_SCATTER);
    const double theta = FIREBALL_ELEVATION;
    const double yaw = std::atan2(double(d.x), double(d.z));
    const double h = std::sqrt(double(d.x) * d.x + double(d.z) * d.z);
    const double c = std::cos(theta);
    const double k = 2.0 * c * c * (h * std::tan(theta) - double(d.y));
    // At this angle no speed reaches a point on or above the launch line, and k is then zero or
    // negative. The test also keeps the division and the square root below valid.
    if (!(k > 0.0)) return;
    const double speed = std::sqrt(double(FIREBALL_GRAVITY) * h * h / k);
    const CVector velocity(float(speed * std::sin(yaw) * c), float(speed * std::sin(theta)),
                           float(speed * std::cos(yaw) * c));
    gFire.addFireball(at, &velocity, 0, 0);
}

int CEmitter::render() {
    CHECK_ACTOR(this);
    if (gRenderer->getShadowMode()) return 0;
    if (emitterType == EMITTER_LASER && emitterState) {
        // The ray query is shared state: it is reset before the emitter excludes itself, and again
        // after the trace so that the exclusion does not reach later queries.
        gSet.resetRayQuery();
        gSet.ignore(this);
        SLaserInfo info;
        info.kind = laserType;
        info.red = laserR;
        info.green = laserG;
        info.blue = laserB;
        info.intensity = 1.0f;
        info.checkFriend = 0;
        info.showSpot = 0;
        CVector beam;
        rotateToWorld(beam, CVector(0.0f, 0.0f, LASER_REACH));
        gFire.traceShot(position(), beam, info, 0);
        gSet.resetRayQuery();
        return 1;
    }
    if (gSit->editing) {
        setRenderTransform();
        drawBoundingBox(EDITOR_BOX_COLOUR);
        restoreRenderTransform();
        if (emitterType == EMITTER_LASER && gEmitterAiming.targetMode &&
            gEmitterAiming.aimed == this && gSit->selectedActor == this)
            gEdTools->drawCrossAt(1.0f, gEdTools->pointerColour(), gEmitterAiming.targetPosition,
                                  gEmitterAiming.targetAngles);
    }
    return 0;
}

void CEmitter::renderBackground(int rebuilding) {
    // Between rebuilds the old value stays, and step keeps using it.
    if (gRenderer->getShadowMode() || !rebuilding) return;
    CBoundingBox3D world;
    SCollisionInfo box;
    visible = getCollisionShape(world, box, 1).isVisible() ? 1 : 0;
}

CBoundingBox3D& CEmitter::getBoundingBox(CBoundingBox3D& box) {
    // The origin sits at the centre of the base. A size of (1, 1, 1) gives (-0.5, -0.1, -0.5) to
    // (0.5, 1.1, 0.5).
    box.minimum = CVector(-emitterSize.x * 0.5f, -0.1f, -emitterSize.z * 0.5f);
    box.maximum = CVector(emitterSize.x * 0.5f, emitterSize.y + 0.1f, emitterSize.z * 0.5f);
    return box;
}

int CEmitter::getCollisionType(SCollisionInfo&) { return 0; }

void CEmitter::slew() {
    // Target mode is one switch for all emitters, so slewing a Spark, for instance, ends it for
    // the lasers too. With the mode off, aimed is cleared, and the next laser slewed in target
    // mode starts a fresh target.
    if (emitterType != EMITTER_LASER) gEmitterAiming.targetMode = 0;
    if (!gEmitterAiming.targetMode) gEmitterAiming.aimed = nullptr;
    if (gKeyboard->isDown(SLEW_KEY_CTRL)) {
        const float step = EMITTER_SIZE_RATE * gFrameSeconds;
        if (gKeyboard->isDown(SLEW_KEY_LEFT)) emitterSize.x -= step;
        if (gKeyboard->isDown(SLEW_KEY_RIGHT)) emitterSize.x += step;
        if (gKeyboard->isDown(SLEW_KEY_A)) emitterSize.y -= step;
        if (gKeyboard->isDown(SLEW_KEY_Q)) emitterSize.y += step;
        if (gKeyboard->isDown(SLEW_KEY_DOWN)) emitterSize.z -= step;
        if (gKeyboard->isDown(SLEW_KEY_UP)) emitterSize.z += step;
        for (float* side : {&emitterSize.x, &emitterSize.y, &emitterSize.z})
            if (!(*side >= EMITTER_MIN_SIZE)) *side = EMITTER_MIN_SIZE;
        return;
    }
    if (!gEmitterAiming.targetMode) {
        CMorvexActor::slew();
        return;
    }
    // Taken over only when the aimed laser changes; otherwise the target keeps the place it was
    // moved to.
    if (gEmitterAiming.aimed != this) {
        gEmitterAiming.aimed = this;
        localToWorld(gEmitterAiming.targetPosition, CVector(0.0f, 0.0f, TARGET_AHEAD));
        gEmitterAiming.targetAngles = orient;
    }
    // The slew keys move the target: the emitter stands in for it during the base's move.
    const CVector here = position();
    location.x = gEmitterAiming.targetPosition.x;
    location.y = gEmitterAiming.targetPosition.y;
    location.z = gEmitterAiming.targetPosition.z;
    orient = gEmitterAiming.targetAngles;
    updateOrientation();
    CMorvexActor::slew();
    gEmitterAiming.targetPosition = position();
    gEmitterAiming.targetAngles = orient;
    location.x = here.x;
    location.y = here.y;
    location.z = here.z;
    // Pitch and yaw that point the local z axis, along which render sends the beam, at the target.
    // A target 5 up and 5 ahead in z gives a pitch of -45 degrees and a yaw of 0.
    const CVector d = vecSub(gEmitterAiming.targetPosition, here);
    orient =
        CVector(-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0.0f);
    updateOrientation();
}

// Which rows appear depends on the type and flags at the time of the call, so the list must be
// built again before a changed type shows its own rows.
void CEmitter::buildPropertyList(CActorPropertyList* list) {
    CMorvexActor::buildPropertyList(list);
    list->addEnum("Emitter type", EMITTER_TYPE_COUNT, TYPE_CHOICES, &emitterType);
    list->addBool("State", &emitterState);
    list->addFloat("Max Emit Time", &maxEmitTime, nullptr);
    if (emitterType != EMITTER_LASER)
        list->addFloatRange("Emit period", &emitPeriod, 0.0f, 9999.0f, nullptr);
    list->addCondition("On event", eventOn);
    list->addCondition("Off event", eventOff);
    if (emitterType == EMITTER_LASER) {
        list->addInt("Laser R", &laserR, nullptr);
        list->addInt("Laser G", &laserG, nullptr);
        list->addInt("Laser B", &laserB, nullptr);
        list->addInt("Laser Type", &laserType, nullptr);
        list->addBool("Slew target mode", &gEmitterAiming.targetMode);
        if (gEmitterAiming.targetMode && gEmitterAiming.aimed == this)
            list->addVector("Target", &gEmitterAiming.targetPosition, nullptr);
    }
    if (emitterType == EMITTER_ROCK) {
        list->addKeyframedModel("Model file (.kfm)", &rockModel, 0);
        list->addFloat("Speed", &rockSpeed, nullptr);
    }
    list->addBool("Periodic", &periodicFlag);
    if (periodicFlag) list->addFloat("Off time", &maxWaitTime, nullptr);
    if (emitterType == EMITTER_POINT_LIGHTNING)
        list->addActor("Actor to fry", &destActor, 1, "CMorvexActor", nullptr);
    list->addSound("Sound", wavName);
    list->addEnum("Sound type", 2, SFX_CHOICES, &sfxType);
}

int CEmitter::showEditorHelp(int row) {
    row = CMorvexActor::showEditorHelp(row);
    return drawHelpText(row + 11, "With CTRL held down, use slew keys to size box.");
}

void CEmitter::addFilesToExtractList(std::FILE* list) {
    if (emitterType == EMITTER_ROCK) rockModel.writeRefs(list);
}

// The order of the calls is the stored format. The type comes first because it decides whether the
// laser fields follow. A field newer than the stored version is skipped and keeps its value, so
// version 2 data leaves maxEmitTime as it was. A new field needs a higher version and its own
// test.
void CEmitter::archive() {
    CMorvexActor::archive();
    const int32_t version = gVersionCEmitter;
    ioInt(&emitterType, "emitterType");
    ioVector(&emitterSize, "emitterSize");
    ioString(eventOn, "eventOn");
    ioString(eventOff, "eventOff");
    if (version >= 2) ioInt(&emitterState, "emitterState");
    if (emitterType == EMITTER_LASER) {
        ioInt(&laserR, "laserR");
        ioInt(&laserG, "laserG");
        ioInt(&laserB, "laserB");
        if (version >= 3) ioInt(&laserType, "laserType");
    }
    if (version >= 3) {
        ioFloat(&maxEmitTime, "maxEmitTime");
        ioFloat(&emitPeriod, "emitPeriod");
    }
    if (version >= 4) {
        ioModelInstanceName(&rockModel, "modelName");
        ioFloat(&rockSpeed, "rockSpeed");
    }
    if (version >= 5) {
        ioInt(&periodicFlag, "periodicFlag");
        ioFloat(&maxWaitTime, "maxWaitTime");
    }
    if (version >= 6) ioActorPointer(&destActor, "destActor");
    if (version >= 7) {
        ioString(wavName, "wavName");
        ioInt(&sfxType, "sfxType");
    }
}

void CEmitter::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    // Keeps emit from calling into a deleted target; the bolt type then emits nothing until it has
    // a target again.
    if (actor && actor == destActor) destActor = nullptr;
}
