// werewolf.cpp - CWerewolf: its frame (standing, the chase with its leaps, the alpha's phases, the
// contact, bite and claw hits, feeding), the chain, the eyes' blink, being hurt and its stored
// properties and sheet.
#include "monsters/werewolf.h"

#include <cmath>
#include <cstdio>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "game/herotable.h"
#include "monsters/enemyeffects.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "weapons/gore.h"

// Runs a werewolf as a state machine driven by the motion state of its model. process() first
// advances the timers and the motion. It then lets a script walk take over, or acts on the state:
// standing looks for a victim, running chases it, and attack states go through strike(). The chain
// correction comes last, after the shared end of frame. takeDamage() changes the same motion state
// from outside, so a hit can break off a chase or an attack. Bone indices found in setup() place
// the blows, the chain's neck point and the glowing eyes.
const char* const WEREWOLF_BONE_NAMES[WEREWOLF_BONES] = {
    "Bip01 Spine3", "Bip01 L Finger1", "Bip01 R Finger1", "Bip01jaw2", "Bip01 Head"};
// Eye centres in the head bone's frame, where drawEyes() uses them. The two are not mirror images:
// x is -0.28 on one side and 0.35 on the other.
const CVector WEREWOLF_LEFT_EYE(-0.28f, 0.42f, 0.6f);
const CVector WEREWOLF_RIGHT_EYE(0.35f, 0.42f, 0.6f);

namespace {

constexpr float PI = 3.14159265f;
constexpr float WALK_ANGLE = 0.1745329f; // 10 degrees
constexpr float LEAP_ANGLE = 0.3926991f; // pi / 8
constexpr float SWERVE = 0.2617994f;     // pi / 12
// Upper limit for how far from a chained wolf a victim may be; process() takes the smaller of this
// and guardDistance.
constexpr float CHAIN_REACH = 32.0f;
constexpr float WAYPOINT_REACHED = 5.0f;
constexpr int32_t DAMAGE_TYPE_SILVER = 3;
constexpr int32_t DAMAGE_KIND_BEAM = 108;
const char* const TYPE_NAMES[3] = {"Train", "Forest", "Train Alpha"};

// An actor that is not a character never counts as dying or dead.
bool dyingOrDead(CMorvexActor* actor) {
    CCharacter* character = asCharacter(actor);
    return character && character->getDeathState() != 0;
}

void showType(CMorvexActor* owner, CActorProperty*, char* buffer) {
    const int32_t type = static_cast<CWerewolf*>(owner)->type;
    std::snprintf(buffer, PROPERTY_VALUE_SIZE, "%s", type >= 0 && type < 3 ? TYPE_NAMES[type] : "");
}

int editType(CMorvexActor* owner, CActorProperty*) {
    CWerewolf* wolf = static_cast<CWerewolf*>(owner);
    wolf->type = (wolf->type + 1) % 3;
    return 1;
}

} // namespace

CMorvexActor* createCWerewolf() { return new (__FILE__, __LINE__) CWerewolf(); }

