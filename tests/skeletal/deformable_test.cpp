// deformable_test.cpp - the deformable model: its .dfm file read back in every version and refused
// with its reasons, the limits, the part lookups and derived data, skinning, the model and
// skeleton pools, and the model's file list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "skeletal/deformable.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"
#include "tests/support/written.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using dfmtest::replaced;

// Each test starts from an empty program folder and empty pools, writes model texts there and
// loads them through the same calls the program uses. The texts come from the dfmtest helpers, and
// a refusal case changes a small piece of a good text, so the expected message points to that one
// change. Loading a version 7 file leaves the model without a skeleton: cacheResources or
// setSkeleton binds one, and saving or asking for the skeleton before that is fatal. Fatal exits
// are checked in child processes, so the model and pools of the running test stay as they were.
class DeformableModel : public testing::Test {
protected:
    // The pools find entries by name, so a skeleton kept from an earlier test would be handed out
    // instead of the one in this folder. They are emptied before the rig is written.
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        freeAllSkeletons();
        testhome::writeFile("data/rig.skl", dfmtest::rigText());
    }
    void TearDown() override { freeAllSkeletons(); }
    // The model of that file text, loaded on its own (not pooled).
    static void loadText(CDeformableModel& m, const std::string& text) {
        testhome::writeFile("models/test.dfm", text);
        m.load("test.dfm");
    }
};

// The fields are checked one by one first, so that a failure names the field; the text comparison
// at the end covers whatever they leave out.
TEST_F(DeformableModel, AVersionSevenFileReadsBackWithEverything) {
    CDeformableModel original;
    dfmtest::fillModel(original);
    const std::string text = dfmtest::modelText(original);
    CDeformableModel m;
    loadText(m, text);
    EXPECT_STREQ(m.name, "test.dfm");
    ASSERT_EQ(m.lodCount, 2);
    EXPECT_EQ(m.textureSetCount, 2);
    EXPECT_EQ(m.textureCount, 2);
    ASSERT_EQ(m.partCount, 2);
    EXPECT_EQ(m.vertexCount[0], 6);
    EXPECT_EQ(m.capTriCount[0], 1);
    EXPECT_EQ(m.lodSwitch[1].pixelHeight, 40);
    EXPECT_EQ(m.lodSwitch[1].shadowOnlyFlag, 1);
    EXPECT_STREQ(m.partList[1].name, "Head");
    EXPECT_EQ(m.partList[0].adjPartCount, 1);
    EXPECT_EQ(m.partList[0].adjPartList[0], 1);
    EXPECT_EQ(m.partList[1].dominantBone, 1);
    EXPECT_EQ(m.vertexList[0][5].boneCount, 2);
    EXPECT_EQ(m.vertexList[0][5].boneIndex[1], 2);
    EXPECT_FLOAT_EQ(m.vertexList[0][5].boneLocal[1].y, -1.0f);
    EXPECT_EQ(m.triList[0][1].index[2], 5);
    EXPECT_EQ(m.triList[0][1].u[1], 11);
    EXPECT_EQ(m.triTexture[0][1], 1);
    EXPECT_EQ(m.capTriPart[0][0], 1);
    EXPECT_STREQ(m.textureSets[1][1].name, "face2.tga.raw");
    EXPECT_FLOAT_EQ(m.boneOrigins[2].y, 1.0f);
    EXPECT_FLOAT_EQ(m.defaultRootOffsetScale.y, 2.0f);
    EXPECT_FLOAT_EQ(m.biasUsed.y, 0.5f);
    EXPECT_EQ(m.partForBoneList[2], 1);
    EXPECT_STREQ(m.skeletonFile, "rig.skl");
    // Everything kept: written again, the file is the same byte for byte.
    EXPECT_EQ(dfmtest::modelText(m), text);
    // A part's record is its header line, whose last figure is the number of adjacent parts, then
    // those parts, then a line of triangle and cap counts for each LOD. Body touches part 1 and
    // has 1 triangle and 1 cap in LOD 0, and 1 triangle and no cap in LOD 1.
    EXPECT_NE(text.find("\"Body\", 0, 1\n\t1\n\t1, 1\n\t1, 0\n"), std::string::npos);
    // A vertex takes 52 bytes: 4 for the bone count and three indices, 12 for three weights, 36
    // for three local positions. LOD 0 has 6 vertices, 2 triangles and 1 cap, which gives 66 + 4 +
    // 312 = 382; LOD 1 has 3 vertices and 1 triangle, which gives 22 + 156 = 178. The total is
    // 560.
    EXPECT_EQ(m.getMemorySize(), (3 * 22 + 4 + 6 * 52) + (22 + 3 * 52));
}

