// tentacle.cpp - CTentacle: waiting and seeking a victim, reaching and striking, the grab with its
// blood and grip, the take, the pull of the held victim, its drawing and its stored properties.
#include "monsters/tentacle.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "monsters/enemyeffects.h"
#include "props/grave.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "weapons/gore.h"

// The order matters: gripFrame takes entries 0 and 1 as one pair and 2 and 3 as the other, through
// the indices that setup stores in the same order.
const char* const TENTACLE_BONE_NAMES[TENTACLE_BONES] = {"bipp02", "bipp05", "bipp06", "bipp09"};

namespace {

constexpr float PI = 3.14159265f;
constexpr float AIM_ANGLE = 0.17453292f; // 10 degrees
constexpr float GRAB_HEIGHT = 6.0f;
// The square of 4, compared with dx * dx + dz * dz: offsets of 3 and 2 give 13 and pass, 3 and 3
// give 18 and fail.
constexpr float GRAB_ACROSS_SQUARED = 16.0f;
constexpr int GRAB_BLOOD = 70;

float clampTurn(float difference, float limit) {
    return difference > limit ? limit : difference < -limit ? -limit : difference;
}

} // namespace

CMorvexActor* createCTentacle() { return new (__FILE__, __LINE__) CTentacle(); }

CTentacle::CTentacle() {
    modelInstance.setModelName("tentacle.dfm");
    activityHeight = 50.0f;
    activityRadius = 100.0f;
    gripOffset.setIdentity();
    gripRotation.setIdentity();
}

CTentacle::~CTentacle() = default;

SActorType* CTentacle::getActorType() { return &gTypeCTentacle; }

void CTentacle::setup() {
    CEnemy::setup();
    modelInstance.preCache();
    CSkeleton* skeleton = modelInstance.getSkeleton();
    for (int i = 0; i < TENTACLE_BONES; ++i)
        bones[i] = skeleton->findBone(TENTACLE_BONE_NAMES[i], 1);
}

void CTentacle::actorDeleted(CMorvexActor* actor) {
    // process calls start through this pointer, so it must be dropped when the grave is deleted.
    if (graveActor == actor) graveActor = nullptr;
    CEnemy::actorDeleted(actor);
}

// --- Stored properties and the sheet -------------------------------------------------------------

void CTentacle::archive() {
    CEnemy::archive();
    ioDeformableModelName(&modelInstance, "modelName");
    if (gVersionCTentacle == 1) ioFloat(&guardDistance, "guardDistance");
    ioMotionState(&modelInstance, "motion state");
    ioPartStatus(&modelInstance, "partStatus");
    ioActorReference(&graveActor, "graveActor", gTypeCGrave.hash);
}

void CTentacle::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    addModelProperties(list);
    list->addActor("Grave actor", &graveActor, 0, "CGrave", nullptr);
}

void CTentacle::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// --- Seeking, grabbing and holding ----------------------------------------------------------------

CMorvexActor* CTentacle::seekVictim(const char* classExpression) {
    for (int32_t i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* other = gSet.actors.actors[i];
        if (other == this || !isActorOfType(other, classExpression)) continue;
        const float dx = other->location.x - location.x;
        const float dy = 3.0f * (other->location.y - location.y);
        const float dz = other->location.z - location.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < guardDistance) return other;
    }
    return nullptr;
}

// The centre of the four bones in the tentacle's own space: each pair is averaged, then the two
// averages. It is only as current as boneTransforms, which is why grabVictim computes the matrices
// first. Without a model or bones it is the identity, so the grip sits at the tentacle's origin.
CXform CTentacle::gripFrame() {
    CXform grip;
    grip.setIdentity();
    if (!modelInstance.modelPtr || bones[0] < 0) return grip;
    const CXform* b = modelInstance.boneTransforms;
    const CXform first = CXform::interpolate(b[bones[0]], b[bones[1]], 0.5f);
    const CXform second = CXform::interpolate(b[bones[2]], b[bones[3]], 0.5f);
    return CXform::interpolate(first, second, 0.5f);
}

void CTentacle::grabVictim() {
    CCharacter* prey = asCharacter(victim);
    if (!prey || prey->getGrabbedBy()) return;
    if (modelInstance.modelPtr) modelInstance.computeBoneMatrices();
    const CXform grip = gripFrame();
    CVector at;
    localToWorld(at, grip.getTranslation());
    const CVector there = prey->position();
    const float dx = there.x - at.x, dz = there.z - at.z;
    if (std::fabs(there.y - at.y) > GRAB_HEIGHT || dx * dx + dz * dz > GRAB_ACROSS_SQUARED) return;
    if (!prey->setGrabbed(this, 1)) return;
    gripBlend = 0.0f;
    CXform view, placed;
    view.set(position(), orient);
    view.invert();
    placed.set(prey->position(), prey->orient);
    // The victim's placement relative to the grip: its world transform, times the inverse of the
    // tentacle's, times the inverse of the grip. moveToward multiplies the grip and the tentacle
    // back on, so at gripBlend 0 and an unchanged pose the victim stays where it was seized.
    gripOffset = CXform::multiply(CXform::multiply(placed, view), grip.inverse());
    gripRotation = gripOffset;
    // Without the translation the victim's origin falls on the grip's centre, so at gripBlend 1 it
    // has been drawn there with its relative turn kept.
    gripRotation.clearTranslation();
    for (int i = 0; i < GRAB_BLOOD; ++i) {
        const CVector velocity(enemyRandomFloat(-7.0f, 7.0f), enemyRandomFloat(-1.0f, 15.0f),
                               enemyRandomFloat(-7.0f, 7.0f));
        gGore->addBloodParticle(at, &velocity, prey->bloodType);
    }
}