CWerewolf::CWerewolf() {
    modelInstance.setModelName("wolfbrn.dfm");
    floorRadius = 1.0f;
    collisionRadius = 2.0f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CWerewolf::~CWerewolf() = default;

SActorType* CWerewolf::getActorType() { return &gTypeCWerewolf; }

void CWerewolf::setup() {
    // The model is cached before its skeleton is asked for, as the bone lookup below needs the
    // skeleton.
    modelInstance.preCache();
    CSkeleton* skeleton = modelInstance.getSkeleton();
    // bones[] follows the order of WEREWOLF_BONE_NAMES, so the bone constants used as indices must
    // keep that order too. A negative index is treated as a missing bone by the aim point, chain
    // and eye code.
    for (int i = 0; i < WEREWOLF_BONES; ++i)
        bones[i] = skeleton->findBone(WEREWOLF_BONE_NAMES[i], 1);
    CEnemy::setup();
    drawNormal = lightUpEyes;
    // A random start in the blink cycle keeps several wolves from blinking in step.
    eyePhase = enemyRandomFloat(0.0f, 1.0f);
    if (type == eTrain) collisionRadius = 1.5f;
    growlSound = 0;
    painSound = 0;
    eatSound = 0;
    growlTimer = enemyRandomFloat(10.0f, 30.0f);
}

// Drops references to an actor about to go, so that no later frame follows a dangling pointer. An
// alpha that loses a way point here stops the game with a fatal error at its next chase.
void CWerewolf::actorDeleted(CMorvexActor* actor) {
    if (chainAnchor == actor) chainAnchor = nullptr;
    if (alpha1 == actor) alpha1 = nullptr;
    if (alpha2 == actor) alpha2 = nullptr;
    CEnemy::actorDeleted(actor);
}

// --- Stored properties and the sheet -------------------------------------------------------------

void CWerewolf::archive() {
    // The order of the calls is the stored layout, with the base class first. A new field needs a
    // higher version and its own test, otherwise older data would be read out of step.
    CEnemy::archive();
    const int32_t version = gVersionCWerewolf;
    ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    if (version < 3) ioFloat(&guardDistance, "guardDistance");
    ioMotionState(&modelInstance, "motion state");
    if (version >= 2) ioInt(&lightUpEyes, "lightUpEyes");
    if (version >= 4) {
        ioActorReference(&chainAnchor, "chainAnchor", 0);
        ioFloat(&chainLength, "chainLength");
    }
    if (version >= 5) {
        ioInt(&type, "type");
        // type picks names and behaviour, so an unknown value falls back to eTrain and is
        // reported.
        if (type < 0 || type > 2) {
            type = eTrain;
            propertyIoError("Werewolf type", "type");
        }
    }
    if (version >= 6) {
        ioInt(&phase, "phase");
        // The chase steps phase modulo 4, so only 0 to 3 are valid.
        if (phase < 0 || phase > 3) {
            phase = 0;
            propertyIoError("Alpha phase", "phase");
        }
        ioFloat(&phaseTimer, "phaseTimer");
        ioActorReference(&alpha1, "alpha1", gTypeCWayPoint.hash);
        ioActorReference(&alpha2, "alpha2", gTypeCWayPoint.hash);
    }
}

void CWerewolf::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    list->addCustom("Type", showType, editType);
    list->addBool("Light up eyes", &lightUpEyes);
    list->addActor("chainAnchor", &chainAnchor, 1, "CMorvexActor", nullptr);
    if (chainAnchor) list->addFloatRange("chainLength", &chainLength, 1.0f, 1000.0f, nullptr);
    // The way points are listed only if the wolf is already an alpha when the list is built.
    if (type == eTrainAlpha) {
        list->addActor("Way Point 1", &alpha1, 1, "CWayPoint", nullptr);
        list->addActor("Way Point 2", &alpha2, 1, "CWayPoint", nullptr);
    }
}

void CWerewolf::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// --- Queries ----------------------------------------------------------------------------------------

int CWerewolf::getAimPoints(CVector* points) {
    if (!modelInstance.modelPtr || bones[eSpine] < 0) return CEnemy::getAimPoints(points);
    return aimAtBone(points, bones[eSpine]);
}

int CWerewolf::getDeathState() {
    // Results are 0 for alive, 1 for dying and 2 for dead. A wasCreated of 2 counts as dead
    // whatever the motion state says.
    if (wasCreated == 2) return 2;
    const int32_t state = currentState();
    return state == eDying ? 1 : state == eDead ? 2 : 0;
}

void CWerewolf::setFollowTarget(CMorvexActor* actor, float minimum, float maximum) {
    // A feeding wolf ignores orders to follow; its present target stays as it was.
    if (currentState() == eFeed) return;
    CEnemy::setFollowTarget(actor, minimum, maximum);
}

