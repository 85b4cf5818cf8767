// gargoyle.cpp - CGargoyle: the observation test, turning to stone and waking, walking home, the
// strike, the stone tint and its editor drawing, being hurt, cut apart and shattered, and its
// stored properties.
#include "monsters/gargoyle.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "monsters/enemyeffects.h"
#include "sets/set.h"
#include "skeletal/bodypart.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "weapons/firesystem.h"

// Runs a monster whose motion state decides both what it does and whether it can be hurt. In a
// normal frame process advances the motion, reads the state once and switches on it; isUnobserved
// chooses between freezing and moving and leaves returnHome for the branch right after it.
// endFrame then moves and poses the body, and fadeTint shifts its colour. Damage enters through
// takeDamage, where dismember rewrites the record before the hit points and the base class use it.
// setup must fill bones and parts first, since the strike, the aim points and the cutting index
// through them.
const char* const GARGOYLE_PART_NAMES[GARGOYLE_PARTS] = {
    "larm01",   "l4arm01", "rarm01", "r4arm01", "rthigh01", "rshin01",
    "lthigh01", "lshin01", "ass01",  "torso01", "head01",   "tail01"};
const char* const GARGOYLE_BONE_NAMES[GARGOYLE_BONES] = {
    "Bip01 Head",       "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 L Foot",    "Bip01 R Foot",    "Bip01 L Hand",
    "Bip01 R Hand",     "Bip01 Spine",     "Bip01 Spine1",    "Bip01 Spine2"};

namespace {

constexpr float PI = 3.14159265f;
constexpr float FACING_ANGLE = 0.5235988f; // 30 degrees
constexpr float WALK_ANGLE = 0.17453292f;  // 10 degrees
constexpr float STRIKE_DISTANCE = 3.0f;
constexpr float RUN_DISTANCE = 10.0f;
constexpr float HOME_DISTANCE = 1.0f;

} // namespace

CMorvexActor* createCGargoyle() { return new (__FILE__, __LINE__) CGargoyle(); }

CGargoyle::CGargoyle() {
    modelInstance.setModelName("gargoyle.dfm");
    floorRadius = 0.6f;
    collisionRadius = 0.6f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    bloodType = 2;
    hitPoints = 30.0f;
    canBurn = 1;
    // Replaces the random multipliers that CEnemy's constructor drew. This is also the target of
    // every state but stone, so a fresh gargoyle has nothing to fade.
    for (int32_t& channel : scale) channel = GARGOYLE_FULL_TINT;
}

CGargoyle::~CGargoyle() = default;

SActorType* CGargoyle::getActorType() { return &gTypeCGargoyle; }

void CGargoyle::randomize() {}

void CGargoyle::setup() {
    CEnemy::setup();
    modelInstance.scale = sizeScale;
    // The model has to be bound before the skeleton and part lookups below, which use its pointers
    // without a null test.
    modelInstance.preCache();
    CSkeleton* skeleton = modelInstance.getSkeleton();
    for (int i = 0; i < GARGOYLE_BONES; ++i)
        bones[i] = skeleton->findBone(GARGOYLE_BONE_NAMES[i], 1);
    for (int i = 0; i < GARGOYLE_PARTS; ++i)
        parts[i] = modelInstance.getModelPtr()->findPart(GARGOYLE_PART_NAMES[i], 1);
    painSound = 0;
    stoneSound = 0;
}

void CGargoyle::actorDeleted(CMorvexActor* actor) {
    // isUnobserved and the walk home dereference homeBase, so it must not outlive the actor it
    // names.
    if (homeBase == actor) homeBase = nullptr;
    CEnemy::actorDeleted(actor);
}

// --- Stored properties and the sheet -------------------------------------------------------------

void CGargoyle::archive() {
    CEnemy::archive();
    archiveModel(false, gVersionCGargoyle);
    // A version 1 text ends here: the stone colour keeps its default of 128 per channel and
    // homeBase stays as it was.
    if (gVersionCGargoyle < 2) return;
    ioInt(&stoneRed, "stoneRed");
    ioInt(&stoneGreen, "stoneGreen");
    ioInt(&stoneBlue, "stoneBlue");
    ioActorPointer(&homeBase, "homeBase");
    const uintptr_t value = reinterpret_cast<uintptr_t>(homeBase);
    // A marker is no real actor, while the code using homeBase tests it only for null, so it is
    // cleared here.
    if (value >= ACTOR_MARKER_FIRST && value <= ACTOR_MARKER_LAST) {
        homeBase = nullptr;
        propertyIoError("Actor pointer", "homeBase");
    }
}

