// bonestructure_test.cpp - the bone structure: .BON headers and their ordering, frames with the
// turn and the unmirroring, the transform helpers, the hierarchy comparison and viewer, and the
// fatal stops of damaged files (in children).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/strutil.h"
#include "editors/skeletal/bonestructure.h"
#include "skeletal/edithelpers.h"
#include "skeletal/skeleton.h"
#include "tests/skeletal/bon_testutil.h"
#include "tests/support/testhome.h"
#include "tests/support/vectornear.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using bontest::SBonBone;
using bontest::SBonFrame;

using vectortest::expectNear;
// Columns 0 to 2 of the matrix hold a transform's axes and column 3 its position, so the tests
// below can check one axis or the position by number.
CVector column(const CXform& x, int c) { return CVector(x.m[0][c], x.m[1][c], x.m[2][c]); }

// The fixture empties the program folder before the toolkit is set up, so a test.bon left by an
// earlier test can't be picked up by the next one.
class BoneStructure : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
    }
    static void write(const std::string& text) { testhome::writeFile("test.bon", text); }
    // Loads test.bon in a child and returns its standard error.
    static std::string fatalOf(const std::string& text) {
        // Fatal stops end the process, so the import runs in a forked child. The lambda returns 0
        // when the import gets through, which makes the exit code of 1 proof that the loader
        // stopped.
        write(text);
        const testhome::SChildRun run = testhome::runForked([] {
            CBoneStructure s;
            s.importBON("test.bon");
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1);
        return run.err;
    }
};

// One frame holding the given number of bones in their default pose, for tests that look at the
// header and not at the pose.
std::vector<SBonFrame> identityFrames(size_t bones) { return {SBonFrame(bones)}; }

TEST_F(BoneStructure, HeaderOrdersParentsFirstThenByName) {
    // Children listed first; two bones of one depth in reverse alphabetical order.
    const std::vector<SBonBone> childrenFirst = {
        {"Hand", 3}, {"Zeta", 4}, {"alpha", 4}, {"Arm", 4}, {"Pelvis", -1}};
    write(bontest::bonText(childrenFirst, identityFrames(5)));
    CBoneStructure a;
    a.importBON("test.bon");
    ASSERT_EQ(a.boneCount, 5);
    // Depth decides first: Pelvis 0, then alpha, Arm and Zeta at 1, then Hand at 2. Within a depth
    // the names are compared without regard to case; a plain byte comparison would put Arm and
    // Zeta ahead of alpha.
    const char* expected[] = {"Pelvis", "alpha", "Arm", "Zeta", "Hand"};
    for (int b = 0; b < 5; ++b) EXPECT_STREQ(a.bones[b].name, expected[b]) << b;
    EXPECT_EQ(a.bones[0].parent, -1);
    EXPECT_EQ(a.bones[1].parent, 0);
    // Parent links are renumbered with the bones: Hand named file index 3, which is Arm, and Arm
    // now sits at 2.
    EXPECT_EQ(a.bones[4].parent, 2);
    // Hand (file index 0) and Pelvis (file index 4) change places, so the map holds 4 and 0 at its
    // two ends. The global name table keeps the file's order, with Hand still first.
    EXPECT_EQ(a.orderMap[0], 4);
    EXPECT_EQ(a.orderMap[4], 0);
    EXPECT_STREQ(gBoneNameTable[0], "Hand");

    const std::vector<SBonBone> parentsFirst = {
        {"Pelvis", -1}, {"Arm", 0}, {"Hand", 1}, {"alpha", 0}, {"Zeta", 0}};
    // The same tree in another file order must end up with identical names and parents, so the
    // result depends on the hierarchy and not on how the exporter listed it.
    write(bontest::bonText(parentsFirst, identityFrames(5)));
    CBoneStructure b;
    b.importBON("test.bon");
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(b.bones[i].name, a.bones[i].name);
        EXPECT_EQ(b.bones[i].parent, a.bones[i].parent);
    }
    EXPECT_EQ(a.sameHierarchy(b), 1);
    EXPECT_EQ(b.findBone("HAND"), 4);
    EXPECT_EQ(b.findBone("foot"), -1);
}

