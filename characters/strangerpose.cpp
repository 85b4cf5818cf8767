// strangerpose.cpp - CStranger's upper-body pose: the motion's pose, the turn on the spot, the
// draw layer blended into the spine with its weight rules, the spine bend of a steep aim, the
// arms aimed by their aim records (and pulled up by an obstacle), the crate's spread arms and the
// reflector's pose.
#include <cmath>

#include "actors/actorclasses.h"
#include "actors/simrandom.h"
#include "characters/stranger.h"
#include "foundation/gtfo.h"
#include "skeletal/deformable.h"
#include "weapons/weapon.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float NO_WEIGHT = 0.0001f;
constexpr float BEND_DOWN_FROM = 0.3490658f, BEND_DOWN_TO = 1.047198f;
constexpr float BEND_UP_FROM = 0.2617994f, BEND_UP_TO = 1.22173f;
constexpr float BEND_MAX = 0.6f;
constexpr float ARM_BASE = 0.95f;
constexpr float CRATE_HALF_WIDTH = 2.7f;
constexpr float REFLECTOR_FRAME = 1.0f;
constexpr int32_t AIM_MOUSE = 2;

// Layer actions.
enum {
    eActHandsDown = 0,
    eActPistols = 1,
    eActTommyAimed = 9,
    eActTommyRecoil = 10,
    eActCrate = 14
};

// The spine filter: the named bone takes 0.4 of the turn, the bones below it 0.7, then all.
float spineWeight(int32_t, int32_t, float weight, int32_t depth, CDeformableModelInstance*) {
    return weight * (depth == 0 ? 0.4f : depth == 1 ? 0.7f : 1.0f);
}

CQuat turnAbout(int axis, float angle) {
    CQuat q;
    if (axis == 0)
        q.setRotationX(angle);
    else if (axis == 1)
        q.setRotationY(angle);
    else
        q.setRotationZ(angle);
    return q;
}

// A x B in the Hamilton product.
CQuat times(const CQuat& a, const CQuat& b) { return CQuat::multiply(b, a); }

float clampUnit(float v) { return std::fmax(0.0f, std::fmin(1.0f, v)); }

} // namespace

float strangerSpineBend(float meanPitch) {
    if (meanPitch < 0.0f)
        return BEND_MAX * (-meanPitch - BEND_DOWN_FROM) / (BEND_DOWN_TO - BEND_DOWN_FROM);
    if (meanPitch > 0.0f)
        return BEND_MAX * (meanPitch - BEND_UP_FROM) / (BEND_UP_TO - BEND_UP_FROM);
    return 0.0f;
}

void CStranger::buildPose(float) {
    if (!modelInstance.modelPtr || !modelInstance.getMotionList()) return;
    modelInstance.computePose();
    blendTurnPose();
    // Mouse aim: the left pistol follows the right one's line.
    const CWeapon* pistols = weapon ? static_cast<CWeapon*>(actorCast(weapon, gTypeCWeapon.hash))
                                    : nullptr;
    if (aimMode == AIM_MOUSE && layerActionIndex == eActPistols && pistols &&
        pistols->holdType == 0)
        aimLeftPistol();
    makeDrawDecision();
    reachByState();
    nightVisionHead();
    if (reflectorBlend > 0.0f)
        modelInstance.blendPose(layerActions[eActPistols].motion, REFLECTOR_FRAME, reflectorBlend,
                                gStrangerShared.bones[eStrangerSpine2], defaultBoneWeight);
}

float CStranger::drawLayerWeight() {
    const SLayerAction& action = layerActions[layerActionIndex];
    const float t = layerBlend;
    float w = 1.0f;
    if (action.from == 0) w *= t;
    if (action.to == 0) w *= 1.0f - t;
    w *= 1.0f - (stateWeight(40) + stateWeight(41) + stateWeight(STRANGER_STATE_HURT) +
                 stateWeight(STRANGER_STATE_GRABBED));
    w = std::fmax(0.0f, w);
    if (layerActionIndex == eActCrate) {
        const int32_t state = currentState();
        const float p = modelInstance.getFramePosition();
        if (state == 23 || state == 24) w *= clampUnit((p - 0.75f) * 4.0f);
        if (state == 25 || state == 26) w *= clampUnit((0.25f - p) * 4.0f);
    }
    return w;
}

