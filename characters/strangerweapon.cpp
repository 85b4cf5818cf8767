// strangerweapon.cpp - CStranger's hand weapons: the hold types' draw poses, the draw control,
// the weapon layer of draw motions (drawing, holstering, the toss charge, the events inside the
// draw motions), firing (melee swings, alternating pistols), per-hand aiming with the automatic
// target search, the weapon's own step in the hand and attaching it to a hand.
#include <algorithm>
#include <cmath>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "characters/stranger.h"
#include "foundation/gtfo.h"
#include "game/game.h"
#include "raster/angles.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "sound/sfx.h"
#include "weapons/dynamite.h"
#include "weapons/firearms.h"
#include "weapons/melee.h"
#include "weapons/weapon.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float TOSS_RATE = 25.0f;
constexpr float TOSS_MAX = 70.0f;
constexpr float TOSS_REST = 10.0f;
constexpr float POSE_REACHED = 0.99f;
constexpr int32_t EVENT_FRAMES = 11;
constexpr float SHELL_EJECT_T = 0.6f;
constexpr float STAB_T = 0.37f;
constexpr float SWING_T = 0.66f;
constexpr int32_t MELEE_TRIES = 20;
constexpr int32_t HANDLE_STAB = 1, HANDLE_SWING = 2, HANDLE_THROW = 4;
constexpr float PITCH_LOW = -1.047198f, PITCH_HIGH = 1.22173f;
constexpr float YAW_NEAR = 0.5236f, YAW_FAR = 1.308997f;
constexpr float SEARCH_DEPTH = 30.0f;
constexpr float SEARCH_PITCH = 0.5236f, SEARCH_PITCH_NEAR = 1.5708f, NEAR_DEPTH = 10.0f;
constexpr float PISTOL_TURN = PI * 1.5f, OTHER_TURN = PI * 0.5f;
constexpr float LOCKED = 0.01f;
constexpr int32_t AIM_AUTOMATIC = 0, AIM_MOUSE = 2;
constexpr int32_t SHOTGUN_RECOIL = 2;
constexpr float LASER_REACH = 1000.0f;
constexpr float RAISE_SIDE = 1.5f, RAISE_HEIGHT = 4.0f, RAISE_DEPTH = 6.0f;
constexpr float RAISE_NEAR = 1.5f, RAISE_RAY = 3.5f;
constexpr float RAISE_UP_SECONDS = 0.05f, RAISE_DOWN_SECONDS = 0.5f;

// Layer actions with events.
enum {
    eActTossAim = 6,
    eActTossThrow = 7,
    eActShotgunRecoil = 8,
    eActStab = 12,
    eActSwing = 13
};

// Hold types.
enum {
    eHoldPistols = 0,
    eHoldDynamite = 3,
    eHoldMelee = 7,
    eHoldMeleeOther = 8
};

// Draw poses.
enum {
    ePoseStand = 0,
    ePoseCoatPocket = 3,
    ePoseTossAim = 6,
    ePoseSpear = 8,
    ePoseGasMask = 10
};

// The hero's gas mask (isWearingGasMask).
enum { eMaskOff = 0, eMaskInHand = 1, eMaskWorn = 2 };

CWeapon* asWeapon(CMorvexActor* actor) {
    return static_cast<CWeapon*>(actor ? actorCast(actor, gTypeCWeapon.hash) : nullptr);
}

float clampTo(float v, float low, float high) { return std::fmax(low, std::fmin(high, v)); }

// Turns value toward target by at most limit.
float angleToward(float value, float target, float limit) {
    return value + clampTo(wrapAngle(target - value), -limit, limit);
}

} // namespace

// --- The hold types' poses -------------------------------------------------------------------

int32_t strangerAimPose(CMorvexActor* item) {
    static const int32_t POSES[] = {2, 4, 5, 0, 7, 2, 0, 8, 0};
    const CWeapon* w = asWeapon(item);
    if (!w || w->holdType < 0 || w->holdType > eHoldMeleeOther) return ePoseStand;
    return POSES[w->holdType];
}

int32_t strangerHolsterPose(CMorvexActor* item) {
    CWeapon* w = asWeapon(item);
    if (!w) return ePoseStand;
    if (w->holdType == eHoldPistols) return 1;
    if (w->holdType == eHoldMelee || w->holdType == eHoldMeleeOther) {
        CMorvexActor* melee = actorCast(w, gTypeCMelee.hash);
        return melee && static_cast<CMelee*>(melee)->canGoInInventory ? ePoseCoatPocket
                                                                      : ePoseStand;
    }
    return ePoseCoatPocket;
}

