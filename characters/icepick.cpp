// icepick.cpp - CIcePick, the gangster hero: registration, set-up, the punch combination, the
// gun's pick-up, put-down and carrying, the firing pose and his damage reactions.
#include "characters/icepick.h"

#include <cmath>

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "foundation/gtfo.h"
#include "game/herotable.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "sound/sfx.h"
#include "weapons/firearms.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr int RIGHT_HAND = 1;
constexpr float LOCAL_HERO_RADIUS = 1.5f;
constexpr float PUNCH_LOW = 90.0f, PUNCH_HIGH = 130.0f;
constexpr float FIST_RADIUS = 1.0f;
constexpr float PUNCH_SEVER_CHANCE = 0.5f;
constexpr float PICKUP_BLEND = 0.2f;
constexpr float PAUSE_CHANCE = 0.25f;
// In blend units per second: a full change from 0 to 1 takes 0.5 s.
constexpr float SHOOT_BLEND_RATE = 2.0f;
const CVector PICKUP_OFFSET(1.0f, 0.0f, 2.0f);
// The gun in the right hand bone's frame.
const CVector CARRY_OFFSET(0.45f, -0.229f, -0.02f);
const CVector CARRY_ANGLES(-0.39f, 1.433f, 1.176f); // pitch, heading, bank

} // namespace

CMorvexActor* createCIcePick() { return new (__FILE__, __LINE__) CIcePick(); }

CIcePick::CIcePick()
    : comboCount(0), missSound(0), painSound(0), holdingGun(0), gunToPickUp(nullptr),
      shootBlend(0.0f), shootPitch(0.0f), spine1Bone(-1) {
    // Bones count as not found until setup() looks them up; the code that uses spine1Bone also
    // tests for a negative index.
    for (int32_t& bone : bones) bone = -1;
    modelInstance.setModelName("icepick.dfm");
    hitPoints = ICEPICK_HIT_POINTS;
}

CIcePick::~CIcePick() = default;

SActorType* CIcePick::getActorType() { return &gTypeCIcePick; }

void CIcePick::setup() {
    CHero::setup();
    findBones(SCRIPTED_BONE_NAMES, eScriptedBoneCount, bones);
    const char* const spine1[] = {"Bip01 Spine1"};
    findBones(spine1, 1, &spine1Bone);
    headBone = bones[eScriptedHead];
    // Hand 0 is the left and hand 1 the right; RIGHT_HAND and the carry transform rely on this
    // numbering.
    carryHands[0].bone = bones[eScriptedLHand];
    carryHands[1].bone = bones[eScriptedRHand];
    weaponDrawn = 0;
    gunToPickUp = nullptr;
    missSound = painSound = 0;
    shootPitch = 0.0f;
    if (gLocalHero == this) collisionRadius = LOCAL_HERO_RADIUS;
}

void CIcePick::actorDeleted(CMorvexActor* actor) {
    CHero::actorDeleted(actor);
    // The pointer is kept from the request until motion event 104. Without this line the event
    // could take an actor that has been deleted in between.
    if (gunToPickUp == actor) gunToPickUp = nullptr;
}

CXform CIcePick::getCarryObjToBodyXForm(int hand) {
    if (hand != RIGHT_HAND) GTFO("CIcePick::getCarryObjToBodyXForm - wrong hand");
    CXform grip;
    grip.set(CARRY_OFFSET, CARRY_ANGLES);
    const int32_t bone = carryHands[RIGHT_HAND].bone;
    // The index is checked before it reaches boneTransforms; with no usable bone the grip is
    // returned on its own, without the hand's transform.
    if (bone < 0 || bone >= MAX_BONES) return grip;
    return CXform::multiply(grip, modelInstance.boneTransforms[bone]);
}

// --- Controls -----------------------------------------------------------------------------------

CWeapon* CIcePick::gunInHand() const {
    CMorvexActor* item = carryHands[RIGHT_HAND].item;
    // The result is null for an empty hand and also for a carried item that is not a weapon, so
    // callers need just one test.
    CMorvexActor* weapon = item ? actorCast(item, gTypeCWeapon.hash) : nullptr;
    return static_cast<CWeapon*>(weapon);
}