void CGargoyle::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    list->addInt("Stone red", &stoneRed, nullptr);
    list->addInt("Stone green", &stoneGreen, nullptr);
    list->addInt("Stone blue", &stoneBlue, nullptr);
    list->addActor("Home waypoint", &homeBase, 1, "CWayPoint", nullptr);
}

void CGargoyle::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// --- Points -------------------------------------------------------------------------------------

int CGargoyle::getAimPoints(CVector* points) {
    // Before set-up the bone indices are still -1, and the base class's single box point serves
    // instead. Otherwise the head is given without a part test, so there are one to five points
    // and the caller's array needs room for five.
    if (!modelInstance.modelPtr || bones[eBoneHead] < 0) return CEnemy::getAimPoints(points);
    int count = 0;
    points[count++] = modelInstance.getBoneOrigin(bones[eBoneHead]);
    const struct {
        int part, bone;
    } more[] = {{eLeftArm, eBoneLeftUpperArm},
                {eRightArm, eBoneRightUpperArm},
                {eAss, eBoneSpine},
                {eTorso, eBoneSpine2}};
    for (const auto& m : more)
        if (partPresent(parts[m.part]))
            points[count++] = modelInstance.getBoneOrigin(bones[m.bone]);
    return count;
}

// --- Observation and stone ------------------------------------------------------------------------

bool CGargoyle::isUnobserved() {
    // Cleared on every call, so returnHome holds only for the answer just given; read it right
    // after the call.
    returnHome = 0;
    if (!victim) return false;
    const CVector here = position();
    // Out of reach, the victim's view no longer matters: the gargoyle is free to walk while home
    // is 1 or more away. At home, or without one, the answer is false and the callers freeze it.
    if (distanceBetween(victim->position(), here) > guardDistance) {
        if (homeBase && distanceBetween(homeBase->position(), here) >= HOME_DISTANCE) {
            returnHome = 1;
            return true;
        }
        return false;
    }
    // The bearing from the victim to the gargoyle, with 0 along +z, is compared with the victim's
    // heading. For a victim at the origin with heading 0, a gargoyle at (0, 0, 5) gives a = 0 and
    // is observed; at (5, 0, 0) it gives a = -1.57, below -0.314, and may move.
    const float toMe = std::atan2(here.x - victim->location.x, here.z - victim->location.z);
    const float a = wrapAngle(victim->orient.y - toMe);
    return a < -GARGOYLE_OBSERVED_ANGLE || a > GARGOYLE_OBSERVED_ANGLE;
}

void CGargoyle::turnToStone() {
    // The delay before waking, which process counts down only in frames when nobody observes the
    // stone.
    stoneTimer = enemyRandomFloat(0.0f, 1.0f);
    setState(eStone);
    sayOnce(stoneSound, "gargoyle-stone.wav");
}

bool CGargoyle::facesPoint(const CVector& point) {
    const float toward = std::atan2(point.x - location.x, point.z - location.z);
    // The difference must be wrapped before the comparison: a heading of 3.1 and a bearing of -3.1
    // differ by -6.2 as plain numbers, but by only about 0.08 as angles.
    return std::fabs(wrapAngle(toward - orient.y)) < FACING_ANGLE;
}

void CGargoyle::fadeTint(int32_t state, float dt) {
    for (int i = 0; i < 3; ++i) {
        const int32_t stone = i == 0 ? stoneRed : i == 1 ? stoneGreen : stoneBlue;
        tintTarget[i] = state == eStone ? stone * 256 : GARGOYLE_FULL_TINT;
    }
    // A full fade of 65535 takes about a second at any frame rate. With dt 0.02 the step is 1310,
    // so going from full tint to the default stone value 128 * 256 = 32768 takes 26 frames. The
    // last step is clamped to the target, otherwise the channel would swing around it.
    const int32_t stepSize = int32_t(dt * 65536.0f);
    for (int i = 0; i < 3; ++i) {
        if (scale[i] < tintTarget[i])
            scale[i] = scale[i] + stepSize > tintTarget[i] ? tintTarget[i] : scale[i] + stepSize;
        else if (scale[i] > tintTarget[i])
            scale[i] = scale[i] - stepSize < tintTarget[i] ? tintTarget[i] : scale[i] - stepSize;
    }
}

// --- The frame ------------------------------------------------------------------------------------