// --- The draw control -------------------------------------------------------------------------

void CStranger::drawAndLightButtons(float) {
    if (controls.draw) setDrawnWeapon(gunsDrawn ? 0 : 1);
    lightButton();
}

// --- The weapon layer -------------------------------------------------------------------------

CMorvexActor* CStranger::meleeItem() {
    if (weapon) return asWeapon(weapon)->holdType == eHoldMelee ? weapon : nullptr;
    return carryHands[1].item;
}

void CStranger::updateWeaponLayer(float dt) {
    // 1. A crate let go ends its layer action.
    if (layerActionIndex == STRANGER_CRATE_ACTION && !carryHands[1].item) {
        layerActionIndex = 0;
        layerBlend = 0.0f;
    }
    // 2. The drawn item.
    CMorvexActor* drawn = nullptr;
    bool spear = false;
    if (holdTarget) {
        gunsDrawn = 0;
    } else if (gunsDrawn) {
        CMorvexActor* right = carryHands[1].item;
        if (right) {
            if (asWeapon(right))
                drawn = right;
            else
                spear = (right->getStickShape() & (HANDLE_STAB | HANDLE_SWING)) != 0;
        } else {
            drawn = inventory.getCurrentWeapon();
        }
        if (!drawn && !spear) gunsDrawn = 0;
    }
    // 3. Up to two passes while time is left.
    const bool masked = inventory.getWornGasMask() != nullptr;
    float time = dt;
    for (int pass = 0; pass < 2 && time > 0.0f; ++pass) {
        int32_t target;
        if (actionPending == STRANGER_PENDING_STASH) {
            target = ePoseCoatPocket;
        } else if (actionPending == STRANGER_PENDING_PLACE) {
            target = ePoseStand;
        } else if (actionPending == STRANGER_PENDING_TOSS) {
            target = ePoseTossAim;
            if (getGestureWeight(ePoseTossAim) > POSE_REACHED) {
                tossPower = std::fmin(TOSS_MAX, tossPower + TOSS_RATE * dt);
                if (controls.fire) return;
                target = ePoseStand;
            }
        } else if (masked && isWearingGasMask == eMaskOff) {
            target = ePoseCoatPocket;
        } else if ((masked && isWearingGasMask == eMaskInHand) ||
                   (!masked && isWearingGasMask == eMaskWorn)) {
            target = ePoseGasMask;
        } else if (!masked && isWearingGasMask == eMaskInHand) {
            target = ePoseCoatPocket;
        } else if (spear) {
            target = ePoseSpear;
        } else if (drawn && drawn == weapon) {
            target = strangerAimPose(weapon);
        } else {
            target = strangerHolsterPose(weapon ? weapon : drawn);
        }
        const int32_t action = layerActionIndex;
        const float before = layerBlend;
        const int32_t pose = advanceLayerAction(time, target);
        drawMotionEvents(action, before, layerBlend);
        if (pose < 0) continue;
        // 4. A pose reached.
        if (drawn != weapon) {
            if (weapon && pose == strangerHolsterPose(weapon)) {
                asWeapon(weapon)->setWeaponState(WEAPON_STATE_INVENTORY);
                weapon = nullptr;
            }
            if (gunsDrawn && drawn && pose == strangerHolsterPose(drawn)) {
                weapon = drawn;
                asWeapon(weapon)->setWeaponState(WEAPON_STATE_HAND);
            }
        }
        if (actionPending == STRANGER_PENDING_STASH && pose == ePoseCoatPocket) {
            pocketHandItem(1);
            actionPending = STRANGER_PENDING_NONE;
        }
        if (pose == ePoseGasMask)
            isWearingGasMask = masked ? eMaskWorn : eMaskInHand;
        if (pose == ePoseCoatPocket && isWearingGasMask < eMaskWorn)
            isWearingGasMask = masked ? eMaskInHand : eMaskOff;
        if (actionPending == STRANGER_PENDING_MELEE && (pose == ePoseStand || pose == ePoseSpear))
            actionPending = STRANGER_PENDING_NONE;
        chooseNextLayerAction(target);
    }
}