bool CIcePick::isControlState(int32_t state) const {
    // Adding the pause lets the player act during it instead of waiting for it to end.
    return CScriptedHero::isControlState(state) || state == ICEPICK_STATE_PAUSE;
}

int32_t CIcePick::idleState() const {
    // Whatever item is in the right hand, weapon or not, keeps him out of the guard; he then
    // stands even with weaponDrawn set.
    return weaponDrawn && !carryHands[RIGHT_HAND].item ? SCRIPTED_STATE_GUARD
                                                       : SCRIPTED_STATE_STAND;
}

void CIcePick::attack(int32_t& desired) {
    if (CWeapon* gun = gunInHand()) {
        gun->fire();
        return;
    }
    controls.fire = 0;
    // comboCount runs from 0 to 4, which gives the states 14, 15, 14, 15, 16. The count moves on
    // with motion event 100, not here, so asking twice before that event gives the same punch.
    if (comboCount == 0 || comboCount == 2)
        desired = ICEPICK_STATE_PUNCH_1;
    else if (comboCount == 1 || comboCount == 3)
        desired = ICEPICK_STATE_PUNCH_2;
    else
        desired = ICEPICK_STATE_PUNCH_3;
}

void CIcePick::afterControls(int32_t desired) {
    holdingGun = carryHands[RIGHT_HAND].item ? 1 : 0;
    // Only a change into a punch sounds, so staying in state 14 does not start the cry again. The
    // range test needs the three punch states to stay consecutive.
    if (desired != currentState() && desired >= ICEPICK_STATE_PUNCH_1 &&
        desired <= ICEPICK_STATE_PUNCH_3)
        cryUnlessCrying(missSound, "icepick-miss?.wav");
    // Picking up is tried first; the put-down is considered only when no free gun is within reach.
    if (controls.useItem && !tryGunPickup()) tryGunPutDown();
}

CVector CIcePick::pickupPoint() const {
    CVector point;
    localToWorld(point, PICKUP_OFFSET);
    return point;
}

int CIcePick::tryGunPickup() {
    const CVector point = pickupPoint();
    CMorvexActor* best = nullptr;
    // Distances are compared squared to avoid a square root, so the limit starts at 2.0 * 2.0 =
    // 4.0 and shrinks to the nearest gun found so far.
    float bestDistance = ICEPICK_PICKUP_REACH * ICEPICK_PICKUP_REACH;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        // A carried gun is skipped, which also rules out the one in his own hand.
        if (!actorCast(actor, gTypeCTommyGun.hash) || actor->getCarrier()) continue;
        const CVector at = actor->position();
        // Height has its own limit and does not count in the distance: a gun 1.5 lower and 1.9 to
        // the side is still within reach.
        if (std::fabs(at.y - point.y) > ICEPICK_PICKUP_HEIGHT) continue;
        const float dx = at.x - point.x, dz = at.z - point.z;
        const float distance = dx * dx + dz * dz;
        // A gun exactly at the limit counts, and of two equally near guns the later one in the
        // list wins.
        if (distance > bestDistance) continue;
        best = actor;
        bestDistance = distance;
    }
    if (!best) return 0;
    gunToPickUp = best;
    const CVector at = best->position();
    // He is shifted by the gap between the gun and the pick-up point, with his height unchanged.
    // With the point at x 10 and the gun at x 11.2 he moves 1.2 along x, and the point then lies
    // on the gun.
    location.x += at.x - point.x;
    location.z += at.z - point.z;
    // The gun is not in his hand yet; motion event 104 of this state takes it.
    requestState(ICEPICK_STATE_PICKUP);
    return 1;
}

void CIcePick::tryGunPutDown() {
    // This just starts the motion; its event 105 lets go of the gun.
    if (gunInHand()) requestState(ICEPICK_STATE_PUT_DOWN);
}

// --- Motion events ------------------------------------------------------------------------------

void CIcePick::landFist(int32_t bone) {
    SDamageInfo damage;
    damage.amount = randomFloat(PUNCH_LOW, PUNCH_HIGH);
    damage.hitPart = -1;
    damage.severChance = PUNCH_SEVER_CHANCE;
    damage.source = this;
    damage.sourceCarrier = this;
    if (hitAround(bone, FIST_RADIUS, damage) > 0) playSound("icepick-punch?.wav");
}