void CGargoyle::process() {
    const float dt = gFrameSeconds;
    const int32_t before = currentState();
    // updateTimers stands first in the condition so that the timers run whatever the state. Its
    // zero answer ends the frame only for a stone or shattered body; in other states the frame
    // goes on.
    if (!updateTimers(dt) && (before == eStone || before == eShattered)) return;
    SMotionEvents events;
    advanceMotion(dt, PI, 1.0f, events);
    // Overrides the rate advanceMotion has just set, so it must follow that call. It must also
    // precede the branches below that zero the movement.
    walkSpeed = modelInstance.movement.z;
    const int32_t s = currentState();
    if (!scriptWalk(dt, eStand, eWalk)) {
        switch (s) {
        case eStand:
            chooseVictim(dt);
            if (!isUnobserved()) {
                turnToStone();
            } else if (returnHome) {
                setState(eWalk);
            } else if (victim) {
                const float d = distanceBetween(victim->position(), position());
                if (d < STRIKE_DISTANCE && facesPoint(victim->position())) setState(eStrike);
                if (d >= guardDistance) break;
                if (d >= RUN_DISTANCE)
                    setState(enemyRandomFloat(0.0f, 1.0f) < 0.1f ? eOther : eRun);
                else
                    setState(eWalk);
            } else if (patrol(dt)) {
                setState(eWalk);
            }
            break;
        case eWalk:
        case eRun:
            chooseVictim(dt);
            if (!isUnobserved()) {
                turnToStone();
            } else if (returnHome) {
                modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
                walkToPoint(homeBase->position(), homeBase->getPath(), CVector(0.0f, 0.0f, 0.0f),
                            0.5f, WALK_ANGLE);
            } else if (victim) {
                // The motion's own travel is dropped before steering; its forward part is already
                // kept in walkSpeed.
                modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
                const CVector target = victim->position();
                // On a negative result no new state is requested this frame. The break leaves only
                // the switch, so endFrame and fadeTint still run.
                if (walkToPoint(target, victim->getPath(), CVector(0.0f, 0.0f, 3.0f), 0.5f,
                                WALK_ANGLE) < 0)
                    break;
                const float m = std::hypot(target.x - location.x, target.z - location.z);
                if (m > RUN_DISTANCE) setState(enemyRandomFloat(0.0f, 1.0f) < 0.1f ? eOther : eRun);
                // The timer spaces strikes begun from walking or running at least a second apart.
                // Distance here is measured in x and z only, so height does not count.
                if (m <= STRIKE_DISTANCE && attackTimer <= 0.0f && facesPoint(target)) {
                    setState(eStrike);
                    attackTimer = 1.0f;
                }
                if (m > guardDistance) setState(eStand);
            } else {
                setState(patrol(dt) ? eWalk : eStand);
            }
            break;
        case eStrike: {
            // Runs in every frame of the strike state, each time with a newly drawn amount from 3
            // to 5, and tests the hand's current place in the world.
            SDamageInfo damage = meleeDamage(3.0f, 5.0f);
            hitVictimAt(boneWorld(bones[eBoneRightHand]), 0.4f, damage);
            break;
        }
        case eStone:
            chooseVictim(dt);
            // Being observed pauses stoneTimer without resetting it: with 0.3 s left, a glance
            // delays the waking and the remaining 0.3 s then runs on. A due walk home also counts
            // as unobserved and wakes the stone.
            if (isUnobserved()) {
                stoneTimer -= dt;
                if (stoneTimer < 0.0f) {
                    stoneTimer = 0.0f;
                    setState(eStand);
                    sayOnce(stoneSound, "gargoyle-alive?.wav");
                }
            }
            break;
        default:
            break;
        }
    }
    endFrame(dt);
    // Uses the state read before the switch, so a change requested in this frame does not yet
    // affect the tint target.
    fadeTint(s, dt);
}

int CGargoyle::render() {
    if (!gSit->editing) return CEnemy::render();
    // The lighting mode and light scale belong to the shared set, so both are saved and put back;
    // otherwise whatever is drawn next would take on the stone colour.
    const int32_t previousMode = gSet.lightingOverride;
    const int32_t previousScale[3] = {gSet.actorLightScale[0], gSet.actorLightScale[1],
                                      gSet.actorLightScale[2]};
    gSet.lightingOverride = 3;
    gSet.setActorLightScale(stoneRed * 256, stoneGreen * 256, stoneBlue * 256);
    const int drawn = CEnemy::render();
    gSet.setActorLightScale(previousScale[0], previousScale[1], previousScale[2]);
    gSet.lightingOverride = previousMode;
    return drawn;
}