void CStranger::drawMotionEvents(int32_t action, float before, float t) {
    const SLayerAction& a = layerActions[action];
    const float k = a.frames > 0 ? float(EVENT_FRAMES / a.frames) : 0.0f;
    const auto passes = [&](float at) { return before < at && t >= at; };
    switch (action) {
    case eActTossAim:
        if (CMorvexActor* stick = weapon ? actorCast(weapon, gTypeCDynamite.hash) : nullptr) {
            CDynamite* dynamite = static_cast<CDynamite*>(stick);
            if (!dynamite->isFuseBurning() && t >= k) dynamite->lightFuse();
        }
        break;
    case eActTossThrow:
        if (actionPending == STRANGER_PENDING_TOSS && t >= k) {
            throwHeldItem();
            actionPending = STRANGER_PENDING_NONE;
            tossPower = TOSS_REST;
        }
        if (t >= 1.0f) {
            layerActionIndex = 0;
            layerBlend = 0.0f;
        }
        break;
    case eActShotgunRecoil:
        if (passes(SHELL_EJECT_T) && weapon && actorCast(weapon, gTypeCShotgun.hash))
            asWeapon(weapon)->ejectShell();
        break;
    case eActStab:
    case eActSwing:
        if (passes(action == eActStab ? STAB_T : SWING_T))
            if (CMorvexActor* melee = meleeItem()) melee->dealDamage(action == eActStab ? 1 : 2);
        break;
    default:
        break;
    }
}

// --- Firing -----------------------------------------------------------------------------------

void CStranger::handleFire() {
    weaponFiring = 0;
    if (!controls.fire || grabbedBy || actionPending != STRANGER_PENDING_NONE || !gunsDrawn)
        return;
    // 1. A melee swing by the item's handling flags.
    CWeapon* w = asWeapon(weapon);
    if (CMorvexActor* melee = meleeItem()) {
        const int32_t flags = melee->getStickShape();
        if (flags) {
            for (int i = 0; i < MELEE_TRIES; ++i) {
                meleeSwing = meleeSwing ? 0 : 1;
                if (flags & (meleeSwing ? HANDLE_SWING : HANDLE_STAB)) {
                    layerActionIndex = eActStab + meleeSwing;
                    layerBlend = 0.0f;
                    actionPending = STRANGER_PENDING_MELEE;
                    return;
                }
            }
        }
    }
    // 2. A melee weapon is never fired, nor dynamite (it is tossed).
    if (!w || w->holdType == eHoldDynamite || w->holdType == eHoldMelee) return;
    // 3. Automatic aim: the arm that is on its target fires first.
    const bool pistols = w->holdType == eHoldPistols;
    if (pistols && aimMode == AIM_AUTOMATIC) {
        const SAimState& due = nextPistolHand ? leftAim : rightAim;
        const SAimState& other = nextPistolHand ? rightAim : leftAim;
        if (other.aimLock == 2 && due.aimLock != 2) nextPistolHand ^= 1;
    }
    // 4. Ready to fire.
    const SAimState& aim = pistols && nextPistolHand == 1 ? leftAim : rightAim;
    if (getGestureWeight(strangerAimPose(w)) < POSE_REACHED || aim.aimBlend != 1.0f ||
        !w->isReady())
        return;
    // 5. The shot.
    if (pistols) {
        attachWeaponToHand(nextPistolHand);
        nextPistolHand ^= 1;
    }
    if (w->fire()) weaponFiring = 1;
    attachWeaponToHand(0);
    if (w->recoilKind == SHOTGUN_RECOIL) {
        layerActionIndex = eActShotgunRecoil;
        layerBlend = 0.0f;
    }
}

// --- Aiming -----------------------------------------------------------------------------------

void CStranger::updateAim(int hand, float dt) {
    SAimState& a = hand == 0 ? leftAim : rightAim;
    // 1. What the hand holds.
    int32_t hold;
    if (CWeapon* w = asWeapon(weapon)) {
        hold = w->holdType;
    } else {
        CMorvexActor* item = carryHands[hand].item;
        if (!item || !(item->getStickShape() & HANDLE_THROW)) {
            a.pitchInput = a.yawInput = a.pitch = a.yaw = 0.0f;
            return;
        }
        hold = eHoldDynamite;
    }
    // 2. The yaw limits; the left pistol under mouse aim follows the right one elsewhere.
    const bool pistols = hold == eHoldPistols;
    if (hand == 0 && pistols && aimMode == AIM_MOUSE) return;
    const float low = hand == 0 ? -YAW_FAR : -YAW_NEAR;
    const float high = hand == 0 || !pistols ? YAW_NEAR : YAW_FAR;
    // 3. The steered aim.
    a.pitchInput = clampTo(a.pitchInput + controls.pitch * PI * 2.0f * dt, PITCH_LOW, PITCH_HIGH);
    a.yawInput = 0.0f;
    a.yaw = clampTo(a.yaw, low, high);
    a.aimLock = 0;
    // 4. The target search.
    CVector aim(a.pitchInput, a.yawInput, 0.0f);
    if (aimMode == AIM_AUTOMATIC && hold != eHoldDynamite) {
        const int32_t bone = gStrangerShared.bones[pistols
                                                       ? (hand ? eStrangerRUpperArm : eStrangerLUpperArm)
                                                       : (hand ? eStrangerRHand : eStrangerLHand)];
        const CVector start =
            modelInstance.modelPtr && bone >= 0 ? modelInstance.getBoneOrigin(bone) : CVector(0.0f, 0.0f, 0.0f);
        CVector found;
        if (searchAimTarget(start, a, low, high, found)) {
            aim = found;
            a.aimLock = 1;
        }
    } else {
        a.yaw = 0.0f;
        aim.y = 0.0f;
    }
    // 5. The arm turns toward the aim.
    const float rate = (pistols ? PISTOL_TURN : OTHER_TURN) * dt;
    a.pitch = angleToward(a.pitch, aim.x, rate);
    a.yaw = angleToward(a.yaw, aim.y, rate);
    a.aimBlend = 1.0f;
    if (a.aimLock == 1 && std::fabs(wrapAngle(aim.x - a.pitch)) < LOCKED &&
        std::fabs(wrapAngle(aim.y - a.yaw)) < LOCKED)
        a.aimLock = 2;
}