// The file holds u and v times 256 and memory holds whole units, so u 3 is written as 768 and v 4
// as 1024.
TEST_F(DeformableModel, TextureCoordinatesCarryEightFractionBits) {
    const std::string text = dfmtest::testModelText();
    // Body's triangle: u 3, 4, 5 in memory.
    EXPECT_NE(text.find("0,0,768,1024,1,1024,1280,2,1280,1536\n"), std::string::npos);
    CDeformableModel m;
    // 769 is 3 x 256 + 1. The fraction is dropped on reading, so u is still 3, and such a file
    // would not be written back byte for byte.
    loadText(m, replaced(text, "0,0,768,1024", "0,0,769,1024"));
    EXPECT_EQ(m.triList[0][0].u[0], 3);
    EXPECT_EQ(m.triList[0][0].v[0], 4);
}

// Each block loads an older text and checks what the loader fills in for the sections that version
// lacks.
TEST_F(DeformableModel, OlderVersionsGetTheirDefaultsAndDerivedParts) {
    const std::string v2 = dfmtest::testModelV2Text();
    {
        CDeformableModel m;
        loadText(m, v2);
        EXPECT_EQ(m.lodCount, 1);
        EXPECT_EQ(m.lodSwitch[0].pixelHeight, 1);
        EXPECT_EQ(m.lodSwitch[0].shadowOnlyFlag, 0);
        EXPECT_EQ(m.textureSetCount, 1);
        EXPECT_EQ(m.partList[0].triCount[0], 1);
        EXPECT_EQ(m.partList[0].capTriCount[0], 1);
        EXPECT_FLOAT_EQ(m.defaultRootOffsetScale.y, 2.0f);
        EXPECT_FLOAT_EQ(m.biasUsed.y, 0.0f);
        // Derived: Body moves with the root, Head mostly with a; b weighs only Head's corner.
        EXPECT_EQ(m.partList[0].dominantBone, 0);
        EXPECT_EQ(m.partList[1].dominantBone, 1);
        EXPECT_EQ(m.partForBoneList[0], 0);
        EXPECT_EQ(m.partForBoneList[1], 1);
        EXPECT_EQ(m.partForBoneList[2], 1);
        // Unlike a version 7 load, this one has already bound the skeleton from the pool. The name
        // is matched without regard to case, so RIG.skl gives the same pointer.
        EXPECT_EQ(m.skeleton, loadSkeleton("RIG.skl"));
    }
    {
        // Version 1 ends before the root offset scale, so the version 2 text is cut there. The
        // scale then has to be the default 1, not the 2 that the cut section held.
        CDeformableModel m;
        loadText(m, replaced(v2.substr(0, v2.find("// defaultRootOffsetScale")), "version\n2",
                             "version\n1"));
        EXPECT_FLOAT_EQ(m.defaultRootOffsetScale.y, 1.0f);
    }
    {
        // Version 6: no partForBoneList section; it is derived.
        CDeformableModel original;
        dfmtest::fillModel(original);
        // The original gets a value that differs from the derived one. Reading 1 below therefore
        // shows that the list was worked out from the skin and neither copied from the original
        // nor left at zero.
        original.partForBoneList[2] = 0;
        std::string v6 = dfmtest::modelText(original);
        v6 = replaced(v6.substr(0, v6.find("// partForBoneList")), "version\n7", "version\n6");
        CDeformableModel m;
        loadText(m, v6);
        EXPECT_EQ(m.partForBoneList[2], 1);
    }
}