TEST_F(BoneStructure, HundredBonesLoad) {
    std::vector<SBonBone> bones;
    // A chain in which b0 gets parent -1 and each later bone hangs on the one before. Every depth
    // has one bone, so b10 can't sort ahead of b2. A hundred bones load; DamagedFilesStop shows
    // that 101 are refused.
    for (int i = 0; i < 100; ++i) bones.push_back({"b" + std::to_string(i), i - 1});
    write(bontest::bonText(bones, identityFrames(100)));
    CBoneStructure s;
    s.importBON("test.bon");
    EXPECT_EQ(s.boneCount, 100);
    EXPECT_STREQ(s.bones[99].name, "b99");
    EXPECT_EQ(s.bones[99].parent, 98);
}

TEST_F(BoneStructure, FrameTurnAndUnmirror) {
    SBonFrame frame(1);
    frame[0].position = CVector(1, 2, 3);
    write(bontest::bonText({{"root", -1}}, {frame}));
    std::FILE* file = std::fopen(testhome::hostFile("test.bon").c_str(), "rt");
    ASSERT_NE(file, nullptr);
    // The test takes importBON's steps by hand to be able to ask for the turn. readBONheader
    // starts after the first two lines, and readBONframe goes on from where the header reading
    // left the file.
    skipLines(file, 2);
    CBoneStructure s;
    int32_t frames = 0;
    s.readBONheader(file, &frames);
    EXPECT_EQ(frames, 1);
    s.readBONframe(file, 1);
    std::fclose(file);
    // The argument 1 gives a half turn about y: x and z change sign and y stays, so (1, 2, 3)
    // becomes (-1, 2, -3). importBON leaves positions unturned, as TransformHelpers shows.
    expectNear(column(s.bones[0].world, 3), CVector(-1, 2, -3));
    expectNear(column(s.bones[0].world, 0), CVector(-1, 0, 0));
    expectNear(column(s.bones[0].world, 1), CVector(0, 1, 0));

    // Exported mirrored (X axis reversed): unmirrored on reading, so the fix-up passes.
    SBonFrame mirrored(1);
    // The axis is both reversed and twice as long; the import must return it as (1, 0, 0), flipped
    // and brought to unit length.
    mirrored[0].x = CVector(-2, 0, 0);
    write(bontest::bonText({{"root", -1}}, {mirrored}));
    CBoneStructure m;
    m.importBON("test.bon");
    expectNear(column(m.bones[0].world, 0), CVector(1, 0, 0));
    EXPECT_GT(m.bones[0].world.determinant(), 0.0f);
}

