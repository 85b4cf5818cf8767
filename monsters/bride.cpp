// bride.cpp - CBride: its frame (stand, walk and howl, the claws in their frame windows, the
// approach, the dead body's pool and flies, the stumps), being hurt and cut apart, its points and
// its stored properties.
#include "monsters/bride.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "monsters/enemyeffects.h"
#include "skeletal/bodypart.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "weapons/gore.h"

// Drives a clawing walker whose limbs can be cut off one by one. Process chooses the state, steers
// towards the victim, plays the motion, and then moves and poses the body; strikeAt deals the claw
// damage in set stretches of the motion. On a hit, takeDamage lets dismember cut and rescale the
// blow before the hit points are lowered. All of them rely on the part and bone indices that setup
// looks up by name, and the names below must keep the order of the matching enumerators.
const char* const BRIDE_PART_NAMES[BRIDE_PARTS] = {
    "lshoulderpiece", "l4armpiece", "rshoulderpiece", "r4armpiece", "lshinpiece",
    "rshinpiece",     "torsopiece", "lowerbodypiece", "headpiece"};
const char* const BRIDE_BONE_NAMES[BRIDE_BONES] = {
    "Bip01 Head",       "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L Foot",
    "Bip01 R Foot",     "Bip01 L Hand",    "Bip01 R Hand",    "Bip01 L UpperArm",
    "Bip01 R UpperArm", "Bip01 Spine",     "Bip01 Spine2"};
// Offsets in the space of the hand bones, mirrored in x; strikeAt uses them to put the striking
// point away from the bone's origin.
const CVector BRIDE_LEFT_HAND_OFFSET(-0.6f, 0.0f, 0.0f);
const CVector BRIDE_RIGHT_HAND_OFFSET(0.6f, 0.0f, 0.0f);

namespace {

constexpr float PI = 3.14159265f;
constexpr float GRAVITY = 32.0f;
constexpr float WALK_ANGLE = 0.17453292f;    // 10 degrees
constexpr float APPROACH_ANGLE = 0.5235988f; // 30 degrees
constexpr float CLAW_REACH = 2.5f;
constexpr int32_t DAMAGE_TYPE_LITHIUM = 7;
constexpr int32_t DAMAGE_KIND_BEAM = 108;

// The character that holds the victim (null: nobody, or no character).
CMorvexActor* holderOf(CMorvexActor* victim) {
    CMorvexActor* c = actorCast(victim, gTypeCCharacter.hash);
    return c ? static_cast<CCharacter*>(c)->getGrabbedBy() : nullptr;
}

} // namespace

CMorvexActor* createCBride() { return new (__FILE__, __LINE__) CBride(); }

CBride::CBride() {
    modelInstance.setModelName("bride.dfm");
    floorRadius = 0.75f;
    collisionRadius = 1.5f;
    activityHeight = 50.0f;
    activityRadius = 100.0f;
}

CBride::~CBride() = default;

SActorType* CBride::getActorType() { return &gTypeCBride; }

void CBride::randomize() {}

void CBride::setup() {
    modelInstance.scale = sizeScale;
    // Must come before the lookups below, which go through the skeleton and the model without
    // testing for null.
    modelInstance.preCache();
    CSkeleton* skeleton = modelInstance.getSkeleton();
    for (int i = 0; i < BRIDE_BONES; ++i) bones[i] = skeleton->findBone(BRIDE_BONE_NAMES[i], 1);
    for (int i = 0; i < BRIDE_PARTS; ++i)
        parts[i] = modelInstance.getModelPtr()->findPart(BRIDE_PART_NAMES[i], 1);
    CEnemy::setup();
    // The first howl may come after 2 to 20 seconds of running time; process draws later waits
    // from 10 to 20.
    howlTimer = enemyRandomFloat(2.0f, 20.0f);
    voiceSound = 0;
    crySound = 0;
}

// --- Stored properties and the sheet -------------------------------------------------------------

void CBride::archive() {
    CEnemy::archive();
    const int32_t version = gVersionCBride;
    // Speed is stored below version 2, guardDistance at 2 and 3, and the motion from 3 on. The
    // conditions and the call order together define the stored form.
    if (version < 2) ioFloat(&speed, "speed");
    ioDeformableModelName(&modelInstance, "modelName");
    if (version == 2 || version == 3) ioFloat(&guardDistance, "guardDistance");
    if (version >= 3) ioMotionState(&modelInstance, "state");
}

