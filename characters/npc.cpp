// npc.cpp - CNPC: construction, set-up, the frame (motion, blood pool, the script's path
// following, gravity and the move), the background bake of the dead body, the stored properties
// and the sheet, and the hit reactions with their numbered motion variants.
#include "characters/npc.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "skeletal/motionlist.h"
#include "weapons/gore.h"

namespace {

constexpr float NPC_GRAVITY = 32.0f;
constexpr float NPC_TURN_PER_SECOND = 3.14159265358979f * 0.5f;
constexpr int NPC_FLIES_COUNT = 50;
constexpr float NPC_FLIES_PACE = 25.0f;
constexpr int NPC_STATE_NAME_SIZE = 200;
constexpr const char* NPC_DEFAULT_MODEL = "priest.dfm";

// The motion list's state of that name, or -1 (also without a motion list).
int32_t findNamedState(CDeformableModelInstance& instance, const char* stateName) {
    CMotionList* list = instance.getMotionList();
    return list ? list->findState(stateName, 0) : -1;
}

} // namespace

CMorvexActor* createCNPC() { return new (__FILE__, __LINE__) CNPC(); }

int setRandomStateVariant(CDeformableModelInstance* instance, const char* baseState) {
    if (!instance->getMotionList()) return 0;
    char stateName[NPC_STATE_NAME_SIZE];
    int32_t variants = 0;
    for (;;) {
        copyString(stateName, sizeof stateName, "");
        appendFormat(stateName, sizeof stateName, "%s_%d", baseState, int(variants + 1));
        if (findNamedState(*instance, stateName) < 0) break;
        ++variants;
    }
    copyString(stateName, sizeof stateName, baseState);
    if (variants > 0) {
        copyString(stateName, sizeof stateName, "");
        appendFormat(stateName, sizeof stateName, "%s_%d", baseState, int(randomInt(1, variants)));
    }
    const int32_t state = findNamedState(*instance, stateName);
    if (state < 0) return 0;
    instance->setDesiredState(state, 1);
    return 1;
}

// --- Construction and set-up ----------------------------------------------------------------------

CNPC::CNPC() : shootMe(0), poolMe(0) {
    floorRadius = 0.6f;
    collisionRadius = 0.9f;
    stepHeight = 1.6f;
    bodyHeight = -999.0f;
    modelInstance.setModelName(NPC_DEFAULT_MODEL);
    canBurn = 0;
}

CNPC::~CNPC() = default;

SActorType* CNPC::getActorType() { return &gTypeCNPC; }

CPathMap* CNPC::getPath() { return &pathMap; }

int CNPC::isFriendly() { return shootMe == 0 ? 1 : 0; }

void CNPC::setup() {
    CCharacter::setup();
    if (equalFolded(modelInstance.getModelName(), NPC_DEFAULT_MODEL)) bloodType = 2;
}

// --- The frame ------------------------------------------------------------------------------------

void CNPC::process() {
    const float dt = gFrameSeconds;
    // 1. - 2.
    if (!updateTimers(dt)) return;
    updateBreathBubbles(dt);
    // 3. - 4. The motion, its events to the footsteps.
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    if (hasModel() && modelInstance.getMotionList()) {
        float left = dt;
        // Each call plays up to the next event; a call that consumes nothing ends the loop.
        for (int round = 0; round < 64 && left > 0.0f; ++round) {
            const float before = left;
            const int32_t event = modelInstance.advance(left);
            if (event != 0) playFootEvent(event);
            if (left >= before) break;
        }
    }
    // 5. The pool under the dead body, once, and only on the floor.
    if (getDeathState() == 2 && wasCreated == 1 && !poolMe && !floorActor) {
        CVector at = position();
        if (modelInstance.modelPtr) localToWorld(at, modelInstance.getBoneOrigin(0));
        gGore->addBloodPool(at, 0);
        poolMe = 1;
    }
    // 6. The limits of the script's path following.
    walkSpeed = modelInstance.movement.z;
    maxTurnRate = dt * NPC_TURN_PER_SECOND;
    // 7. The script's walk takes the motion.
    if (followPath(dt)) {
        const char* stateName = "STAND";
        if (followStatus == 1) {
            stateName = "WALK";
        } else if (followStatus == 2) {
            stateName = findNamedState(modelInstance, "RUN") >= 0 ? "RUN" : "WALK";
        } else if (followStatus == 3) {
            consolePrintf(gConsole, "%s confused while walking to scriptDest!\n", name);
        }
        const int32_t state = findNamedState(modelInstance, stateName);
        if (state >= 0) modelInstance.setDesiredState(state, 1);
        modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    }
    // 8. - 9. Gravity, the move (the push offset goes with it), the turn, the pose.
    velocity.y -= NPC_GRAVITY * dt;
    const CVector delta(step.x + modelInstance.movement.x,
                        step.y + modelInstance.movement.y + velocity.y * dt,
                        step.z + modelInstance.movement.z);
    step = CVector(0.0f, 0.0f, 0.0f);
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    move(delta);
    applyTurn();
    if (modelInstance.modelPtr && modelInstance.getMotionList()) modelInstance.computePose();
    animate(dt);
}

void CNPC::renderBackground(int rebuilding) {
    if (!poolMe) return;
    if (rebuilding) inBackground = 1;
    CCharacter::renderBackground(rebuilding);
}

// --- Damage ---------------------------------------------------------------------------------------

void CNPC::takeDamage(SDamageInfo& damage) {
    if (getActorType() == &gTypeCNPC) {
        hitPoints -= damage.amount;
        if (hitPoints <= 0.0f) {
            hitPoints = 0.0f;
            getFlies(float(NPC_FLIES_COUNT), NPC_FLIES_PACE);
            dropAll();
            setRandomStateVariant(&modelInstance, "DIE");
        } else if (damage.amount > 0.0f && !grabbedBy) {
            if (!setRandomStateVariant(&modelInstance, "HURT") &&
                !setRandomStateVariant(&modelInstance, "DAMAGE"))
                setRandomStateVariant(&modelInstance, "SHOT");
        }
    }
    CCharacter::takeDamage(damage);
}

// --- Stored properties and the sheet -------------------------------------------------------------

void CNPC::archive() {
    const int32_t version = gVersionCNPC;
    if (version < 2) {
        CMorvexActor::archive();
        ioFloat(&hitPoints, "hitPoints");
        return;
    }
    CCharacter::archive();
    if (version >= 3) {
        ioDeformableModelName(&modelInstance, "modelName");
        ioMotionState(&modelInstance, "motion state");
    }
    if (version >= 4) ioInt(&shootMe, "shootMe");
    if (version >= 5) ioInt(&poolMe, "poolMe");
}

void CNPC::buildPropertyList(CActorPropertyList* list) {
    CCharacter::buildPropertyList(list);
    list->addDeformableModel("Model", &modelInstance, 0);
    list->addState("State", &modelInstance);
    list->addBool("Shoot me", &shootMe);
    list->addFloat("Hit points", &hitPoints, nullptr);
}