void CWerewolf::growl() {
    // The timer is set before the test, so a growl still sounding means another try in 10 seconds,
    // while a newly started one sets 20.
    growlTimer = 10.0f;
    if (soundPlaying(growlSound)) return;
    growlSound = uint32_t(playSound("were?.wav"));
    growlTimer = 20.0f;
}

// --- The chain and the alpha's way points ------------------------------------------------------------

void CWerewolf::applyChain() {
    // The chain pulls only while there is a victim; without one the position is left alone.
    if (!chainAnchor || !victim) return;
    CVector neck(0.0f, 0.0f, 0.0f);
    if (modelInstance.modelPtr && bones[eHeadBone] >= 0)
        modelInstance.boneTransforms[bones[eHeadBone]].transformPoint(neck,
                                                                      CVector(0.0f, -0.3f, 0.0f));
    CVector a;
    worldToLocal(a, chainAnchor->position());
    // An anchor less than 2 units above the wolf's origin holds it fast: the wolf is moved level
    // onto the anchor's spot, whatever chainLength is.
    if (a.y < 2.0f) {
        move(CVector(a.x, 0.0f, a.z));
        return;
    }
    const CVector d(a.x - neck.x, a.y - neck.y, a.z - neck.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    consolePrintf(gConsole, "Chain stretched to %f\n", double(length));
    if (length <= chainLength) return;
    const float h = std::hypot(d.x, d.z);
    // With the height difference fixed, Pythagoras gives the level distance the chain still
    // allows. For chainLength 10 and d.y 6 that is 8; at a level distance of 12 the wolf moves (12
    // - 8) / 12, a third of the way, and ends 8 from the anchor.
    const float square = chainLength * chainLength - d.y * d.y;
    // A negative square means the height alone exceeds the chain, which no level move can cure. A
    // zero h would divide by zero below.
    if (square < 0.0f || h == 0.0f) return;
    const float s = std::sqrt(square);
    if (h > s) move(CVector(d.x * (h - s) / h, 0.0f, d.z * (h - s) / h));
}

// Prefers a way point behind the victim, which is negative z in its own frame, and tries alpha1
// first. If neither is behind, the one farther from the victim wins. The caller must have checked
// victim and both way points for null.
CMorvexActor* CWerewolf::flankingWayPoint() {
    for (CMorvexActor* point : {alpha1, alpha2}) {
        CVector seen;
        victim->worldToLocal(seen, point->position());
        if (seen.z < 0.0f) return point;
    }
    const CVector at = victim->position();
    return distanceBetween(alpha1->position(), at) > distanceBetween(alpha2->position(), at)
               ? alpha1
               : alpha2;
}

// --- The frame ------------------------------------------------------------------------------------

void CWerewolf::strike(int32_t state) {
    // process() already tests the jaw and both claws against the local hero on each frame without
    // a script walk, so the leap, bite and left claw blows here are for other victims.
    const bool local = victim && victim == gLocalHero;
    const auto hitAt = [&](int32_t bone, float radius) {
        SDamageInfo damage = meleeDamage(7.0f, 15.0f);
        hitVictimAt(boneWorld(bones[bone]), radius, damage);
    };
    switch (state) {
    case eLeap:
        if (!local)
            for (int bone : {eJaw, eRightClawBone, eLeftClawBone}) hitAt(bone, 1.0f);
        if (dyingOrDead(victim)) setState(eAfterKill);
        // A leap also gets the bite's narrower test at the jaw, 0.4 after the 1.0 above.
        [[fallthrough]];
    case eBite:
        if (!local) hitAt(eJaw, 0.4f);
        break;
    case eLeftClaw:
        if (!local) hitAt(eLeftClawBone, 0.4f);
        break;
    case eRightClaw:
        hitAt(eRightClawBone, 0.4f);
        break;
    default:
        // States without a blow leave before the kill check, so a dead victim does not push them
        // into eAfterKill.
        return;
    }
    if (dyingOrDead(victim)) setState(eAfterKill);
}

void CWerewolf::process() {
    const float dt = gFrameSeconds;
    if (!updateTimers(dt)) {
        stopSound(eatSound);
        return;
    }
    const bool alpha = type == eTrainAlpha;
    // Counts down in whatever state the alpha is, not just during the chase, and stops once below
    // zero.
    if (alpha && phaseTimer >= 0.0f) phaseTimer -= dt;
    SMotionEvents events;
    advanceMotion(dt, alpha ? 4.0f * PI : PI, 1.0f, events);
    for (int i = 0; i < events.count; ++i) {
        if (events.codes[i] == 10) {
            // The cast drops the fraction: a draw of 8 to 11 gives 2 and a draw of 12 gives 3.
            const int count = int(float(enemyRandomInt(8, 12)) * 0.25f);
            gGore->bleed(boneWorld(bones[eJaw]), nullptr, count, bloodType);
        } else if (events.codes[i] == 666) {
            gSit->markActorToDelete(this, 1);
        }
    }
    // Taken after the motion has advanced and kept for the whole frame. setState() calls below do
    // not change this copy, so the collision radius and the stillness test further down still use
    // the old state.
    const int32_t state = currentState();
    const bool alternative = state == eStand2 || state == eRun2;
    const bool trapped = actorCast(chainAnchor, gTypeCTrap.hash) != nullptr;
    // Matters only with a chain anchor: a guardDistance of 50 gives 32, one of 20 stays 20.
    const float reach = std::fmin(guardDistance, CHAIN_REACH);
    // While a script walks the wolf, contact hits and the state machine are skipped, but the
    // sound, radius, end of frame and chain below still run.
    if (!scriptWalk(dt, eStand, alternative ? eRun2 : eRun)) {
        if (getDeathState() == 0 && victim && victim == gLocalHero)
            for (int bone : {eJaw, eRightClawBone, eLeftClawBone}) {
                SDamageInfo contact = meleeDamage(7.0f, 15.0f);
                hitVictimAt(boneWorld(bones[bone]), sizeScale, contact);
            }
        switch (state) {
        case eStand:
        case eStand2:
            if (patrol(dt)) {
                setState(alternative ? eRun2 : eRun);
                break;
            }
            chooseVictim(dt);
            if (chainAnchor && victim && distanceBetween(victim->position(), position()) > reach)
                victim = nullptr;
            if (trapped && state == eStand2) setState(eStand);
            if (victim) {
                if (enemyRandomFloat(0.0f, 1.0f) < 0.4f) growl();
                setState(alternative ? eRun2 : eRun);
            }
            break;
        case eRun:
        case eRun2: {
            chooseVictim(dt);
            if (!victim) {
                if (!patrol(dt)) setState(eStand);
                break;
            }
            if (chainAnchor && distanceBetween(victim->position(), position()) > reach) {
                victim = nullptr;
                setState(eStand);
                break;
            }
            if (trapped && state == eRun2) {
                setState(eStand);
                break;
            }
            CMorvexActor* target = victim;
            bool flanking = false;
            if (alpha) {
                // Checked here, before flankingWayPoint() uses both pointers unchecked.
                if (!alpha1 || !alpha2) GTFO("Alpha werewolf requires 2 waypoints");
                consolePrintf(gConsole, "Phase: %d, Timer: %f\n", phase, double(phaseTimer));
                // Odd phases run to a way point, even ones chase the victim. Arriving moves phase
                // 1 to 2, or 3 to 0, and starts 10 seconds of chase; when these run out the next
                // flanking run begins on the following frame.
                if (phase == 1 || phase == 3) {
                    flanking = true;
                    target = flankingWayPoint();
                    if (distanceBetween(target->position(), position()) < WAYPOINT_REACHED) {
                        phase = (phase + 1) % 4;
                        phaseTimer = 10.0f;
                    }
                } else if (phaseTimer <= 0.0f) {
                    phase = (phase + 1) % 4;
                }
            }
            modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
            const CVector to = target->position();
            // A negative result means no way was found, 0 that the wolf is still on its way, and a
            // positive one that it has arrived.
            const int result =
                walkToPoint(to, target->getPath(), CVector(0.0f, 0.0f, 3.0f), 0.5f, WALK_ANGLE);
            if (result < 0) {
                consolePrintf(gConsole, "%s gave up chase - I'm confused\n", name);
                setState(eStand);
                break;
            }
            if (result == 0 && !trapped) {
                const float t = distanceBetween(to, position());
                const float leapRange = type == eTrain ? 20.0f : 10.0f;
                const float toward = std::atan2(to.x - location.x, to.z - location.z);
                // Leaps start from beyond leapRange, not within it, and only when the target lies
                // within 22.5 degrees of the heading. The target may be a way point during a
                // flanking run.
                if (t > leapRange && std::fabs(wrapAngle(toward - orient.y)) < LEAP_ANGLE) {
                    setState(eLeap);
                    if (enemyRandomFloat(0.0f, 1.0f) < 0.85f) growl();
                    // If another werewolf is already in a leap, this one turns 15 degrees to
                    // either side or keeps straight, so the two need not share one line. The first
                    // one found settles it, hence the break.
                    for (int32_t i = 0; i < gSet.enemies.count; ++i) {
                        CMorvexActor* other =
                            actorCast(gSet.enemies.actors[i], gTypeCWerewolf.hash);
                        if (!other || other == this ||
                            static_cast<CWerewolf*>(other)->currentState() != eLeap)
                            continue;
                        const int32_t way = enemyRandomInt(0, 2);
                        turn += way == 0 ? SWERVE : way == 1 ? -SWERVE : 0.0f;
                        break;
                    }
                } else if (t <= leapRange && t < 6.0f && state == eRun2) {
                    setState(eStand);
                }
            } else if (result > 0) {
                // Reaching a way point is no occasion to bite; this leaves the switch and so skips
                // the growl timer too.
                if (flanking) break;
                if (attackTimer <= 0.0f) {
                    // Relies on eBite, eLeftClaw and eRightClaw being consecutive values.
                    setState(eBite + enemyRandomInt(0, 2));
                    attackTimer = 1.0f;
                    if (enemyRandomFloat(0.0f, 1.0f) < 0.6f) growl();
                }
            }
            growlTimer -= dt;
            if (growlTimer < 0.0f) growl();
            break;
        }
        case eDead:
            leaveBloodPool();
            break;
        case eFeed:
            modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
            break;
        default:
            strike(state);
            break;
        }
    }
    // Reads the state afresh, so feeding that began or ended in this frame is noticed at once.
    if (currentState() == eFeed && drawn)
        sayOnce(eatSound, "werewolf-eat.wav");
    else
        stopSound(eatSound);
    const float m = type == eTrain ? 0.75f : 1.0f;
    // The second stance is wider: 3.0 against 2.0, or 2.25 against 1.5 for the train type.
    collisionRadius = m * (state == eStand2 || state == eRun2 ? 3.0f : 2.0f);
    const bool still = state == eStand || state == eDead || state == eStand2 || state == eStill;
    finishFrame(*this, dt, !still || floorActor);
    // Follows finishFrame() so that the chain has the last word on the position.
    applyChain();
    eyePhase += dt * 0.5f;
}

void CWerewolf::drawEyes() {
    // Set up on the first call and shared by all werewolves.
    static STextureRef eyeTexture = [] {
        STextureRef ref = {};
        copyString(ref.name, sizeof ref.name, "REDSPARK.RAW");
        return ref;
    }();
    CMorvexRenderer& renderer = *gRenderer;
    setRenderTransform();
    const CXform& head = modelInstance.boneTransforms[bones[eHeadBone]];
    const float half = 0.2f * sizeScale;
    static const float CORNERS[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Texture coordinates in 16.16 fixed point, from 8 to 248; V runs against y, so the upper
    // corners take 8.
    static const int32_t U[4] = {8 << 16, 248 << 16, 248 << 16, 8 << 16};
    static const int32_t V[4] = {248 << 16, 248 << 16, 8 << 16, 8 << 16};
    // Clipping and culling are saved here and put back at the end, since other drawing shares the
    // renderer. Culling is off so that the flat quads show from both sides.
    const int32_t clipping = renderer.clipping;
    const int32_t culling = renderer.faceCulling;
    renderer.setClipping(1);
    renderer.setFaceCulling(0);
    renderer.texture(&eyeTexture);
    renderer.setAdditive(1);
    for (const CVector& eye : {WEREWOLF_LEFT_EYE, WEREWOLF_RIGHT_EYE}) {
        int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE] = {};
        face[FACE_COUNT] = 4;
        for (int k = 0; k < 4; ++k) {
            CVector local;
            head.transformPoint(
                local, CVector(eye.x + CORNERS[k][0] * half, eye.y + CORNERS[k][1] * half, eye.z));
            int32_t fixed[3];
            local.toFixedPoint(fixed);
            transformByMatrix(k, fixed);
            // Both eyes use the same four pool vertices, so one face must be drawn before the next
            // eye is transformed.
            SVertex48& v = gVertexPool[k];
            v.shade = v.lightGreen = v.lightBlue = 0xffff;
            v.fog = 0x4000;
            face[FACE_CORNERS + FACE_TEX_STRIDE * k] = k;
            face[FACE_CORNERS + FACE_TEX_STRIDE * k + 1] = U[k];
            face[FACE_CORNERS + FACE_TEX_STRIDE * k + 2] = V[k];
        }
        renderer.drawVertexAlphaFace(face);
    }
    renderer.setAdditive(0);
    renderer.setFaceCulling(culling);
    renderer.setClipping(clipping);
    restoreRenderTransform();
}

int CWerewolf::renderTransparent() {
    if (!drawn || poolMe) return 0;
    if (eyePhase > 1.0f) eyePhase -= 1.0f;
    // The eyes are dark for the last fifth of each cycle: a blink of 0.4 s in every 2 s.
    if (eyePhase <= 0.8f && modelInstance.modelPtr && bones[eHeadBone] >= 0) drawEyes();
    CEnemy::renderTransparent();
    return drawn;
}

// --- Damage ---------------------------------------------------------------------------------------

void CWerewolf::takeDamage(SDamageInfo& damage) {
    stopSound(growlSound);
    // A beam hit takes its own path: no hit points are subtracted here and neither flinch nor
    // death is chosen, only the base class gets the damage.
    if (damage.damageKind == DAMAGE_KIND_BEAM) {
        growl();
        setState(eBeam);
        CEnemy::takeDamage(damage);
        return;
    }
    // Must come before the subtraction below, which uses the amount as changed here.
    if (damage.effect == DAMAGE_TYPE_SILVER) {
        doubleHitWithSparks(damage);
    }
    hitPoints -= damage.amount;
    const int32_t state = currentState();
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        // Further hits on a dying or dead wolf must not restart the death motion or its cry.
        if (state != eDying && state != eDead) {
            setState(eDying);
            stopSound(painSound);
            painSound = uint32_t(playSound("werewolf-die?.wav"));
            getFlies(50.0f, 25.0f);
        }
    } else {
        // The alpha cries out but never flinches, so hits do not interrupt its attacks. For the
        // others the flinch matches the stance, and the range test relies on the order of the
        // state values.
        if (type != eTrainAlpha) {
            if (state == eStand2 || state == eRun2)
                setState(eFlinchRun + enemyRandomInt(0, 2));
            else if ((state >= eStand && state <= eRightClaw) || state == eFeed)
                setState(eFlinch + enemyRandomInt(0, 2));
        }
        sayOnce(painSound, "werewolf-hurt?.wav");
    }
    CEnemy::takeDamage(damage);
}