void CBride::buildPropertyList(CActorPropertyList* list) {
    CEnemy::buildPropertyList(list);
    list->addDeformableModel("Model", &modelInstance, 0);
}

void CBride::addFilesToExtractList(std::FILE* list) { writeModelFiles(list); }

// --- Points ---------------------------------------------------------------------------------------

CVector& CBride::getTargetPoint(CVector& out) {
    if (!modelInstance.modelPtr || bones[eBoneHead] < 0) return CEnemy::getTargetPoint(out);
    modelInstance.boneTransforms[bones[eBoneHead]].transformPoint(out, CVector(0.0f, 0.7f, 0.3f));
    return out;
}

int CBride::getAimPoints(CVector* points) {
    if (!modelInstance.modelPtr || bones[eBoneHead] < 0) return CEnemy::getAimPoints(points);
    // With the head cut off, aim moves to the spine, as the head bone no longer carries a visible
    // part.
    const int32_t bone = partPresent(parts[eHeadPiece]) ? bones[eBoneHead] : bones[eBoneSpine];
    points[0] = modelInstance.getBoneOrigin(bone);
    return 1;
}

// --- The frame ------------------------------------------------------------------------------------

void CBride::cry(const char* sound) {
    // Stays silent while a hurt or death sound or an earlier cry is still playing. The cry keeps
    // its own handle so that takeDamage can stop it without touching the other voice.
    if (soundPlaying(voiceSound) || soundPlaying(crySound)) return;
    crySound = uint32_t(playSound(sound));
}

void CBride::strikeAt(int32_t state, float p) {
    const auto within = [p](float lo, float hi) { return p >= lo && p <= hi; };
    // The windows are positions in the motion. At 1.5 the right hand strikes and at 3.5 the left;
    // the longer attack repeats this with the right at 5 to 6 and the left at 7 to 8. In between,
    // for example at 2.5, neither does.
    bool right = within(1.0f, 2.0f);
    bool left = within(3.0f, 4.0f);
    if (state == eClawFour) {
        right = right || within(5.0f, 6.0f);
        left = left || within(7.0f, 8.0f);
    }
    const struct {
        bool on;
        int part, bone;
        const CVector& offset;
    } hands[] = {{right, eRightForeArm, eBoneRightHand, BRIDE_RIGHT_HAND_OFFSET},
                 {left, eLeftForeArm, eBoneLeftHand, BRIDE_LEFT_HAND_OFFSET}};
    for (const auto& hand : hands) {
        // A hand whose forearm part has been cut off deals no damage, though the motion still
        // plays.
        if (!hand.on || !partPresent(parts[hand.part]) || !modelInstance.modelPtr) continue;
        CVector local, world;
        // Two steps are needed: the bone transform takes the offset into the body's space, and
        // localToWorld takes it on to the world, where the victim is tested.
        modelInstance.boneTransforms[bones[hand.bone]].transformPoint(local, hand.offset);
        localToWorld(world, local);
        SDamageInfo damage = meleeDamage(7.0f, 15.0f);
        hitVictimAt(world, 0.4f, damage);
    }
}