// A damaged text has to be refused with a precise reason as well as the general message, and a
// count has to be refused before it is used as a size or an index.
TEST_F(DeformableModel, DamagedFilesStopWithTheirReasons) {
    const std::string good = dfmtest::testModelText();
    // Returns a step that writes the damaged text when it is run, not when the table is built. The
    // text is captured by value because the temporary passed in is gone by then.
    const auto file = [](const std::string& text) {
        return [text] { testhome::writeFile("models/bad.dfm", text); };
    };
    const auto load = [] {
        CDeformableModel m;
        m.load("bad.dfm");
    };
    const char* corrupt = "Deformable model file is corrupt\nmodels\\bad.dfm";
    std::string noPartLines = good;
    // Each row gives a name, the step that prepares the file, the load, the detailed reason and
    // the fatal message. In the row whose parts do not add up, Body claims 2 triangles instead of
    // 1; with Head's 1 that makes 3, against the 2 in the LOD's own line.
    refusal::expectAll({
        {"version 8", file(replaced(good, "version\n7", "version\n8")), load,
         "models\\bad.dfm: this program reads versions up to 7",
         "Can't load model of version 8, this .exe can only handle up to version 7"},
        {"short vertex line", file(replaced(good, "0, 1, 0,0,0\n", "0, 1, 0,0\n")), load,
         "vertex bone: a comma expected", corrupt},
        {"101 bones", file(replaced(good, "2,2,2,3,2\n", "2,2,2,101,2\n")), load,
         "models\\bad.dfm: line 4: bone count 101, not within 0..100", corrupt},
        {"vertex bone beyond the header", file(replaced(good, "2, 0.5, 0,-1,1", "3, 0.5, 0,-1,1")),
         load, "vertex bone 3, not within 0..2", corrupt},
        {"four bones", file(replaced(good, "2\n1, 0.5", "4\n1, 0.5")), load,
         "vertex bone count 4, not within 1..3", corrupt},
        {"corner beyond the LOD", file(replaced(good, "1,3,2560", "1,6,2560")), load,
         "corner 6, not within 0..5", corrupt},
        {"texture index", file(replaced(good, "1,3,2560", "2,3,2560")), load,
         "texture index 2, not within 0..1", corrupt},
        {"cap part",
         file(replaced(good, "// capTriList: matching part\n1\n",
                       "// capTriList: matching part\n2\n")),
         load, "matching part 2, not within 0..1", corrupt},
        {"five adjacent parts", file(replaced(good, "\"Head\", 1, 0", "\"Head\", 1, 5")), load,
         "adjacent part count 5, not within 0..4", corrupt},
        {"parts not adding up", file(replaced(good, "\t1, 1\n\t1, 0\n", "\t2, 1\n\t1, 0\n")), load,
         "LOD 0: the parts hold 3 triangles and 1 caps, the LOD 2 and 1", corrupt},
        {"coarse LOD with more vertices", file(replaced(good, "3,1,0,40,1", "7,1,0,40,1")), load,
         "LOD 1: 7 vertices, more than LOD 0's 6", corrupt},
        {"65537 vertices", file(replaced(good, "6,2,1,1,0", "65537,2,1,1,0")), load,
         "LOD 0: 65537 vertices, at most 65536", corrupt},
        {"part of a bone",
         file(replaced(good, "// partForBoneList\n0\n", "// partForBoneList\n7\n")), load,
         "part 7, not within 0..1", corrupt},
        {"long part name", file(replaced(good, "\"Head\"", "\"" + std::string(32, 'h') + "\"")),
         load, "a part name of 32 characters, at most 31 fit", corrupt},
        {"long texture name", file(replaced(good, "\nface\n", "\n" + std::string(64, 't') + "\n")),
         load, "a name of 64 characters, at most 63 fit", corrupt},
        {"long skeleton name", file(replaced(good, "rig.skl", std::string(80, 's'))), load,
         "a name of 80 characters, at most 79 fit", corrupt},
        {"negative count", file(replaced(good, "2,2,2,3,2\n", "2,2,-2,3,2\n")), load,
         "texture count -2, not within 0..2147483647", corrupt},
        {"missing file", nullptr, load,
         "models\\bad.dfm: not found in a mounted archive or on the disk",
         "CDeformableModel::load - Can't open bad.dfm"},
    });
    // 31 parts is a well-formed number, so the reader accepts it and the limit in allocMemory
    // stops the load. The message is therefore not the one for a corrupt file, and the case stands
    // outside the table.
    testhome::writeFile("models/bad.dfm", replaced(good, "2,2,2,3,2\n", "2,2,2,3,31\n"));
    EXPECT_EXIT(load(), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too many parts in CDeformableModel::allocMemory.  Max "
                                   "is 30, requested 31."));
    // A skeleton with fewer bones than the vertices use is refused when it is bound.
    testhome::writeFile("models/bad.dfm", replaced(good, "rig.skl", "small.skl"));
    // This skeleton is built in memory and no small.skl is written. The version 7 load only keeps
    // the name, so it succeeds, and the refusal comes from setSkeleton.
    CSkeleton small;
    dfmtest::fillRig(small);
    // Two bones leave 0 and 1 as valid indices, while vertex 5 of LOD 0 is half weighted to bone
    // 2.
    small.boneCount = 2;
    EXPECT_EXIT(
        {
            CDeformableModel m;
            m.load("bad.dfm");
            m.setSkeleton(&small);
        },
        testing::ExitedWithCode(1),
        testing::HasSubstr("Fatal: Model bad.dfm: LOD 0 vertex 5 is weighted to bone 2"));
}

