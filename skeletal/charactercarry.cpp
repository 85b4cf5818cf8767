// charactercarry.cpp - a character's two carry hands (an item glued to a hand bone while the body
// animates, eased in from where it was picked up), being held by a monster and pulling a held
// victim.
#include <cmath>

#include "actors/actorclasses.h"
#include "foundation/frametime.h"
#include "foundation/gtfo.h"
#include "skeletal/character.h"

namespace {

constexpr float PULL_SPEED = 5.0f; // world units per second a held victim is pulled at most

constexpr const char* INVALID_BONE = "CCharacter::computePickup - invalid bone!";

bool validHand(int hand) { return hand >= 0 && hand < CHARACTER_CARRY_HANDS; }

// The hand bone's present model-space transform (the instance's stored bone matrices). A bone
// past the instance's bones is a programming error like a negative one.
CXform handBoneMatrix(const CCharacter& c, int bone) {
    if (bone < 0 || bone >= MAX_BONES) GTFO("%s", INVALID_BONE);
    return c.modelInstance.boneTransforms[bone];
}

} // namespace

// --- Hands --------------------------------------------------------------------------------------

void CCharacter::pickupObjectNow(int hand, CMorvexActor* actor, float blendTime) {
    CHECK_ACTOR(this);
    if (!validHand(hand)) GTFO("CCharacter::pickupObjectNow - invalid hand index");
    if (!actor) return;
    dropCarriedItem(hand, nullptr);
    SCarryHand& h = carryHands[hand];
    // A severed holding part can no longer take anything.
    if (h.part >= 0 && hasModel() &&
        (h.part >= INSTANCE_PARTS || modelInstance.partVisible[h.part] == 0))
        return;
    if (h.bone < 0) GTFO("CCharacter::pickupObjectNow - invalid bone!");
    actor->setCarrier(this);
    h.item = actor;
    computePickup(hand, blendTime);
}

void CCharacter::computePickup(int hand, float blendTime) {
    CHECK_ACTOR(this);
    if (!validHand(hand)) GTFO("%s", INVALID_BONE);
    SCarryHand& h = carryHands[hand];
    const CXform bone = handBoneMatrix(*this, h.bone);
    if (h.item) {
        CXform item, body;
        item.set(h.item->position(), h.item->orient);
        body.set(position(), orient);
        const CXform handWorld = CXform::multiply(bone, body);
        h.grip = CXform::multiply(item, handWorld.inverse());
    }
    if (blendTime <= 0.0f) {
        h.blend = 1.0f;
        h.blendRate = 0.0f;
    } else {
        h.blend = 0.0f;
        h.blendRate = 1.0f / blendTime;
    }
}

CXform CCharacter::getCarryObjToBodyXForm(int hand) {
    CHECK_ACTOR(this);
    if (!validHand(hand)) GTFO("%s", INVALID_BONE);
    const SCarryHand& h = carryHands[hand];
    return CXform::multiply(h.grip, handBoneMatrix(*this, h.bone));
}

void CCharacter::updateCarriedItems(float dt) {
    CHECK_ACTOR(this);
    CXform body;
    body.set(position(), orient);
    for (int hand = 0; hand < CHARACTER_CARRY_HANDS; ++hand) {
        SCarryHand& h = carryHands[hand];
        if (!h.item) continue;
        const CXform target = getCarryObjToBodyXForm(hand);
        CXform placed = target;
        if (h.blend < 1.0f) {
            h.blend += h.blendRate * dt;
            if (h.blend <= 1.0f) {
                const CXform bone = handBoneMatrix(*this, h.bone);
                const CXform targetOnBone = CXform::multiply(target, bone.inverse());
                placed = CXform::multiply(CXform::interpolate(h.grip, targetOnBone, h.blend), bone);
            } else {
                h.blend = 1.0f;
            }
        }
        const CXform world = CXform::multiply(placed, body);
        const CVector at = world.getTranslation();
        h.item->location.x = at.x;
        h.item->location.y = at.y;
        h.item->location.z = at.z;
        world.getAngles(h.item->orient);
        h.item->updateOrientation();
    }
}

void CCharacter::dropCarriedItem(int hand, const CVector* throwVelocity) {
    CHECK_ACTOR(this);
    if (!validHand(hand)) return;
    SCarryHand& h = carryHands[hand];
    if (!h.item) return;
    CMorvexActor* item = h.item;
    h.item = nullptr;
    if (throwVelocity) {
        CVector world;
        rotateToWorld(world, *throwVelocity);
        item->dropAt(&world);
    } else {
        item->dropAt(nullptr);
    }
}

void CCharacter::dropAll() {
    dropCarriedItem(0, nullptr);
    dropCarriedItem(1, nullptr);
}

int CCharacter::isHoldingAnything() {
    return carryHands[0].item != nullptr || carryHands[1].item != nullptr ? 1 : 0;
}

void CCharacter::releaseCarriedActor(CMorvexActor* actor) {
    CHECK_ACTOR(this);
    CHECK_ACTOR(actor);
    for (SCarryHand& h : carryHands) {
        if (h.item != actor) continue;
        h.item = nullptr;
        actor->dropAt(nullptr);
    }
}

// The hands let go of a deleted actor without telling it; every other reference the character
// keeps into the mission's actor list is forgotten with it.
void CCharacter::actorDeleted(CMorvexActor* actor) {
    CMorvexActor::actorDeleted(actor);
    if (!actor) return;
    for (SCarryHand& h : carryHands)
        if (h.item == actor) h.item = nullptr;
    for (CMorvexActor** reference : {&grabbedBy, &followTarget, &pendingDoor, &lookAtTarget,
                                     &forcedLookAtTarget, &wanderTarget, &wanderDestination})
        if (*reference == actor) *reference = nullptr;
}

// --- Being held and holding ---------------------------------------------------------------------

void CCharacter::releaseFromGrabber() {
    CHECK_ACTOR(this);
    if (!grabbedBy) return;
    CMorvexActor* holder = grabbedBy;
    grabbedBy = nullptr;
    if (CMorvexActor* character = actorCast(holder, gTypeCCharacter.hash))
        static_cast<CCharacter*>(character)->victimQuery(this);
}

int CCharacter::moveToward(CMorvexActor* victim, const CVector& localGrabPoint) {
    CHECK_ACTOR(this);
    CVector grab;
    if (!victim || !getAttackPoint(grab)) return 0;
    CVector held;
    victim->localToWorld(held, localGrabPoint);
    CVector d(grab.x - held.x, 0.0f, grab.z - held.z);
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    const float limit = PULL_SPEED * gFrameSeconds;
    if (length > limit) {
        const float k = limit / length;
        d = CVector(d.x * k, 0.0f, d.z * k);
    }
    const CVector at = victim->position();
    victim->setPosition(CVector(at.x + d.x, at.y, at.z + d.z), victim->orient);
    return 1;
}
