// strangerrig.h - shared by the player character's tests and fuzz target: the player's content
// contract as a test rig written into the program folder: "stranger.dfm" on a skeleton with the
// 20 named bones, a motion list numbering the states 0 to 46 as the player class uses them
// ("STAND" 0, "pickup" 19 of 30 frames, "GETGRABBED" 34, "DIE..." 37 to 39, "DEAD" 44, "sitting"
// 46), then the 17 draw motions, "turnlstart" and "turnrstart"; the coat "strcoat.cth" on a
// grid of 64 vertices with the fore arms' cylinders, the hat "stranger-hat.kfm" and the gun's "gat.kfm".
#pragma once

#include <string>
#include <vector>

#include "characters/stranger.h"
#include "tests/skeletal/cloth_testutil.h"
#include "tests/support/monsterrig.h"

namespace strangerrig {

constexpr int32_t PLAYER_STATES = 47; // states 0 to 46
// The coat's grid: 8 x 8 vertices, enough for those the hands grab (up to 55), with the fore
// arms' cylinders that grab them.
constexpr int COAT_SIDE = 8;

// The rig's table: every state of the player's list, then the extra motions.
inline monsterrig::SRig rig() {
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i <= 46; ++i) names.push_back("state" + std::to_string(i));
    names[0] = "STAND";
    names[19] = "pickup";
    names[34] = "GETGRABBED";
    names[35] = "kickfree";
    names[36] = "hurt";
    names[37] = "DIE_A";
    names[38] = "DIE_B";
    names[39] = "DIE_FALL";
    names[44] = "DEAD";
    names[46] = "sitting";
    monsterrig::SRig r;
    for (int i = 0; i < eStrangerBoneCount; ++i) r.bones.push_back(STRANGER_BONE_NAMES[i]);
    // The fingers give the fore arms, on which the coat's cylinders sit, a direction.
    r.bones.push_back("Bip01 L Finger0");
    r.bones.push_back("Bip01 R Finger0");
    for (int i = 0; i <= 46; ++i) r.states.push_back({names[size_t(i)].c_str(), i == 19 ? 30 : 4});
    for (const SStrangerDrawMotion& m : STRANGER_DRAW_MOTION_TABLE)
        r.states.push_back({m.motion, 4});
    r.states.push_back({"turnlstart", 4});
    r.states.push_back({"turnrstart", 4});
    r.parts = {{"head01", "Bip01 head"}, {"body", ""}};
    return r;
}

// The rig's skeleton: monsterrig's, but a motion of the player's states skips only to the other
// player states (the list's limit of 45 transitions a motion), and the extra motions to none.
inline void fillPlayerSkeleton(const monsterrig::SRig& r, CSkeleton& s) {
    const int32_t boneCount = int32_t(r.bones.size()) + 1;
    int32_t frames = 0;
    for (const monsterrig::SStateRow& row : r.states) frames += row.frames;
    s.allocMemory(boneCount, frames);
    for (int32_t b = 0; b < boneCount; ++b) {
        copyString(s.boneList[b].name, BONE_NAME_SIZE, b == 0 ? "Bip01" : r.bones[b - 1]);
        s.boneList[b].parent = b == 0 ? -1 : 0;
        if (b == eStrangerBoneCount + 1) s.boneList[b].parent = eStrangerLForeArm + 1;
        if (b == eStrangerBoneCount + 2) s.boneList[b].parent = eStrangerRForeArm + 1;
        s.referenceBoneOrigins[b] = CVector(0.0f, b == 0 ? 2.0f : 1.0f + 0.25f * float(b), 0.0f);
    }
    s.motionList = CMotionList();
    int32_t start = 0;
    for (const monsterrig::SStateRow& row : r.states) {
        skeltest::addState(s.motionList, row.name);
        for (int32_t f = 0; f < row.frames; ++f) {
            for (int32_t b = 0; b < boneCount; ++b) s.getFrameRotation(b, start + f)->setIdentity();
            s.rootOffsets[start + f] = CVector(0.0f, 0.0f, 0.0f);
            s.canceledMovements[start + f] = CVector(0.0f, 0.0f, 0.0f);
        }
        start += row.frames;
    }
    start = 0;
    for (size_t i = 0; i < r.states.size(); ++i) {
        const monsterrig::SStateRow& row = r.states[i];
        SMotion& m = skeltest::addMotion(s.motionList, row.name, int32_t(i), start, row.frames);
        m.exitForward.toFrameNumber = 0;
        for (const auto& [frame, value] : row.signals) m.signals[m.signalCount++] = {frame, value};
        for (int32_t j = 0; int32_t(i) < PLAYER_STATES && j < PLAYER_STATES; ++j)
            if (j != int32_t(i) && m.transitionCount < MAX_MOTION_TRANSITIONS)
                skeltest::addTransition(m, j, eSkipTo, j, 0);
        start += row.frames;
    }
}

// Writes every file the player's construction and set-up read.
inline void write() {
    const monsterrig::SRig r = rig();
    CSkeleton s;
    fillPlayerSkeleton(r, s);
    testhome::writeFile("data/stranger.skl", skeltest::skeletonText(s));
    CDeformableModel m;
    monsterrig::fillModel(r, m, "stranger.skl");
    m.skeleton = &s;
    testhome::writeFile("models/stranger.dfm", dfmtest::modelText(m));
    m.skeleton = nullptr;
    clothtest::saveGrid("models\\coatmesh.kfm", COAT_SIDE);
    testhome::writeFile("models/strcoat.cth",
                        clothtest::cthText(2, "coatmesh.kfm", clothtest::topRow(COAT_SIDE),
                                           {{"Bip01 L Forearm"}, {"Bip01 R Forearm"}}));
    CKeyFramedModel empty;
    empty.saveText("models\\stranger-hat.kfm");
    empty.saveText("models\\gat.kfm");
}

} // namespace strangerrig
