// skeleton_test.cpp - the skeleton: its file read back and refused with its reasons, the bone
// lookups and rotations, and saving through a temporary file with the archive warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/pod.h"
#include "foundation/podfile.h"
#include "skeletal/edithelpers.h"
#include "skeletal/skeleton.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

// The text with the first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // replace throws on a position past the end, so a text without the piece is returned as it
    // came, with the failure already recorded.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The text without the reference origin section (a version-2 file).
std::string withoutOrigins(const std::string& text) {
    // Cutting from the heading to the end works because the origins are the last section of the
    // file. A section added after them would be lost here as well.
    return text.substr(0, text.find("// reference bone org list"));
}

// Compares bytes rather than values, so 0 and -0 count as different and a result that is off by
// one rounding step fails.
bool sameBits(const CQuat& a, const CQuat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Skeleton : public testing::Test {
protected:
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

TEST_F(Skeleton, AFileReadsBackWithItsCountsNamesParentsAndValues) {
    const std::string text = skeltest::testSkeletonText();
    testhome::writeFile("data/test.skl", text);
    CSkeleton s;
    s.load("test.skl");
    EXPECT_STREQ(s.name, "test.skl");
    ASSERT_EQ(s.boneCount, 4);
    ASSERT_EQ(s.frameCount, 5);
    EXPECT_STREQ(s.boneList[1].name, "Spine");
    EXPECT_EQ(s.boneList[3].parent, 1);
    // Frame 3 of bone 2 has y = -0.123457 * 3 = -0.370371, which "%g" can write in full with its
    // six significant digits. The comparison still allows for the rounding between text and float.
    EXPECT_FLOAT_EQ(s.getFrameRotation(2, 3)->y, -0.123457f * 3);
    EXPECT_FLOAT_EQ(s.rootOffsets[4].x, 4.0f);
    EXPECT_FLOAT_EQ(s.canceledMovements[2].z, 0.2f);
    EXPECT_FLOAT_EQ(s.referenceBoneOrigins[3].z, 1.0f);
    EXPECT_EQ(s.motionList.motionCount, 2);
    EXPECT_FLOAT_EQ(s.motionList.motions[1].fps, 15.5f);
    // Every value kept to "%g": the file writes again byte for byte.
    EXPECT_EQ(skeltest::skeletonText(s), text);
    EXPECT_NE(text.find("// boneList\n\"root\", -1\n\"Spine\", 0\n"), std::string::npos);
    // Each frame takes 4 rotations of 16 bytes, plus 24 bytes for its root offset and canceled
    // movement, 12 each: 88 * 5 = 440.
    EXPECT_EQ(s.getMemorySize(), (4 * 16 + 24) * 5);
}

TEST_F(Skeleton, AVersionTwoFileHasNoReferenceOrigins) {
    std::string text = withoutOrigins(skeltest::testSkeletonText());
    // The new version line ends in a carriage return and line feed while the other lines keep a
    // bare line feed, so the version must parse with either ending.
    text = replaced(text, "// skeleton version\n3\n", "// skeleton version\n2\r\n");
    testhome::writeFile("data/old.skl", text);
    CSkeleton s;
    // A value left from before the load must not pass for an origin: the load has to overwrite
    // this 5 with the mark for absent origins.
    s.referenceBoneOrigins[0].x = 5;
    s.load("old.skl");
    EXPECT_EQ(s.boneCount, 4);
    EXPECT_EQ(s.referenceBoneOrigins[0].x, NO_REFERENCE_ORIGINS);
    // Written back, the absent list is a first line of -99999.
    EXPECT_NE(skeltest::skeletonText(s).find("// reference bone org list: x,y,z\n-99999,"),
              std::string::npos);
}

TEST_F(Skeleton, AHundredBonesLoad) {
    // 100 bones is the largest count accepted; 101 is refused in the next test. The bones form a
    // chain, each with the bone before it as parent, so bone 99 has parent 98.
    testhome::writeFile("data/many.skl", skeltest::bigSkeletonText(100, 2));
    CSkeleton s;
    s.load("many.skl");
    EXPECT_EQ(s.boneCount, 100);
    EXPECT_EQ(s.boneList[99].parent, 98);
}

TEST_F(Skeleton, BadFilesStopWithTheirReasons) {
    const std::string good = skeltest::testSkeletonText();
    const std::string head = "data\\bad.skl: ";
    const std::string readError = "CSkeleton::loadStream - error reading file.\ndata\\bad.skl";
    // Returns the step that writes the file, to be run later by expectAll. The inner lambda holds
    // its own copy of the text, because the parameter is gone once the outer one returns.
    const auto file = [](const std::string& text) {
        return [text] { testhome::writeFile("data/bad.skl", text); };
    };
    const auto load = [] {
        CSkeleton s;
        s.load("bad.skl");
    };
    const std::string newer =
        "Skeleton version 4 is newer than .EXE, which can only process up to version 3";
    const std::string v4 = replaced(good, "version\n3\n", "version\n4\n");
    const std::string noNumber = replaced(good, "version\n3\n", "version\nthree\n");
    const std::string v1 = replaced(good, "version\n3\n", "version\n1\n");
    // Only the header is raised to 101, with data for 100 bones behind it. The reason names the
    // bone count, so the limit is checked before the lack of data is noticed.
    const std::string bony =
        replaced(skeltest::bigSkeletonText(100, 1), "frameCount\n100,1\n", "frameCount\n101,1\n");
    // Makes bone 2 its own parent. A parent must be -1 or a lower index, which also means that a
    // walk up the parents comes to an end.
    const std::string badParent = replaced(good, "\"head\", 1\n", "\"head\", 2\n");
    const std::string negative = replaced(good, "frameCount\n4,5\n", "frameCount\n4,-5\n");
    // The counts are weighed against the bytes left in the file, so a false header is refused by
    // its size: 22000024 bytes needed, 1937 there.
    const std::string huge = replaced(good, "frameCount\n4,5\n", "frameCount\n4,500000\n");
    const std::string cut = good.substr(0, good.find("// root offset"));
    const std::string nan = replaced(good, "0.9,0,-0,0\n", "0.9,nan,-0,0\n");
    const std::string longName = replaced(good, "\"arm\"", "\"" + std::string(32, 'a') + "\"");
    // Walk starts at frame 2, so a length of 4 reaches frame 5, and the table has frames 0..4.
    const std::string badList = replaced(good, "\"Walk\",15.5,1,2,3", "\"Walk\",15.5,1,2,4");
    const std::string tooLong(80, 'n');
    // These four have fatal messages of their own. The cases after them share readError and differ
    // only in the reason.
    refusal::expectAll({
        {"version 4", file(v4), load, "data\\bad.skl: the skeleton file has versions 2 and 3",
         newer.c_str()},
        {"no number", file(noNumber), load, "data\\bad.skl: no version number on the second line",
         "Invalid skeleton version"},
        {"version 1", file(v1), load, "data\\bad.skl: the skeleton file has versions 2 and 3",
         "Old skeleton version 1 not supported"},
        {"101 bones", file(bony), load, "data\\bad.skl: 101 bones, at most 100", "Too bony!"},
    });
    struct SBad {
        const char* what;
        std::string text, reason;
    };
    const std::vector<SBad> cases = {
        {"a parent after its bone", badParent,
         "line 8: bone 2: parent 2, neither -1 nor a bone before it"},
        {"a negative count", negative, "line 4: 4 bones and -5 frames"},
        {"counts beyond the file", huge,
         "line 4: the counts need at least 22000024 bytes, 1937 are left"},
        {"a cut file", cut, "line 30: the file ends before line 31"},
        {"not a number", nan, "line 11: rotation: nan is not a finite float"},
        {"a bone name of 32", longName, "line 9: bone 3: a name of 32 characters, at most 31 fit"},
    };
    // The file is written in the test process before the child process loads it, and each case
    // replaces the one before.
    for (const SBad& c : cases) {
        SCOPED_TRACE(c.what);
        testhome::writeFile("data/bad.skl", c.text);
        EXPECT_EXIT(load(), testing::ExitedWithCode(1), refusal::stops(head + c.reason, readError));
    }
    // Kept out of the table because the motion list ends the load with its own fatal message, not
    // with the skeleton's.
    testhome::writeFile("data/bad.skl", badList);
    EXPECT_EXIT(load(), testing::ExitedWithCode(1),
                refusal::stops(head + "motion 1: frames 2..5 outside the frame table of 5 frames",
                               "Error reading motion list.\ndata\\bad.skl"));
    // Names are checked as well as contents: 80 characters is one more than fits, and a name with
    // a folder in it is refused as not plain.
    EXPECT_EXIT(
        {
            CSkeleton s;
            s.load(tooLong.c_str());
        },
        testing::ExitedWithCode(1),
        refusal::stops("data\\" + tooLong + ": the name has 80 characters, at most 79 fit",
                       "CSkeleton::load - Can't open " + tooLong));
    EXPECT_EXIT(
        {
            CSkeleton s;
            s.load("..\\up.skl");
        },
        testing::ExitedWithCode(1),
        refusal::stops("data\\..\\up.skl: \"..\\up.skl\" is not a plain file name",
                       "CSkeleton::load - Can't open ..\\up.skl"));
    // With the file gone the same load fails for want of it. This has to stay after the cases that
    // read bad.skl.
    std::remove(testhome::hostFile("data/bad.skl").c_str());
    EXPECT_EXIT(load(), testing::ExitedWithCode(1),
                refusal::stops("data\\bad.skl: not found in a mounted archive or on the disk",
                               "CSkeleton::load - Can't open bad.skl"));
}

TEST_F(Skeleton, BonesAreFoundWhateverTheCaseAndCountedAlongTheirChain) {
    CSkeleton s;
    skeltest::fillSkeleton(s);
    copyString(s.name, sizeof s.name, "hero.skl");
    EXPECT_EQ(s.findBone("SPINE", 1), 1);
    EXPECT_EQ(s.findBone("Arm", 0), 3);
    EXPECT_EQ(s.findBone("tail", 0), -1);
    EXPECT_EXIT(s.findBone("tail", 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Can't find bone tail in skeleton hero.skl!"));
    // The depth is the number of steps up from the bone to the ancestor, and -1 if the ancestor is
    // not on that path. Arm (3) goes to spine (1), then root (0), so its depth below the root is
    // 2. An ancestor of -1 counts one step past the root, giving 3. Head and arm are siblings, so
    // neither leads to the other.
    struct {
        int32_t bone, ancestor, depth;
    } depths[] = {{2, 2, 0},  {3, 1, 1},  {3, 0, 2},  {3, 2, -1},
                  {1, 3, -1}, {0, -1, 1}, {1, -1, 2}, {3, -1, 3}};
    for (const auto& d : depths)
        EXPECT_EQ(s.getBoneDepth(d.bone, d.ancestor), d.depth) << d.bone << " " << d.ancestor;
}

TEST_F(Skeleton, InterpolationGivesTheEndFramesExactly) {
    CSkeleton s;
    skeltest::fillSkeleton(s);
    // Unit rotations of frames 1 and 4 of bone 2 for the slerp.
    *s.getFrameRotation(2, 1) = {0.8f, 0.6f, 0, 0};
    *s.getFrameRotation(2, 4) = {0.6f, 0, 0.8f, 0};
    // At 0 and below the first frame must come back bit for bit, and at 1 and above the second. A
    // fraction outside 0..1 is therefore held at the end frame and does not turn the bone further.
    EXPECT_TRUE(sameBits(s.getInterpolatedRotation(2, 1, 4, 0), *s.getFrameRotation(2, 1)));
    EXPECT_TRUE(sameBits(s.getInterpolatedRotation(2, 1, 4, -0.5f), *s.getFrameRotation(2, 1)));
    EXPECT_TRUE(sameBits(s.getInterpolatedRotation(2, 1, 4, 1), *s.getFrameRotation(2, 4)));
    EXPECT_TRUE(sameBits(s.getInterpolatedRotation(2, 1, 4, 2), *s.getFrameRotation(2, 4)));
    // Between the ends the result must be the plain slerp of the two stored rotations, down to the
    // last bit.
    const CQuat half = s.getInterpolatedRotation(2, 1, 4, 0.5f);
    const CQuat slerp = CQuat::slerp(*s.getFrameRotation(2, 1), *s.getFrameRotation(2, 4), 0.5f);
    EXPECT_TRUE(sameBits(half, slerp));
}

TEST_F(Skeleton, AllocationChecksTheBoneCountFirstAndFreeingKeepsTheBones) {
    CSkeleton s;
    skeltest::fillSkeleton(s);
    // Freeing resets the bone count and the rotation pointer but leaves the names in boneList, so
    // after it boneCount decides which entries count.
    s.freeMemory();
    EXPECT_EQ(s.boneCount, 0);
    EXPECT_EQ(s.rotations, nullptr);
    EXPECT_STREQ(s.boneList[1].name, "Spine");
    s.allocMemory(0, 0); // an empty table is no failure
    EXPECT_EQ(s.frameCount, 0);
    // The limit of 100 bones has its own message. A negative frame count ends in the out-of-memory
    // one, which shows both counts.
    EXPECT_EXIT(s.allocMemory(101, 1), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: Too bony!"));
    EXPECT_EXIT(s.allocMemory(2, -1), testing::ExitedWithCode(1),
                testing::HasSubstr(
                    "Fatal: Out of hunk in CSkeleton::allocMemory.  boneCount=2, frameCount=-1"));
}

// Saving: status lines, the archive warning, the temporary file.
class SkeletonSave : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
    }
    // Mounted archives and the forced write failure are global, so they are cleared here even when
    // a test stops early at an ASSERT. Otherwise they would reach the tests that follow.
    void TearDown() override {
        gPod->dismountAll();
        setWriteFailure(nullptr, 0);
        CToolkitTest::TearDown();
    }
};

TEST_F(SkeletonSave, SavesTheFileAndWarnsOfAnArchiveHoldingIt) {
    CSkeleton s;
    skeltest::fillSkeleton(s);
    s.save("hero.skl");
    // With no archive mounted the save gives only the status line, and the message stays empty.
    EXPECT_EQ(testhome::readFile("data/hero.skl"), skeltest::skeletonText(s));
    EXPECT_STREQ(gEdToolsState.messages[eEdStatus], "Saved skeleton to hero.skl OK");
    EXPECT_STREQ(gEdToolsState.messages[eEdMessage], "");

    testhome::writeFile("chars.pod", podwriter::buildPod2({{"DATA\\HERO.SKL", "old"}}));
    gPod->mountPod("chars.pod");
    // The key is scripted before the save, since the warning comes up during it. The window count
    // of 0 afterwards shows that the warning was closed again.
    script({{10, "key 28"}});
    s.boneList[0].parent = -1;
    s.save("hero.skl");
    // The warning quotes the path of the archive, so the expected text takes it from the mounted
    // archive that holds the file.
    const CPodFile* pod = gPod->findInPods("data", "hero.skl", nullptr);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(std::string(gEdToolsState.messages[eEdMessage]),
              "data\\hero.skl already exists in a mounted pod file:\n" + std::string(pod->path) +
                  "\nI'm still saving it to the local file,\nbut just thought you would want "
                  "to know about the\none in the pod.");
    EXPECT_EQ(gEdToolsState.windowCount, 0);
    EXPECT_TRUE(testhome::exists("data/hero.skl"));
}

TEST_F(SkeletonSave, AFailedSaveLeavesTheOldFile) {
    CSkeleton s;
    skeltest::fillSkeleton(s);
    testhome::writeFile("data/hero.skl", std::string("the old file"));
    // The failure is set inside the statement, so only the child process has it. It names the
    // temporary file, which is written first so that an error leaves hero.skl alone.
    EXPECT_EXIT(
        {
            setWriteFailure("hero.skl.tmp", 100);
            s.save("hero.skl");
        },
        testing::ExitedWithCode(1),
        testing::HasSubstr("Fatal: CSkeleton::saveStream - error writing file."));
    // The child process worked on the same folder, so the disk shows here what its failed save
    // left behind.
    EXPECT_EQ(testhome::readFile("data/hero.skl"), "the old file");
    // The editors' form reports instead of stopping.
    std::string failure;
    setWriteFailure("hero.skl.tmp", 100);
    // trySave returns 0 and puts the message in `failure`, without the "Fatal: " that save prints
    // before ending the program.
    EXPECT_EQ(s.trySave("hero.skl", &failure), 0);
    setWriteFailure(nullptr, 0);
    EXPECT_EQ(failure, "CSkeleton::saveStream - error writing file.");
    EXPECT_EQ(testhome::readFile("data/hero.skl"), "the old file");
    // The write failure is off by now, so this refusal comes from the folder in the name.
    EXPECT_EQ(s.trySave("a\\b.skl", &failure), 0);
    EXPECT_EQ(failure, "CSkeleton::save - Can't create a\\b.skl");
    const std::string tooLong(80, 'n');
    EXPECT_EXIT(s.save(tooLong.c_str()), testing::ExitedWithCode(1),
                refusal::stops("the name has 80 characters, at most 79 fit",
                               "CSkeleton::save - Can't create " + tooLong));
}

} // namespace