bool CIcePick::handleMotionEvent(int32_t event) {
    switch (event) {
    case 100:
        // After the fifth punch the count returns to 0 and the combination starts over.
        comboCount = comboCount >= 4 ? 0 : comboCount + 1;
        return true;
    case 101:
        landFist(bones[eScriptedLHand]);
        return true;
    case 102:
        landFist(bones[eScriptedRHand]);
        return true;
    case 103:
        if (randomFloat(0.0f, 1.0f) < PAUSE_CHANCE) requestState(ICEPICK_STATE_PAUSE);
        return true;
    case 104:
        // The gun may have been deleted since the request, leaving null. The pointer is cleared
        // afterwards so that a later event does not take the same gun again.
        if (gunToPickUp) pickupObjectNow(RIGHT_HAND, gunToPickUp, PICKUP_BLEND);
        gunToPickUp = nullptr;
        return true;
    case 105:
        dropCarriedItem(RIGHT_HAND, nullptr);
        return true;
    default:
        return false;
    }
}

// --- The gun's step and the firing pose ---------------------------------------------------------

void CIcePick::afterMovement(float) {
    holdingGun = carryHands[RIGHT_HAND].item ? 1 : 0;
    inventory.process();
    if (CWeapon* gun = gunInHand()) {
        gun->process();
        // The refill follows the gun's own step, so rounds used in that step are replaced as well.
        gun->ammoCount = ICEPICK_GUN_ROUNDS;
    }
}

void CIcePick::afterAnimation(float dt) {
    // Without a weapon in hand the blend and the pitch are left at their last values.
    if (!gunInHand()) return;
    const float change = SHOOT_BLEND_RATE * dt;
    // With dt 0.1 the blend moves by 0.2 a step, up while weaponDrawn is set and down otherwise,
    // and is held between 0 and 1.
    shootBlend = std::fmax(0.0f, std::fmin(1.0f, shootBlend + (weaponDrawn ? change : -change)));
    // A pitch control of 1 turns a full circle per second, so the limit of 0.785398, an eighth of
    // a circle, is reached from level in 0.125 s.
    shootPitch += controls.pitch * 2.0f * PI * dt;
    shootPitch =
        std::fmax(-ICEPICK_SHOOT_PITCH_LIMIT, std::fmin(ICEPICK_SHOOT_PITCH_LIMIT, shootPitch));
    const int32_t spine = spine1Bone;
    const CMotionList* list = modelInstance.modelPtr ? modelInstance.getMotionList() : nullptr;
    if (!list || spine < 0) return;
    // A negative index means the list has no such motion; the aiming bend below is still applied.
    const int32_t shoot = list->findMotion("shoot", 0);
    if (shoot >= 0) modelInstance.blendPose(shoot, 0.0f, shootBlend, spine, defaultBoneWeight);
    CQuat bend;
    bend.setRotationX(shootPitch);
    // The bend is applied after the firing pose is mixed in, so it turns the mixed pose, and it
    // fades with the same blend. The bone matrices come last to include both changes.
    modelInstance.rotateBranch(bend, shootBlend, spine, defaultBoneWeight);
    modelInstance.computeBoneMatrices();
}

// --- Damage -------------------------------------------------------------------------------------

void CIcePick::takeDamage(SDamageInfo& damage) {
    // The swing's sound is stopped when he is hit, and the handle is zeroed so that a finished
    // sound is not killed again on the next hit.
    if (missSound) killSfx(SfxHandle(missSound));
    missSound = 0;
    CScriptedHero::takeDamage(damage);
}

void CIcePick::hurtReaction() {
    CScriptedHero::hurtReaction();
    cryUnlessCrying(painSound, "icepick_injured??.wav");
}

void CIcePick::dieReaction() {
    CScriptedHero::dieReaction();
    // He lets go of whatever is in the right hand, not just a gun.
    dropCarriedItem(RIGHT_HAND, nullptr);
    cryInstead(painSound, "icepick_die01.wav");
}