void CBride::process() {
    const float dt = gFrameSeconds;
    if (!updateTimers(dt)) return;
    if (howlTimer >= 0.0f) howlTimer -= dt;
    // A negative value means no approach this frame; the claw states set it while blows are still
    // to come.
    float approach = -1.0f;
    const int32_t state = currentState();
    switch (state) {
    case eStand:
        if (patrol(dt)) {
            setState(eWalk);
            break;
        }
        chooseVictim(dt);
        if (victim) {
            setState(eWalk);
            cry("ub-attack?.wav");
        }
        break;
    case eWalk: {
        if (howlTimer <= 0.0f) {
            howlTimer = enemyRandomFloat(10.0f, 20.0f);
            setState(eHowl);
            cry("ub-howl?.wav");
        }
        // Speed and turn rate are limits for one frame, so both are multiplied by dt. At speed 1
        // and a dt of 0.02 she may walk 0.06 units and turn about 0.031 radians.
        walkSpeed = 3.0f * dt * speed;
        maxTurnRate = PI / 2.0f * dt * speed;
        chooseVictim(dt);
        if (victim) {
            const int result = walkToPoint(victim->position(), victim->getPath(),
                                           CVector(0.0f, 0.0f, 2.5f), 1.0f, WALK_ANGLE);
            if (result < 0) {
                setState(eStand);
            } else if (result > 0 && attackTimer <= 0.0f && !holderOf(victim)) {
                setState(enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eClawTwice : eClawFour);
                cry("ub-attack?.wav");
            }
        } else if (!patrol(dt)) {
            setState(eStand);
        }
        break;
    }
    case eClawTwice:
    case eClawFour: {
        if (!victim || holderOf(victim)) {
            setState(eWalk);
            break;
        }
        // Set anew in each frame of the attack, so the wait of 0.2 to 0.5 seconds really begins
        // when the claw state ends.
        attackTimer = enemyRandomFloat(0.2f, 0.5f);
        const float p = modelInstance.getFramePosition();
        // She closes in until the last window has passed, at 4 for the short attack and 8 for the
        // long one; the rest of the motion plays without pursuit.
        if (p <= (state == eClawTwice ? 4.0f : 8.0f)) {
            approach = CLAW_REACH;
            strikeAt(state, p);
        }
        break;
    }
    case eDeadPool:
        // The flag lets the pool and the flies be made once, not in each frame the body lies
        // there.
        if (!poolMe) {
            CVector at = position();
            if (modelInstance.modelPtr) localToWorld(at, modelInstance.getBoneOrigin(0));
            gGore->addBloodPool(at, bloodType);
            getFlies(50.0f, 25.0f);
            poolMe = 1;
        }
        break;
    default:
        break;
    }
    if (victim && approach >= 0.0f) {
        walkSpeed = 2.5f * dt * speed;
        maxTurnRate = PI / 2.0f * dt * speed;
        if (walkToPoint(victim->position(), victim->getPath(), CVector(0.0f, 0.0f, approach), 3.0f,
                        APPROACH_ANGLE) != 1) {
            // Any result other than arrival ends the attack, and the turn is cleared so that
            // applyTurn below does not use what this attempt left behind.
            setState(eWalk);
            turn = 0.0f;
        }
    }
    // The motion: every event but BRIDE_IGNORED_EVENT goes to the footsteps.
    SMotionEvents events;
    playMotion(dt * speed, events);
    for (int32_t i = 0; i < events.count; ++i)
        if (events.codes[i] != BRIDE_IGNORED_EVENT) playFootEvent(events.codes[i]);
    if (attackTimer > 0.0f) attackTimer -= dt;
    applyTurn();
    if (needsMove()) {
        // Velocity is updated before it is used: from rest with a dt of 0.1 it becomes -3.2, and
        // the body drops 0.32 in that frame.
        velocity.y -= GRAVITY * dt;
        CVector delta = step;
        // When walking, the distance comes from step alone; adding the motion's own movement as
        // well would count the stride twice.
        if (currentState() != eWalk) {
            delta.x += modelInstance.movement.x;
            delta.z += modelInstance.movement.z;
        }
        delta.y += velocity.y * dt;
        move(delta);
    }
    // Cleared even when no move was made, so that nothing is saved up for a later frame.
    step = CVector(0.0f, 0.0f, 0.0f);
    modelInstance.movement = CVector(0.0f, 0.0f, 0.0f);
    if (modelInstance.modelPtr) modelInstance.computePose();
    animate(dt);
    if (poolMe) return;
    spawnGoreAtBone(parts[eLeftShoulder], bones[eBoneLeftUpperArm], 0.2f);
    // Cutting at the shoulder takes the forearm along, so a stump at the elbow makes sense only
    // while the upper part is present.
    if (partPresent(parts[eLeftShoulder]))
        spawnGoreAtBone(parts[eLeftForeArm], bones[eBoneLeftForeArm], 0.2f);
    spawnGoreAtBone(parts[eRightShoulder], bones[eBoneRightUpperArm], 0.2f);
    if (partPresent(parts[eRightShoulder]))
        spawnGoreAtBone(parts[eRightForeArm], bones[eBoneRightForeArm], 0.2f);
    spawnGoreAt(parts[eHeadPiece], bones[eBoneHead], 0.7f);
    bleed();
}