void CStranger::makeDrawDecision() {
    if (layerActionIndex < 0 || layerActionIndex >= STRANGER_DRAW_MOTIONS)
        GTFO("CStranger::makeDrawDecision - draw motion out of range!");
    const SLayerAction& action = layerActions[layerActionIndex];
    const float t = layerBlend;
    float w = drawLayerWeight();
    if (w <= NO_WEIGHT) return;
    w = std::fmin(w, 1.0f);
    const int32_t* bones = gStrangerShared.bones;
    // The draw motion into the spine; the tommy gun shakes while it fires.
    int32_t motion = action.motion;
    float frame = t * float(action.frames - 1);
    if (layerActionIndex == eActTommyAimed && t >= 1.0f && weaponFiring) {
        const SLayerAction& recoil = layerActions[eActTommyRecoil];
        motion = recoil.motion;
        frame = randomFloat(0.0f, 1.0f) * float(recoil.frames - 1);
    }
    modelInstance.blendPose(motion, std::fmax(frame, 0.0f), w, bones[eStrangerSpine1],
                            defaultBoneWeight);
    CQuat* pose = modelInstance.boneRotations;
    switch (layerActionIndex) {
    case eActHandsDown:
        pose[bones[eStrangerLHand]] =
            CQuat::slerp(pose[bones[eStrangerLHand]], pose[bones[eStrangerLForeArm]], t);
        pose[bones[eStrangerRHand]] =
            CQuat::slerp(pose[bones[eStrangerRHand]], pose[bones[eStrangerRForeArm]], t);
        break;
    case eActPistols: {
        const float m = (leftAim.pitch + rightAim.pitch) * 0.5f;
        const float v = w * (1.0f - getGestureWeight(3)) * strangerSpineBend(m);
        if (v > 0.0f)
            modelInstance.rotateBranch(turnAbout(0, m), v, bones[eStrangerSpine1], spineWeight);
        aimArm(0);
        aimArm(1);
        pose[bones[eStrangerLHand]] = pose[bones[eStrangerLForeArm]];
        pose[bones[eStrangerRHand]] = pose[bones[eStrangerRForeArm]];
        break;
    }
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case eActTommyAimed: {
        const float v = w * (1.0f - getGestureWeight(3));
        modelInstance.rotateBranch(turnAbout(0, rightAim.pitch), v, bones[eStrangerSpine1],
                                   spineWeight);
        modelInstance.rotateBranch(turnAbout(1, rightAim.yaw), v, bones[eStrangerSpine1],
                                   spineWeight);
        break;
    }
    case eActCrate: {
        const float s = std::atan(carryBox.maximum.x / CRATE_HALF_WIDTH);
        modelInstance.rotateBranch(turnAbout(1, s), 1.0f, bones[eStrangerRUpperArm],
                                   defaultBoneWeight);
        modelInstance.rotateBranch(turnAbout(1, -s), 1.0f, bones[eStrangerLUpperArm],
                                   defaultBoneWeight);
        break;
    }
    default:
        break;
    }
}

void CStranger::aimArm(int arm) {
    const SAimState& aim = arm == 0 ? leftAim : rightAim;
    const float sigma = arm == 0 ? 1.0f : -1.0f;
    const int32_t upper = gStrangerShared.bones[arm == 0 ? eStrangerLUpperArm : eStrangerRUpperArm];
    const int32_t fore = gStrangerShared.bones[arm == 0 ? eStrangerLForeArm : eStrangerRForeArm];
    const float t = layerBlend;
    const float a = t * (1.0f - (1.0f - aim.aimBlend) * t);
    if (a <= 0.0f) return;
    const SLayerAction& action = layerActions[layerActionIndex];
    modelInstance.blendPose(action.motion, std::fmax(t * float(action.frames - 1), 0.0f), a, upper,
                            defaultBoneWeight);
    CQuat none;
    none.setIdentity();
    const CQuat q = times(turnAbout(1, aim.yaw), turnAbout(0, aim.pitch));
    const CQuat base = CQuat::slerp(none, turnAbout(1, sigma * PI * 0.5f), ARM_BASE);
    CQuat* pose = modelInstance.boneRotations;
    pose[upper] = CQuat::slerp(pose[upper], times(q, base), a);
    const CQuat forearm =
        times(times(q, turnAbout(2, sigma * PI * 0.5f)), turnAbout(1, sigma * PI * 0.5f));
    modelInstance.blendBranchToRotation(forearm, a, fore, defaultBoneWeight);
    if (gunRaise > NO_WEIGHT)
        pose[upper] = CQuat::slerp(pose[upper], times(turnAbout(0, PI * 0.5f), base), gunRaise);
}
