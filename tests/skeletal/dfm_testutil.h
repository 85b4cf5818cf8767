// dfm_testutil.h - shared by the deformable model tests, the .dfm fuzz target and the benchmarks:
// a small rig and a model on it built in memory, and their file text.
#pragma once

#include <cstdio>
#include <string>

#include "foundation/strutil.h"
#include "skeletal/deformable.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/written.h"

namespace dfmtest {

// The rig: "root" (no parent), "a" below it, "b" below a; 4 frames of identity rotations except
// bone a, turned a quarter about z in frames 2 and 3; root offsets (f, 0, 0); canceled
// movements (f + 1, 0, 0). One motion "all" over the 4 frames.
inline void fillRig(CSkeleton& s) {
    s.allocMemory(3, 4);
    const char* names[] = {"root", "a", "b"};
    for (int32_t b = 0; b < 3; ++b) {
        copyString(s.boneList[b].name, BONE_NAME_SIZE, names[b]);
        s.boneList[b].parent = b - 1;
        s.referenceBoneOrigins[b] = CVector(0, float(b), 0);
    }
    for (int32_t f = 0; f < 4; ++f) {
        for (int32_t b = 0; b < 3; ++b) s.getFrameRotation(b, f)->setIdentity();
        if (f >= 2) s.getFrameRotation(1, f)->setRotationZ(1.5707963f);
        s.rootOffsets[f] = CVector(float(f), 0, 0);
        s.canceledMovements[f] = CVector(float(f + 1), 0, 0);
    }
    s.motionList = CMotionList();
    skeltest::addState(s.motionList, "all");
    skeltest::addMotion(s.motionList, "all", 0, 0, 4);
}

inline std::string rigText() {
    CSkeleton s;
    fillRig(s);
    return skeltest::skeletonText(s);
}

inline void setVert(CDeformableModel::SVert& v, int32_t bone, CVector p, float w = 1.0f) {
    v = CDeformableModel::SVert();
    v.boneCount = 1;
    v.boneIndex[0] = uint8_t(bone);
    v.weight[0] = w;
    v.boneLocal[0] = p;
}

inline void setTri(SPackedTriangle& t, int a, int b, int c, int u = 0) {
    t = SPackedTriangle{{uint16_t(a), uint16_t(b), uint16_t(c)},
                        {uint16_t(u), uint16_t(u + 1), uint16_t(u + 2)},
                        {4, 5, 6}};
}

// The test model on the rig ("rig.skl"): 2 LODs, 2 texture sets of 2 textures, parts "Body"
// (bone root; adjacent to Head) and "Head" (bones a and b).
// LOD 0: vertices 0..2 on root, 3 and 4 on a, 5 half on a and half on b; Body's triangle
// 0,1,2 (texture 0), Head's 3,4,5 (texture 1), and Body's cap 0,1,3 matching Head.
// LOD 1: 3 vertices of root, Body's one triangle; pixelHeight 40, shadow only.
inline void fillModel(CDeformableModel& m) {
    m.allocMemory(2, 2, 2, 2);
    m.setSkeletonName("rig.skl");
    m.allocLOD(0, 6, 2, 1);
    setVert(m.vertexList[0][0], 0, CVector(0, 0, 0));
    setVert(m.vertexList[0][1], 0, CVector(1, 0, 0), 0.25f);
    setVert(m.vertexList[0][2], 0, CVector(0, 0, 1));
    setVert(m.vertexList[0][3], 1, CVector(0, 0, 0));
    setVert(m.vertexList[0][4], 1, CVector(1, 0, 0));
    CDeformableModel::SVert& v5 = m.vertexList[0][5];
    setVert(v5, 1, CVector(0, 0, 1), 0.5f);
    v5.boneCount = 2;
    v5.boneIndex[1] = 2;
    v5.weight[1] = 0.5f;
    v5.boneLocal[1] = CVector(0, -1, 1);
    setTri(m.triList[0][0], 0, 1, 2, 3);
    setTri(m.triList[0][1], 3, 4, 5, 10);
    setTri(m.triList[0][2], 0, 1, 3);
    m.triTexture[0][0] = 0;
    m.triTexture[0][1] = 1;
    m.triTexture[0][2] = 0;
    m.capTriPart[0][0] = 1;
    m.allocLOD(1, 3, 1, 0);
    for (int i = 0; i < 3; ++i) m.vertexList[1][i] = m.vertexList[0][i];
    setTri(m.triList[1][0], 0, 1, 2);
    m.lodSwitch[1] = {40, 1};
    CDeformableModel::SPart& body = m.partList[0];
    body = CDeformableModel::SPart();
    copyString(body.name, PART_NAME_SIZE, "Body");
    body.triCount[0] = 1;
    body.capTriCount[0] = 1;
    body.triCount[1] = 1;
    body.adjPartCount = 1;
    body.adjPartList[0] = 1;
    CDeformableModel::SPart& head = m.partList[1];
    head = CDeformableModel::SPart();
    copyString(head.name, PART_NAME_SIZE, "Head");
    head.triCount[0] = 1;
    head.dominantBone = 1;
    const char* textures[2][2] = {{"skin.raw", "face"}, {"skin2.raw", "face2.tga.raw"}};
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t)
            copyString(m.textureSets[s][t].name, TEXTURE_NAME_SIZE, textures[s][t]);
    m.boneOrigins[0] = CVector(0, 0, 0);
    m.boneOrigins[1] = CVector(0, 1, 0);
    m.boneOrigins[2] = CVector(0, 1, 0);
    m.defaultRootOffsetScale = CVector(1, 2, 1);
    m.biasUsed = CVector(0, 0.5f, 0);
    m.partForBoneList[0] = 0;
    m.partForBoneList[1] = 1;
    m.partForBoneList[2] = 1;
}

// The file text of a model bound to the rig (the rig is built here when the model has none).
inline std::string modelText(CDeformableModel& m) {
    CSkeleton rig;
    if (!m.skeleton) {
        fillRig(rig);
        m.skeleton = &rig;
    }
    const std::string text = written::textOf([&](std::FILE* f) { m.saveStream(f); });
    if (m.skeleton == &rig) m.skeleton = nullptr;
    return text;
}

inline std::string testModelText() {
    CDeformableModel m;
    fillModel(m);
    return modelText(m);
}

// The text with the first occurrence of `from` replaced by `to` (unchanged when absent).
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The test model as a version-2 file: one LOD, one texture set, no dominant bones.
inline std::string testModelV2Text() {
    return "// version\n2\n"
           "// vertexCount,triCount,capTriCount,textureCount,boneCount,partCount\n"
           "6,2,1,2,3,2\n"
           "// skeleton file\nrig.skl\n"
           "// partList\n"
           "\"Body\",1,1,1\n\t1\n"
           "\"Head\",1,0,0\n"
           "// vertexList\n"
           "1\n0, 1, 0,0,0\n1\n0, 0.25, 1,0,0\n1\n0, 1, 0,0,1\n"
           "1\n1, 1, 0,0,0\n1\n1, 1, 1,0,0\n2\n1, 0.5, 0,0,1\n2, 0.5, 0,-1,1\n"
           "// triList\n"
           "0,0,768,1024,1,1024,1280,2,1280,1536\n"
           "1,3,2560,1024,4,2816,1280,5,3072,1536\n"
           "0,0,0,1024,1,256,1280,3,512,1536\n"
           "// capTriList\n1\n"
           "// texture list\nskin.raw\nface\n"
           "// bone origin list\n0,0,0\n0,1,0\n0,1,0\n"
           "// defaultRootOffsetScale\n1,2,1\n";
}

} // namespace dfmtest