bool CStranger::searchAimTarget(const CVector& start, const SAimState& a, float low, float high,
                              CVector& angles) {
    CXform turn;
    turn.set(CVector(0.0f, 0.0f, 0.0f), CVector(a.pitchInput, a.yawInput, 0.0f));
    CVector direction;
    turn.rotateVector(direction, CVector(0.0f, 0.0f, 1.0f));
    CVector startWorld;
    localToWorld(startWorld, start);
    float best = 0.0f;
    bool found = false;
    for (int i = 0; i < gSet.actors.count; ++i) {
        CMorvexActor* actor = gSet.actors.actors[i];
        if (!actor || actor == this || actor->isUntargetable()) continue;
        if (CMorvexActor* c = actorCast(actor, gTypeCCharacter.hash))
            if (static_cast<CCharacter*>(c)->getDeathState() != 0) continue;
        CVector points[ACTOR_MAX_AIM_POINTS];
        const int count = std::min(actor->getAimPoints(points), ACTOR_MAX_AIM_POINTS);
        for (int p = 0; p < count; ++p) {
            CVector local;
            worldToLocal(local, points[p]);
            const CVector to(local.x - start.x, local.y - start.y, local.z - start.z);
            if (to.z <= 0.0f || to.z > SEARCH_DEPTH) continue;
            CVector toAngles;
            vectorToAngles(toAngles, to);
            const float pitchLimit = to.z < NEAR_DEPTH ? SEARCH_PITCH_NEAR : SEARCH_PITCH;
            if (std::fabs(toAngles.x) > pitchLimit || toAngles.y < low || toAngles.y > high)
                continue;
            const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
            const float cosine =
                (direction.x * to.x + direction.y * to.y + direction.z * to.z) / distance;
            const float score = (2.0f - cosine) + distance / SEARCH_DEPTH;
            if (found && !(score < best)) continue;
            gSet.setRayType(2);
            gSet.ignore(this);
            gSet.ignore(actor);
            const int blocked = gSet.isLineBlocked(startWorld, points[p]);
            gSet.resetRayQuery();
            if (blocked) continue;
            best = score;
            found = true;
            angles = CVector(toAngles.x, toAngles.y, 0.0f);
        }
    }
    return found;
}

// --- The weapon in the hand -------------------------------------------------------------------

void CStranger::processWeapon(float dt) {
    CWeapon* w = asWeapon(weapon);
    if (!w) return;
    // The step's own time is the game's frame time now.
    (void)dt;
    w->process();
    CMorvexActor* stick = actorCast(w, gTypeCDynamite.hash);
    if (!stick || !static_cast<CDynamite*>(stick)->isFuseUnlit()) return;
    // The fuse burnt down in the hand.
    static_cast<CDynamite*>(stick)->throwVelocity = CVector(0.0f, 0.0f, 0.0f);
    w->fire();
    weapon = nullptr;
    layerActionIndex = 0;
    layerBlend = 0.0f;
    tossPower = TOSS_REST;
    if (actionPending == STRANGER_PENDING_TOSS) actionPending = STRANGER_PENDING_NONE;
}