// --- Damage ---------------------------------------------------------------------------------------

namespace {
// A new untakeable body part carrying the part, flying along the velocity (null: at random).
CBodyPart* cutOff(CGargoyle& g, int32_t part, const CVector* velocity) {
    // The piece is returned without being launched, so the caller can still attach a forearm to it
    // first.
    CBodyPart* piece = createBodyPart(g.position(), g.orient, velocity, &g, 0, 0, g.bloodType);
    g.attachSeveredPart(piece, part, 0);
    piece->dontPickMeUp = 1;
    return piece;
}
} // namespace

void CGargoyle::dismember(SDamageInfo& damage) {
    static const int DRAWN[] = {eLeftArm, eLeftForeArm, eRightArm, eRightForeArm, eHead, eTorso};
    // A blow that can sever but names no part gets one of the six drawn at random; the bounds 0
    // and 5 are inclusive and must follow the length of DRAWN.
    if (damage.severChance > 0.0f && damage.hitPart < 0)
        damage.hitPart = parts[DRAWN[enemyRandomInt(0, 5)]];
    const int32_t hit = damage.hitPart;
    // The sign test keeps a hit on no part (-1) from matching an entry of parts that still holds
    // its default -1.
    const auto is = [&](int which) { return hit >= 0 && hit == parts[which]; };
    bool severable = false;
    for (int which : DRAWN) severable = severable || is(which);
    if (severable && hasModel() && modelInstance.modelPtr && partPresent(hit)) {
        // Head and torso use fixed chances and ignore severChance, so even a blow with severChance
        // 0 can take them off.
        float chance = is(eHead) ? 0.05f : is(eTorso) ? 0.02f : damage.severChance;
        if (gGame->gratuitousDismembermentFlag) chance = 1.0f;
        if (enemyRandomFloat(0.0f, 1.0f) < chance) {
            const bool still = damage.direction.x == 0.0f && damage.direction.y == 0.0f &&
                               damage.direction.z == 0.0f;
            const CVector* along = still ? nullptr : &damage.direction;
            CBodyPart* piece = cutOff(*this, hit, along);
            if (is(eLeftArm)) attachSeveredPart(piece, parts[eLeftForeArm], 0);
            if (is(eRightArm)) attachSeveredPart(piece, parts[eRightForeArm], 0);
            // Arms, forearms and head become separate pieces, and those already lost are skipped.
            // A cut arm differs: its forearm stays on the same piece.
            if (is(eTorso))
                for (int which : {eRightArm, eRightForeArm, eLeftArm, eLeftForeArm, eHead})
                    if (partPresent(parts[which])) cutOff(*this, parts[which], along)->launch();
            piece->launch();
            // Tested after the cutting, so it covers the head cut directly as well as the head
            // lost with the torso.
            if (!partPresent(parts[eHead])) damage.amount = CHARACTER_KILL_AMOUNT;
            damage.bleed *= 7.0f;
        }
    }
    // Applies whether or not anything was cut. An amount of 10 becomes 25 on the head, stays 10 on
    // eAss or eTorso, and becomes 5 elsewhere, including a hit on no part.
    if (is(eHead))
        damage.amount *= 2.5f;
    else if (!is(eAss) && !is(eTorso))
        damage.amount *= 0.5f;
}

void CGargoyle::takeDamage(SDamageInfo& damage) {
    CVector at;
    localToWorld(at, damage.hitPoint);
    for (int i = 0; i < 3; ++i) gFire.addSpark(at, nullptr, 65536, 32768, 0, 65535);
    const int32_t state = currentState();
    if (state == eStone) {
        // The base class still gets the record, but with amount 0 it makes nobody the victim.
        damage.amount = 0.0f;
    } else {
        // Has to come before the subtraction, because it scales the amount in place and may raise
        // it to the kill amount.
        dismember(damage);
        hitPoints -= damage.amount;
        if (hitPoints <= 0.0f) {
            stopSound(painSound);
            hitPoints = 0.0f;
            // Later hits on the remains also end at 0 hit points; this test keeps them from
            // repeating the sound and the burst.
            if (state != eShattered) {
                setState(eShattered, 1);
                playSound("gargoyle-shatter.wav");
                burst(nullptr, -1.0f, 0);
            }
        } else {
            sayOnce(painSound, "gargoyle-hurt?.wav");
        }
    }
    CEnemy::takeDamage(damage);
}