// --- Damage ---------------------------------------------------------------------------------------

void CBride::dismember(SDamageInfo& damage) {
    static const int DRAWN[] = {eLeftShoulder, eLeftForeArm, eRightShoulder, eRightForeArm,
                                eHeadPiece};
    // A blow that can sever but struck no particular part is given one of the five severable parts
    // at random, and that choice also governs the damage scaling below.
    if (damage.severChance > 0.0f && damage.hitPart < 0)
        damage.hitPart = parts[DRAWN[enemyRandomInt(0, 4)]];
    const int32_t hit = damage.hitPart;
    // The test against 0 keeps a hit on no part, given as a negative index, from matching a part
    // whose stored index is negative too.
    const auto is = [&](int which) { return hit >= 0 && hit == parts[which]; };
    bool severable = false;
    for (int which : DRAWN) severable = severable || is(which);
    if (severable && modelInstance.modelPtr && partPresent(hit)) {
        // The head comes off a third as readily: a chance of 0.6 becomes about 0.2. The order of
        // the two flags matters, as blood being switched off overrides the forced chance of 1.
        float chance = damage.severChance * (is(eHeadPiece) ? 0.333f : 1.0f);
        if (gGame->gratuitousDismembermentFlag) chance = 1.0f;
        if (!gGame->bloodFlag) chance = 0.0f;
        if (chance > 0.0f && enemyRandomFloat(0.0f, 1.0f) < chance) {
            const bool still = damage.direction.x == 0.0f && damage.direction.y == 0.0f &&
                               damage.direction.z == 0.0f;
            CBodyPart* piece = createBodyPart(
                position(), orient, still ? nullptr : &damage.direction, this, 0, 0, bloodType);
            attachSeveredPart(piece, hit, 0);
            // The forearm hangs from the shoulder piece, so it goes onto the same flying body and
            // is not left floating at her side.
            if (is(eLeftShoulder)) attachSeveredPart(piece, parts[eLeftForeArm], 0);
            if (is(eRightShoulder)) attachSeveredPart(piece, parts[eRightForeArm], 0);
            say("limb?.wav");
            piece->launch();
            if (!partPresent(parts[eHeadPiece])) damage.amount = CHARACTER_KILL_AMOUNT;
            damage.bleed *= 7.0f;
        }
    }
    // A blow of 10 counts as 25 on the head, 10 on the torso or lower body, and 5 elsewhere, which
    // includes a hit on no part.
    if (is(eHeadPiece))
        damage.amount *= 2.5f;
    else if (!is(eTorso) && !is(eLowerBody))
        damage.amount *= 0.5f;
}

void CBride::takeDamage(SDamageInfo& damage) {
    stopSound(crySound);
    if (damage.effect == DAMAGE_TYPE_LITHIUM) {
        doubleHitWithSparks(damage);
    }
    if (damage.damageKind == DAMAGE_KIND_BEAM && modelInstance.modelPtr)
        igniteAt(modelInstance.getBoneOrigin(0), 0, 10.0f, 0);
    // Has to run before the subtraction, because it changes damage.amount and may remove the head
    // that is tested next.
    dismember(damage);
    hitPoints -= damage.amount;
    // Being headless is fatal whatever points remain; the index test spares a model that has no
    // such part.
    if (parts[eHeadPiece] >= 0 && !partPresent(parts[eHeadPiece])) hitPoints = 0.0f;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        const int32_t state = currentState();
        // Further blows to a body already in one of these states do not start the dying motion or
        // its sound again.
        if (state != eDead && state != eDeadPool) {
            setState(enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eDying : eDying2, 1);
            stopSound(voiceSound);
            voiceSound = uint32_t(playSound("ub-die?.wav"));
        }
    } else {
        setState(enemyRandomFloat(0.0f, 1.0f) < 0.5f ? eHurt : eHurt2, 1);
        sayOnce(voiceSound, "ub-hurt?.wav");
    }
    CEnemy::takeDamage(damage);
}