void CStranger::attachWeaponToHand(int hand) {
    if (!weapon || weapon == carryHands[0].item || weapon == carryHands[1].item) return;
    const int32_t bone = gStrangerShared.bones[hand == 1 ? eStrangerLHand : eStrangerRHand];
    if (!modelInstance.modelPtr || bone < 0) return;
    CXform body;
    body.set(position(), orient);
    const CXform inHand =
        CXform::multiply(gripTransform(hand == 1 ? 0 : 1, weapon), modelInstance.boneTransforms[bone]);
    const CXform placed = CXform::multiply(inHand, body);
    CVector angles;
    placed.getAngles(angles);
    weapon->setPosition(placed.getTranslation(), angles);
}

// --- The left pistol under mouse aim and the pistol arm's obstacles ----------------------------

void CStranger::aimLeftPistol() {
    CWeapon* w = asWeapon(weapon);
    if (!w) GTFO("CStranger::aimLeftPistol - no weapon?");
    // The right pistol's line.
    CVector muzzle, start;
    w->getMuzzlePoint(muzzle);
    w->localToWorld(start, muzzle);
    CVector reach;
    w->rotateToWorld(reach, CVector(0.0f, 0.0f, LASER_REACH));
    const CVector end(start.x + reach.x, start.y + reach.y, start.z + reach.z);
    gSet.setRayTypeLaser(1, 255, 0, 0);
    gSet.ignore(w);
    gSet.ignore(this);
    const float f = clampTo(gSet.traceLine(start, end), 0.0f, 1.0f);
    gSet.resetRayQuery();
    CVector hit(start.x + reach.x * f, start.y + reach.y * f, start.z + reach.z * f);
    // Aimed at from the left upper arm, corrected by the muzzle's offset.
    const int32_t bone = gStrangerShared.bones[eStrangerLUpperArm];
    const CVector shoulder =
        modelInstance.modelPtr && bone >= 0 ? modelInstance.getBoneOrigin(bone) : CVector(0, 0, 0);
    CVector local;
    worldToLocal(local, hit);
    const CVector to(local.x - shoulder.x, local.y - shoulder.y, local.z - shoulder.z);
    CVector angles;
    vectorToAngles(angles, to);
    const float distance = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    if (distance > LOCKED) {
        // An offset beyond the distance would have no angle: the sine is kept within -1..1.
        angles.x += std::asin(clampTo(muzzle.y / distance, -1.0f, 1.0f));
        angles.y += std::asin(clampTo(muzzle.x / distance, -1.0f, 1.0f));
    }
    leftAim.pitch = leftAim.pitchInput = clampTo(angles.x, PITCH_LOW, PITCH_HIGH);
    leftAim.yaw = leftAim.yawInput = clampTo(angles.y, -YAW_FAR, YAW_NEAR);
    leftAim.aimBlend = 1.0f;
}

void CStranger::updateGunRaise(float dt, bool allowed) {
    float r = 0.0f;
    CWeapon* w = asWeapon(weapon);
    if (allowed && w && w->holdType == eHoldPistols) {
        for (int i = 0; i < gSet.actors.count; ++i) {
            CMorvexActor* actor = gSet.actors.actors[i];
            if (!actor || actor == this) continue;
            if (CMorvexActor* c = actorCast(actor, gTypeCCharacter.hash))
                if (static_cast<CCharacter*>(c)->getDeathState() != 0) continue;
            CVector local;
            worldToLocal(local, actor->position());
            if (std::fabs(local.x) > RAISE_SIDE || std::fabs(local.y) > RAISE_HEIGHT ||
                local.z < 0.0f || local.z > RAISE_DEPTH)
                continue;
            SCollisionInfo shape;
            if (actor->getCollisionType(shape) != 2) continue;
            r = std::fmax(r, 1.0f - (local.z - shape.cylinderRadius - RAISE_NEAR) * 0.4f);
        }
        for (const int32_t which : {eStrangerLClavicle, eStrangerRClavicle}) {
            const int32_t bone = gStrangerShared.bones[which];
            if (!modelInstance.modelPtr || bone < 0) continue;
            const CVector origin = modelInstance.getBoneOrigin(bone);
            CVector from, to;
            localToWorld(from, origin);
            localToWorld(to, CVector(origin.x, origin.y, origin.z + RAISE_RAY));
            gSet.ignore(this);
            const float h = gSet.traceLine(from, to);
            gSet.resetRayQuery();
            if (h >= 0.0f && h < 1.0f)
                r = std::fmax(r, 1.0f - (RAISE_RAY * h - RAISE_NEAR) / 2.0f);
        }
        r = std::fmin(r, 1.0f);
    }
    gunRaise = clampTo(r, gunRaise - dt / RAISE_DOWN_SECONDS, gunRaise + dt / RAISE_UP_SECONDS);
}