// Thirty parts is the largest number accepted, and the last bone is mapped to part 29, the highest
// valid index.
TEST_F(DeformableModel, ThirtyPartsLoadAndTheLimitsComeInOrder) {
    // A hand-written minimal file with one vertex and no triangles. Its // headings are worded
    // differently from those the writer produces, so the reader cannot depend on their text.
    std::string text = "// version\n7\n// counts\n1,1,1,3,30\n// lods\n1,0,0,1,0\n// skeleton\n"
                       "rig.skl\n// parts\n";
    for (int p = 0; p < 30; ++p) text += "\"p" + std::to_string(p) + "\", 0, 0\n\t0, 0\n";
    text += "// vertices\n1\n0, 1, 0,0,0\n// tris\n// caps\n// textures\nskin\n// origins\n0,0,0\n"
            "0,1,0\n0,1,0\n// scale\n1,1,1\n// bias\n0,0,0\n// parts of bones\n0\n0\n29\n";
    CDeformableModel m;
    loadText(m, text);
    EXPECT_EQ(m.partCount, 30);
    EXPECT_EQ(m.findPart("P29", 0), 29);
    // The arguments are LODs, texture sets, textures and parts. All four start too large and each
    // following call corrects the one just reported, which fixes the order of the checks: sets,
    // textures, parts, LODs. The corrected values 5, 80 and 30 are themselves accepted.
    EXPECT_EXIT(m.allocMemory(6, 6, 81, 31), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too many texture sets in CDeformableModel::allocMemory."
                                   "  Max is 5, requested 6."));
    EXPECT_EXIT(m.allocMemory(6, 5, 81, 31), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too many textures"));
    EXPECT_EXIT(m.allocMemory(6, 5, 80, 31), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too many parts"));
    EXPECT_EXIT(m.allocMemory(6, 5, 80, 30), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too many LODs in CDeformableModel::allocMemory.  Max is "
                                   "5, requested 6."));
    // With a single LOD allocated, 0 is the only valid LOD number, so 1 is the first one refused.
    m.allocMemory(1, 1, 1, 1);
    EXPECT_EXIT(m.allocLOD(1, 1, 1, 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CDeformableModel::allocLOD - invalid lod number 1"));
    // The triangle count alone is within int32_t, but the memory for that many is not to be had.
    // It has to end in this message and not in a wrapped, too small size.
    EXPECT_EXIT(m.allocLOD(0, 1, INT32_MAX, 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Out of hunk in CDeformableModel::allocMemory.  "
                                   "vertexCount=1, triCount=2147483647, capTriCount=1"));
}

// With 0 as its second argument findPart returns -1 for an unknown name; with 1 the same miss is
// fatal. Names match without regard to case.
TEST_F(DeformableModel, PartsAndBonesAreFoundAsTheGameAsksForThem) {
    CDeformableModel m;
    loadText(m, dfmtest::testModelText());
    EXPECT_EQ(m.findPart("hEAD", 0), 1);
    EXPECT_EQ(m.findPart("tail", 0), -1);
    EXPECT_EXIT(m.findPart("tail", 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Can't find part tail in model test.dfm"));
    // Head's triangle: a weighs 2.5, b 0.5.
    EXPECT_EQ(m.getTriangleBone(0, 1), 1);
    // Body's cap: root 1 + 0.25, a 1: root; equal sums take the lower bone.
    m.vertexList[0][0].weight[0] = 0.75f;
    // Caps are numbered after the LOD's triangles, so with 2 triangles index 2 is the first cap.
    // Lowering vertex 0 to 0.75 makes the root's sum 0.75 + 0.25 = 1, level with bone a, and the
    // tie goes to bone 0.
    EXPECT_EQ(m.getTriangleBone(0, 2), 0);
    m.partCount = 1;
    // The stored entry 5 lies beyond the only part left, yet the lookup answers with part 0
    // instead of passing the bad index on.
    m.partForBoneList[0] = 5;
    EXPECT_EQ(m.getPartForBone(0), 0);
    EXPECT_EXIT(m.getSkeleton(), testing::ExitedWithCode(1),
                testing::HasSubstr(
                    "Fatal: Tried to do something with the skeleton, but skeleton ptr not set!"));
}

// The derived tables need both the skin from the model file and the bone chain from the skeleton,
// so they are read only after cacheResources.
TEST_F(DeformableModel, DerivedDataFollowsTheSkinAndTheRig) {
    CDeformableModel m;
    loadText(m, dfmtest::testModelText());
    m.cacheResources();
    // Root and a carry skin; b only through a shared vertex, and ends the chain.
    EXPECT_EQ(m.boneBoxFlags[0], 2);
    EXPECT_EQ(m.boneBoxFlags[1], 1);
    EXPECT_EQ(m.boneBoxFlags[2], 2);
    EXPECT_FLOAT_EQ(m.boneBoxes[1].maximum.x, 1.0f);
    // The chain runs from the root to a to b; -1 marks a bone with no child to follow.
    EXPECT_EQ(m.mainChildren[0], 1);
    EXPECT_EQ(m.mainChildren[2], -1);
    // A bone that weighs no vertex gets the part whose corners are nearest on average: take the
    // Head part's vertex off b, then move b below the root.
    m.vertexList[0][5].boneCount = 1;
    EXPECT_EQ(m.computePartForBone(2), 1);
    // The origin is read afresh on each call, so moving the bone is enough to change the answer
    // from Head to Body.
    m.boneOrigins[2] = CVector(0, -60, 0);
    EXPECT_EQ(m.computePartForBone(2), 0);
    // A part without triangles never wins by distance.
    m.partList[0].triCount[0] = 0;
    // Head takes over Body's triangle so that the part counts still add up to the LOD's 2. The
    // bone is still far below the root, where Body won a moment ago, so only Body's lack of
    // triangles can make Head win.
    m.partList[1].triCount[0] = 2;
    EXPECT_EQ(m.computePartForBone(2), 1);
}

TEST_F(DeformableModel, ARigWhoseRootCarriesNoSkinLoads) {
    std::string text = dfmtest::testModelText();
    // The same three root-weighted vertices stand in both LODs, so the replacement is made twice.
    // After that no vertex names bone 0.
    text = replaced(text, "1\n0, 1, 0,0,0\n1\n0, 0.25, 1,0,0\n1\n0, 1, 0,0,1\n",
                    "1\n1, 1, 0,0,0\n1\n1, 0.25, 1,0,0\n1\n1, 1, 0,0,1\n");
    text = replaced(text, "1\n0, 1, 0,0,0\n1\n0, 0.25, 1,0,0\n1\n0, 1, 0,0,1\n",
                    "1\n1, 1, 0,0,0\n1\n1, 0.25, 1,0,0\n1\n1, 1, 0,0,1\n");
    testhome::writeFile("models/noroot.dfm", text);
    CDeformableModel* m = loadDeformableModel("noroot.dfm");
    // The root's flag is 0, and a now has the 2 that the root has when it carries skin.
    EXPECT_EQ(m->boneBoxFlags[0], 0);
    EXPECT_EQ(m->boneBoxFlags[1], 2);
    EXPECT_EQ(m->boneBoxFlags[2], 2);
}

TEST_F(DeformableModel, SkinningWeighsBonesAndRoundsToTheNearest) {
    CDeformableModel m;
    dfmtest::fillModel(m);
    CXform t[3];
    for (CXform& x : t) x.setIdentity();
    // Pure translations that differ for each bone, so every expected point can be worked out by
    // hand and shows which bones took part.
    t[0].setTranslation(CVector(10, 0, 0));
    t[1].setTranslation(CVector(0, 2, 0));
    t[2].setTranslation(CVector(0, 4, 0));
    int32_t points[6][3];
    m.deformVertices(0, t, points);
    // Vertex 1 has one bone of weight 0.25: the weight is not used.
    EXPECT_EQ(points[1][0], 11 * 256);
    // Vertex 5: half of (0, 2, 1) and half of (0, 3, 1).
    EXPECT_EQ(points[5][1], 640);
    EXPECT_EQ(points[5][2], 256);
    const CVector v = m.deformVertex(0, 5, t);
    EXPECT_FLOAT_EQ(v.y, 2.5f);
    // The sum is 3/1024, which is 0.75 in fixed point with 256 to the unit. Vertex 0 lies at its
    // bone's origin, so its x is exactly this: rounding gives 1 where truncation would give 0.
    t[0].setTranslation(CVector(1.0f / 512.0f + 1.0f / 1024.0f, 0, 0));
    m.deformVertices(0, t, points);
    EXPECT_EQ(points[0][0], 1);
}

// Random palettes and vertices (ordinary, huge, tiny and not-a-number values among them): both
// skinning loops give exactly today's points, the float sums of CXform::transformPoint weighted
// in bone order and rounded by CVector::toFixedPoint.
TEST_F(DeformableModel, SkinningLoopsMatchTheTransformsBitForBit) {
    // The fixed seed makes every run draw the same values, so the round and vertex in a failure
    // message can be reproduced.
    std::mt19937 rng(84);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Times 256, the first two fall outside int32_t: 1e7 gives 2.56e9 and -8.4e6 gives about
    // -2.15e9. The third gives 8388607.5, the largest float that still has a half; 0.5/256 and
    // 1.5/256 give halves next to an even and an odd number. 3e38 is close to the float limit and
    // soon overflows to infinity.
    const float specials[] = {1e7f,
                              -8.4e6f,
                              8388607.5f / 256.0f,
                              1e-30f,
                              0.5f / 256.0f,
                              1.5f / 256.0f,
                              std::numeric_limits<float>::quiet_NaN(),
                              3e38f};
    // About one value in fifty is taken from the specials, and those ignore the scale.
    const auto value = [&](float scale) {
        if (rng() % 50 == 0) return specials[rng() % std::size(specials)];
        return unit(rng) * scale;
    };
    // 257 is one more than a multiple of 4, 8 or 16, so a loop that works in such groups also has
    // to deal with a single vertex left over.
    constexpr int32_t BONES = 40, VERTICES = 257;
    for (int round = 0; round < 20; ++round) {
        CXform palette[BONES];
        const float reach = round < 10 ? 4.0f : 5000.0f;
        for (CXform& x : palette)
            for (auto& row : x.m)
                for (float& c : row) c = value(reach);
        CDeformableModel m;
        m.allocMemory(1, 1, 1, 1);
        m.allocLOD(0, VERTICES, 0, 0);
        for (int32_t i = 0; i < VERTICES; ++i) {
            CDeformableModel::SVert& v = m.vertexList[0][i];
            v.boneCount = uint8_t(1 + rng() % 3);
            // All three bone slots are filled even when boneCount is 1 or 2, so a loop that used a
            // slot beyond the count would give a different point. The weights may be negative and
            // need not add up to 1.
            for (int32_t k = 0; k < 3; ++k) {
                v.boneIndex[k] = uint8_t(rng() % BONES);
                v.weight[k] = value(1.0f);
                v.boneLocal[k] = CVector(value(reach), value(reach), value(reach));
            }
        }
        // One element more than the points need, preset to 7, shows whether a loop stores past its
        // last point, as one writing four values for each three-value point would.
        std::vector<int32_t> simd(VERTICES * 3 + 1, 7), portable(VERTICES * 3 + 1, 7);
        m.deformVertices(0, palette, reinterpret_cast<int32_t(*)[3]>(simd.data()));
        m.deformVerticesPortable(0, palette, reinterpret_cast<int32_t(*)[3]>(portable.data()));
        EXPECT_EQ(simd.back(), 7) << "nothing written past the last point";
        for (int32_t i = 0; i < VERTICES; ++i) {
            const CDeformableModel::SVert& v = m.vertexList[0][i];
            CVector p;
            palette[v.boneIndex[0]].transformPoint(p, v.boneLocal[0]);
            // A single bone is taken at full weight whatever its stored weight is. With more bones
            // the products are added in slot order, because float sums depend on the order and the
            // comparison is exact.
            if (v.boneCount > 1) {
                p = CVector(p.x * v.weight[0], p.y * v.weight[0], p.z * v.weight[0]);
                for (int32_t k = 1; k < v.boneCount; ++k) {
                    CVector q;
                    palette[v.boneIndex[k]].transformPoint(q, v.boneLocal[k]);
                    p = CVector(p.x + q.x * v.weight[k], p.y + q.y * v.weight[k],
                                p.z + q.z * v.weight[k]);
                }
            }
            int32_t expected[3];
            p.toFixedPoint(expected);
            for (int r = 0; r < 3; ++r) {
                ASSERT_EQ(simd[size_t(i * 3 + r)], expected[r])
                    << "round " << round << " vertex " << i;
                ASSERT_EQ(portable[size_t(i * 3 + r)], expected[r])
                    << "round " << round << " vertex " << i;
            }
            const CVector one = m.deformVertex(0, i, palette);
            // A NaN is unequal even to itself, so two NaNs count as the same whatever their bits.
            // Everything else is compared by bits, which also tells -0 from 0.
            const auto same = [](float a, float b) {
                return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
            };
            EXPECT_TRUE(same(one.x, p.x) && same(one.y, p.y) && same(one.z, p.z)) << "vertex " << i;
        }
    }
}

// Saving reports through the toolkit's status line, so these tests need the toolkit fixture
// beneath the model's own setup.
class DeformableModelSave : public edtest::CToolkitTest {
protected:
    // The folder is emptied before the toolkit fixture sets up, so that nothing it may put there
    // is wiped.
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        freeAllSkeletons();
        testhome::writeFile("data/rig.skl", dfmtest::rigText());
        testhome::writeFile("models/test.dfm", dfmtest::testModelText());
    }
    void TearDown() override {
        freeAllSkeletons();
        CToolkitTest::TearDown();
    }
};

TEST_F(DeformableModelSave, SavingGoesThroughATemporaryFileInTheModelsFolder) {
    CDeformableModel m;
    m.load("test.dfm");
    // The loaded model has no skeleton yet, and save refuses to write without one; cacheResources
    // below binds it.
    EXPECT_EXIT(m.save("out.dfm"), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Tried to do something with the skeleton"));
    m.cacheResources();
    // An existing file under the same name makes the save replace it. Had any of the old content
    // survived, the comparison with the full text would fail.
    testhome::writeFile("models/out.dfm", "old");
    m.save("out.dfm");
    EXPECT_EQ(testhome::readFile("models/out.dfm"), dfmtest::testModelText());
    EXPECT_STREQ(gEdToolsState.messages[eEdStatus], "Saved model to out.dfm OK");
    // A name that leads out of the models folder is refused with the message for a file that
    // cannot be created.
    EXPECT_EXIT(m.save("..\\out.dfm"), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CDeformableModel::save - Can't create ..\\out.dfm"));
}

// --- The pools ---------------------------------------------------------------------------------

TEST_F(DeformableModel, PoolsShareByNameAndFillFromTheFirstSlot) {
    char stats[100];
    getSkeletonStats(stats, sizeof stats);
    EXPECT_STREQ(stats, "0 skeletons, 0 bytes, 0 models, 0 bytes");
    testhome::writeFile("models/hero.dfm", dfmtest::testModelText());
    CDeformableModel* first = loadDeformableModel("hero.dfm");
    // With the file gone, the second load can only succeed from the pool, and the upper-case name
    // shows that lookup ignores case.
    std::remove(testhome::hostFile("models/hero.dfm").c_str());
    EXPECT_EQ(loadDeformableModel("HERO.DFM"), first);
    EXPECT_EQ(deformableModelCount(), 1);
    EXPECT_EQ(skeletonCount(), 1);
    EXPECT_EQ(first->skeleton, loadSkeleton("rig.SKL"));
    getSkeletonStats(stats, sizeof stats);
    // The skeleton's share is (3 x 16 + 24) x 4 = 288 bytes for the three bones of the rig.
    EXPECT_EQ(std::string(stats), "1 skeletons, " + std::to_string((3 * 16 + 24) * 4) +
                                      " bytes, 1 models, " +
                                      std::to_string(first->getMemorySize()) + " bytes");
    freeAllSkeletons();
    EXPECT_EQ(deformableModelCount(), 0);
    EXPECT_EQ(skeletonCount(), 0);
    // The pointer still refers to a pool slot after the pools are freed: the slot is cleared, not
    // destroyed. The next load, under another name, takes that same slot, so pointers kept across
    // freeAllSkeletons may come to show a different model.
    EXPECT_EQ(first->lodCount, 0);
    testhome::writeFile("models/other.dfm", dfmtest::testModelText());
    EXPECT_EQ(loadDeformableModel("other.dfm"), first);
}

TEST_F(DeformableModel, FullPoolsStopWithTheirSizes) {
    // The pool is filled inside the child process, so the test's own pool stays empty. With all 40
    // slots taken, s0.SKL is still found by name and only the new name is refused. s40.skl is not
    // on the disk, so the full pool has to be noticed before the file is missed.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 40; ++i) {
                const std::string name = "s" + std::to_string(i) + ".skl";
                testhome::writeFile("data/" + name, dfmtest::rigText());
                loadSkeleton(name.c_str());
            }
            loadSkeleton("s0.SKL");
            loadSkeleton("s40.skl");
        },
        testing::ExitedWithCode(1),
        testing::HasSubstr(
            "Fatal: Can't load s40.skl because skeleton manager is full.  (Size is 40)"));
    // All 64 models name the same rig.skl and share one skeleton slot; otherwise the 40 skeleton
    // slots would run out first.
    EXPECT_EXIT(
        {
            const std::string text = dfmtest::testModelText();
            for (int i = 0; i < 64; ++i) {
                const std::string name = "m" + std::to_string(i) + ".dfm";
                testhome::writeFile("models/" + name, text);
                loadDeformableModel(name.c_str());
            }
            loadDeformableModel("m64.dfm");
        },
        testing::ExitedWithCode(1),
        testing::HasSubstr("Fatal: Can't load m64.dfm because deformable model manager is full.  "
                           "(Size is 64)"));
}

// --- The file list -----------------------------------------------------------------------------

TEST_F(DeformableModel, TheFileListNamesModelSkeletonAndTextures) {
    testhome::writeFile("models/hero.dfm", dfmtest::testModelText());
    CDeformableModelInstance instance;
    // Setting the name does not load the model. Listing the files before preCache is fatal, as
    // there is no model to take the skeleton and textures from.
    instance.setModelName("hero.dfm");
    EXPECT_EXIT(writeModelDependencies(&instance, stdout), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Tried to do something with model hero.dfm, but "
                                   "modelPtr not set.  (CDeformableModelInstance::preCache not "
                                   "called."));
    instance.preCache();
    CDeformableModel* m = instance.getModelPtr();
    // The list follows textureSetCount, so lowering it to 1 leaves the two textures of the first
    // set, each with a .RAW and an .ACT line.
    m->textureSetCount = 1;
    EXPECT_EQ(written::textOf([&](std::FILE* f) { writeModelDependencies(&instance, f); }),
              "MODELS\\hero.dfm\nDATA\\rig.skl\nART\\skin.RAW\nART\\skin.ACT\nART\\face.RAW\n"
              "ART\\face.ACT\n");
    m->textureSetCount = 2;
    // This call takes the model itself and writes no MODELS line. With both sets back there are 2
    // x 2 textures, so eight ART lines follow the skeleton.
    EXPECT_EQ(written::textOf([&](std::FILE* f) { writeModelFileList(m, f); }),
              "DATA\\rig.skl\nART\\skin.RAW\nART\\skin.ACT\nART\\face.RAW\nART\\face.ACT\n"
              "ART\\skin2.RAW\nART\\skin2.ACT\nART\\face2.RAW\nART\\face2.ACT\n");
}

} // namespace