void CTentacle::takeVictim() {
    CCharacter* prey = asCharacter(victim);
    // A victim that is free again, or held by another, is left alone.
    if (prey && prey->getGrabbedBy() == this) prey->wasCreated = 2;
}

int CTentacle::moveToward(CMorvexActor* asking, const CVector&) {
    if (!asking || asking != victim) return 0;
    const CXform blended = CXform::interpolate(gripOffset, gripRotation, gripBlend);
    CXform placement;
    placement.set(position(), orient);
    const CXform world = CXform::multiply(CXform::multiply(blended, gripFrame()), placement);
    const CVector at = world.getTranslation();
    CVector angles;
    world.getAngles(angles);
    asking->location.x = at.x;
    asking->location.y = at.y;
    asking->location.z = at.z;
    if (CCharacter* held = asCharacter(asking))
        held->setOrientation(angles);
    else {
        asking->orient = angles;
        asking->updateOrientation();
    }
    return 1;
}

// --- The frame ------------------------------------------------------------------------------------

void CTentacle::process() {
    const float dt = gFrameSeconds;
    SMotionEvents events;
    if (!beginFrame(dt, PI, 1.0f, events)) return;
    for (int i = 0; i < events.count; ++i) {
        if (events.codes[i] == 100) grabVictim();
        if (events.codes[i] == 101) takeVictim();
    }
    switch (currentState()) {
    case eWait:
        reachTime = 0.0f;
        if (restTimer > 0.0f) restTimer -= dt;
        if (restTimer > 0.0f) break;
        // With a grave attached, the tentacle reaches for a hero or NPC alone and starts the
        // grave. Clearing the pointer makes that happen once; later waits also accept other
        // enemies.
        if (graveActor) {
            if (CMorvexActor* found = seekVictim("CHero CNPC")) {
                victim = found;
                setState(eReach);
                restTimer = 0.0f;
                static_cast<CGrave*>(graveActor)->start();
                graveActor = nullptr;
            }
        } else if (CMorvexActor* found = seekVictim("CEnemy CHero CNPC")) {
            victim = found;
            setState(eReach);
            restTimer = 0.0f;
        }
        break;
    case eReach: {
        reachTime += dt;
        if (reachTime >= TENTACLE_REACH_SECONDS) {
            setState(eWait);
            restTimer = TENTACLE_REST_SECONDS;
            break;
        }
        chooseVictim(dt);
        if (!victim) break;
        const CVector to = victim->position();
        // wrapAngle gives the short way round: a heading of 3.1 and a direction of -3.1 differ by
        // about 0.08, not by -6.2.
        const float difference =
            wrapAngle(std::atan2(to.x - location.x, to.z - location.z) - orient.y);
        // At most 45 degrees a second, so a frame of 0.1 s allows 4.5; eStrike below allows 60 a
        // second.
        turn = clampTurn(difference, dt * PI / 4.0f);
        const float across = std::hypot(to.x - location.x, to.z - location.z);
        // Too near fails as well as too far: the distance across must lie strictly between 7 and
        // 12. The restTimer set here is not counted down until the next eWait, where it delays the
        // search.
        if (reachTime > 5.0f && std::fabs(difference) < AIM_ANGLE &&
            std::fabs(to.y - location.y) < 4.0f && across > 7.0f && across < 12.0f) {
            setState(eStrike);
            restTimer = TENTACLE_REST_SECONDS;
        }
        break;
    }
    case eStrike: {
        CCharacter* prey = asCharacter(victim);
        if (!prey || prey->getDeathState() > 0 || prey->getGrabbedBy()) break;
        const CVector to = prey->position();
        const float difference =
            wrapAngle(std::atan2(to.x - location.x, to.z - location.z) - orient.y);
        turn = clampTurn(difference, dt * 1.0471976f);
        break;
    }
    default:
        break;
    }
    // Runs in every state but matters after grabVictim has set it to 0: the pull then takes half a
    // second, a frame of 0.1 s adding 0.2. The cap keeps moveToward from going beyond
    // gripRotation.
    gripBlend += dt / 0.5f;
    if (gripBlend > 1.0f) gripBlend = 1.0f;
    settlePose();
    animate(dt);
}

// --- Drawing and aiming ---------------------------------------------------------------------------

int CTentacle::isUntargetable() {
    // The name of the current motion decides here, not the state number; with another motion the
    // base gives the answer.
    if (hasModel() && modelInstance.getMotionList() &&
        equalFolded(modelInstance.getCurrentMotion()->name, "wait"))
        return 1;
    return CEnemy::isUntargetable();
}

int CTentacle::render() {
    // An untargetable tentacle, whether waiting or so by the base's answer, is not drawn in play
    // and gives 0. While editing it is drawn with a bounding box as well, so it can still be
    // found.
    if (!isUntargetable()) return CEnemy::render();
    if (!gSit->editing) return 0;
    setRenderTransform();
    drawBoundingBox(3);
    restoreRenderTransform();
    return CEnemy::render();
}