TEST_F(BoneStructure, TransformHelpers) {
    SBonFrame frame(2);
    frame[0].position = CVector(1, 0, 0);
    frame[1].x = CVector(0, 0, -1); // turned 90 degrees about y
    frame[1].z = CVector(1, 0, 0);
    frame[1].position = CVector(1, 2, 0);
    write(bontest::bonText({{"root", -1}, {"child", 0}}, {frame}));
    CBoneStructure s;
    s.importBON("test.bon");
    // The local position is relative to the parent: (1, 2, 0) less the root's (1, 0, 0) gives (0,
    // 2, 0).
    expectNear(s.bones[1].local.getTranslation(), CVector(0, 2, 0));
    s.computeWorldMatrices();
    expectNear(column(s.bones[1].world, 0), CVector(0, 0, -1));

    CXform rotations[2];
    // Extracting moves the turn out of the bones: their world axes become the identity while their
    // positions stay, and the extracted matrices carry no position.
    s.extractRotations(rotations);
    expectNear(column(s.bones[1].world, 0), CVector(1, 0, 0));
    expectNear(s.bones[1].world.getTranslation(), CVector(1, 2, 0));
    expectNear(rotations[1].getTranslation(), CVector(0, 0, 0));
    // Applying the inverse of the extracted rotations gives the read axes back.
    CXform back[2] = {rotations[0].inverse(), rotations[1].inverse()};
    // A 90 degree turn differs from its inverse, so applying the wrong one would give (0, 0, 1)
    // here instead of (0, 0, -1).
    s.applyRotations(back);
    expectNear(column(s.bones[1].world, 0), CVector(0, 0, -1));
    expectNear(s.bones[1].world.getTranslation(), CVector(1, 2, 0));

    // Singular after reading: only the fix-up refuses it.
    s.bones[1].world.m[1][0] = s.bones[1].world.m[1][1] = s.bones[1].world.m[1][2] = 0;
    // The row of zeros makes the determinant 0. The forked child works on its own copy of the
    // bones, and the message must name the bone at fault.
    const testhome::SChildRun run = testhome::runForked([&] {
        s.fixupMatrices();
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, testing::HasSubstr("CBoneStructure::fixupMatrices - child is singular."));
}

TEST_F(BoneStructure, SkeletonCopyAndHierarchyComparison) {
    CSkeleton skeleton;
    skeleton.boneCount = 2;
    copyString(skeleton.boneList[0].name, BONE_NAME_SIZE, "hips");
    copyString(skeleton.boneList[1].name, BONE_NAME_SIZE, "a_name_of_thirty_one_characters");
    skeleton.boneList[1].parent = 0;
    CBoneStructure a, b;
    a.copyFromSkeleton(skeleton);
    // The 31 characters are cut to 29 when copied from a skeleton, whereas a .BON name of 30
    // characters stops the import.
    EXPECT_STREQ(a.bones[1].name, "a_name_of_thirty_one_characte");
    b.boneCount = 2;
    b.bones[0].parent = -1;
    b.bones[1].parent = 0;
    copyString(b.bones[0].name, BONE_STRUCTURE_NAME_SIZE, "other");
    // Names play no part: hips against other still matches. The number of bones and their parent
    // links decide, as the next two checks show.
    EXPECT_EQ(a.sameHierarchy(b), 1);
    b.bones[1].parent = -1;
    EXPECT_EQ(a.sameHierarchy(b), 0);
    b.boneCount = 1;
    EXPECT_EQ(a.sameHierarchy(b), 0);
}

TEST_F(BoneStructure, HierarchyDumpOnTheClipboard) {
    write(bontest::bonText({{"root", -1}, {"spine", 0}}, identityFrames(2)));
    CBoneStructure s;
    s.importBON("test.bon");
    // Down twice to the dump entry, then Enter.
    script({{2, "key 336"}, {4, "key 336"}, {6, "key 28"}});
    // The viewer runs its own loop until the scripted keys end it, so the script has to be in
    // place before this call.
    s.showHierarchy("test.bon");
    EXPECT_STREQ(
        gEdTools->getClipboardText(),
        "Heirarchy for test.bon\r\n\r\n 0. root\t-1. (no parent)\r\n 1. spine\t0. root\r\n");
}

TEST_F(BoneStructure, DamagedFilesStop) {
    std::vector<SBonBone> many;
    for (int i = 0; i < 101; ++i) many.push_back({"b" + std::to_string(i), -1});
    const std::string twoNumbers = "// b\n1\n// c\n1,1\n// l\n\"root\", -1\n// f\n1,0\n0,1,0\n";
    const struct {
        const char* name;
        std::string text;
        const char* stop;
    } cases[] = {
        {"101 bones", bontest::bonText(many, {}), "Too bony!"},
        {"a frame line of two numbers", twoNumbers,
         "CBoneStructure::readBONframe - file is corrupt!"},
        {"a name of 30 characters",
         bontest::bonText({{std::string(30, 'n'), -1}}, identityFrames(1)),
         "CBoneStructure::readBONheader - error reading file!"},
        {"a repeated name", bontest::bonText({{"a", -1}, {"A", 0}}, identityFrames(2)),
         "Hell froze while shuffling bones..."},
        {"a parent outside the list", bontest::bonText({{"a", 1}}, identityFrames(1)),
         "Hell froze while shuffling parent bones..."},
        {"a parent cycle", bontest::bonText({{"a", 1}, {"b", 0}}, identityFrames(2)),
         "Hell froze while shuffling parent bones..."},
        {"no header", "// b\n1\n// c\n", "CBoneStructure::readBONheader - error reading file!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string err = fatalOf(c.text);
        EXPECT_THAT(err, testing::HasSubstr(c.stop));
        // The message must also name the file being loaded, whichever step stopped.
        EXPECT_THAT(err, testing::HasSubstr("test.bon"));
    }
    const testhome::SChildRun missing = testhome::runForked([] {
        CBoneStructure s;
        s.importBON("none.bon");
        return 0;
    });
    EXPECT_THAT(missing.err, testing::HasSubstr("CBoneStructure::importBON can't open none.bon"));
}

} // namespace
