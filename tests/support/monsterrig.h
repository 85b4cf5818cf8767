// monsterrig.h - shared by the monster tests and fuzz target: the monsters' test set and a test rig written into the program
// folder, built from a table: a skeleton whose root is "Bip01" and whose other bones hang below
// it by name, a motion list with one motion per state (frames, forward root speed, signals at
// frames, the state it leaves to at its end, a skip to every other state), and a deformable model
// on it with named parts, one triangle each on its bone, in one or two LODs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/skeletal/charactertest.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/testhome.h"

namespace monsterrig {

// One state of the motion list: its name, frames (at 30 a second), forward root speed in units
// per second, signals (frame, value), and the state it goes to at its end (-1: it loops).
struct SStateRow {
    const char* name;
    int32_t frames;
    float forwardSpeed = 0.0f;
    std::vector<std::pair<int32_t, int32_t>> signals = {};
    int32_t exitState = -1;
};

struct SRig {
    std::vector<const char*> bones; // after "Bip01", each a child of the root
    std::vector<SStateRow> states;
    std::vector<std::pair<const char*, const char*>> parts; // part name, bone name ("" root)
    int32_t lods = 1;
};

inline int32_t boneIndex(const SRig& rig, const char* bone) {
    if (!bone[0]) return 0;
    for (size_t i = 0; i < rig.bones.size(); ++i)
        if (std::string(rig.bones[i]) == bone) return int32_t(i) + 1;
    return 0;
}

// The skeleton of the rig with its motion list.
inline void fillSkeleton(const SRig& rig, CSkeleton& s) {
    const int32_t boneCount = int32_t(rig.bones.size()) + 1;
    int32_t frames = 0;
    for (const SStateRow& row : rig.states) frames += row.frames;
    s.allocMemory(boneCount, frames);
    for (int32_t b = 0; b < boneCount; ++b) {
        copyString(s.boneList[b].name, BONE_NAME_SIZE, b == 0 ? "Bip01" : rig.bones[b - 1]);
        s.boneList[b].parent = b == 0 ? -1 : 0;
        s.referenceBoneOrigins[b] = CVector(0.0f, b == 0 ? 2.0f : 1.0f + 0.25f * float(b), 0.0f);
    }
    s.motionList = CMotionList();
    int32_t start = 0;
    for (size_t i = 0; i < rig.states.size(); ++i) {
        const SStateRow& row = rig.states[i];
        skeltest::addState(s.motionList, row.name);
        for (int32_t f = 0; f < row.frames; ++f) {
            for (int32_t b = 0; b < boneCount; ++b) s.getFrameRotation(b, start + f)->setIdentity();
            s.rootOffsets[start + f] = CVector(0.0f, 0.0f, 0.0f);
            s.canceledMovements[start + f] =
                CVector(0.0f, 0.0f, row.forwardSpeed * float(f) / 30.0f);
        }
        start += row.frames;
    }
    start = 0;
    for (size_t i = 0; i < rig.states.size(); ++i) {
        const SStateRow& row = rig.states[i];
        SMotion& m = skeltest::addMotion(s.motionList, row.name, int32_t(i), start, row.frames);
        if (row.exitState < 0) {
            m.exitForward.toFrameNumber = 0;
        } else {
            m.exitForward.toMotionNumber = row.exitState;
            m.exitForward.toFrameNumber = 0;
        }
        for (const auto& [frame, value] : row.signals) m.signals[m.signalCount++] = {frame, value};
        for (size_t j = 0; j < rig.states.size(); ++j)
            if (j != i) skeltest::addTransition(m, int32_t(j), eSkipTo, int32_t(j), 0);
        start += row.frames;
    }
}

// The model of the rig: one triangle per part on its bone, in every LOD.
inline void fillModel(const SRig& rig, CDeformableModel& m, const char* skeletonFile) {
    const int32_t parts = int32_t(rig.parts.size());
    m.allocMemory(rig.lods, 1, 1, parts);
    m.setSkeletonName(skeletonFile);
    for (int32_t lod = 0; lod < rig.lods; ++lod) {
        m.allocLOD(lod, parts * 3, parts, 0);
        for (int32_t p = 0; p < parts; ++p) {
            const int32_t bone = boneIndex(rig, rig.parts[p].second);
            dfmtest::setVert(m.vertexList[lod][p * 3], bone, CVector(-0.5f, 0, 0));
            dfmtest::setVert(m.vertexList[lod][p * 3 + 1], bone, CVector(0.5f, 0, 0));
            dfmtest::setVert(m.vertexList[lod][p * 3 + 2], bone, CVector(0, 1, 0));
            dfmtest::setTri(m.triList[lod][p], p * 3, p * 3 + 1, p * 3 + 2);
            m.triTexture[lod][p] = 0;
        }
    }
    for (int32_t p = 0; p < parts; ++p) {
        CDeformableModel::SPart& part = m.partList[p];
        part = CDeformableModel::SPart();
        copyString(part.name, PART_NAME_SIZE, rig.parts[p].first);
        for (int32_t lod = 0; lod < rig.lods; ++lod) part.triCount[lod] = 1;
        part.dominantBone = boneIndex(rig, rig.parts[p].second);
    }
    copyString(m.textureSets[0][0].name, TEXTURE_NAME_SIZE, "skin.raw");
    const int32_t boneCount = int32_t(rig.bones.size()) + 1;
    for (int32_t b = 0; b < boneCount; ++b) {
        m.boneOrigins[b] = CVector(0.0f, b == 0 ? 2.0f : 1.0f + 0.25f * float(b), 0.0f);
        m.partForBoneList[b] = 0;
    }
    for (int32_t p = 0; p < parts; ++p) m.partForBoneList[m.partList[p].dominantBone] = p;
    m.defaultRootOffsetScale = CVector(1, 1, 1);
}

// Writes "data\<name>.skl" and "models\<model>" of the rig into the program folder.
inline void write(const SRig& rig, const std::string& name, const std::string& model) {
    CSkeleton s;
    fillSkeleton(rig, s);
    testhome::writeFile("data/" + name + ".skl", skeltest::skeletonText(s));
    CDeformableModel m;
    fillModel(rig, m, (name + ".skl").c_str());
    m.skeleton = &s;
    testhome::writeFile("models/" + model, dfmtest::modelText(m));
    m.skeleton = nullptr;
}

// The monsters' test set: the flat floor over x and z in [-60, 60] raised by a ledge at 40 in a
// corner (so that the geometry's grid reaches above eye height and sight lines are free), with
// a wall across z = 5 for x in -10 .. 10 when asked; every path map cleared.
inline void monsterSet(bool wall) {
    querytest::resetWorld([wall] {
        chartest::addRect(0.0f, -60.0f, 60.0f, -60.0f, 60.0f);
        chartest::addRect(40.0f, 55.0f, 60.0f, 55.0f, 60.0f);
        if (wall) chartest::addWall(5.0f, -10.0f, 10.0f);
    });
    invalidateAllPathMaps();
}

// The block with the value of the first line commented "// <key>" replaced (indentation kept).
inline std::string replacedLine(std::string block, const std::string& key,
                                const std::string& value) {
    const size_t comment = block.find("// " + key + "\n");
    if (comment == std::string::npos) return block;
    const size_t start = block.rfind('\n', comment) + 1;
    const size_t first = block.find_first_not_of('\t', start);
    block.replace(first, comment - first, value + "    ");
    return block;
}

} // namespace monsterrig
