// modelbuild_test.cpp - the model build's project (batch lines, the header written and read
// back), the precompute-file handshake (quick test, the three choices, no file), the completion
// window's wait, and a LOD from a simplified mesh (influences, face order, caps, fatal stops).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editors/skeletal/modelbuild.h"
#include "foundation/debugmem.h"
#include "foundation/strutil.h"
#include "meshopt/lodmesh.h"
#include "skeletal/deformable.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Checks the model build from its project text to the finished LOD. The project tests parse batch
// lines and write and re-read a header. The next group runs prepareLods on a one-triangle mesh and
// compares its result, the file under meshlod and the editor's message texts. The last group
// passes a weighted mesh to setLodFromMesh and reads the model's arrays. The fixture empties the
// program folder before its tests, because a leftover precompute file would change which question
// prepareLods asks. Scripted keys must be queued before the call that consumes them.
class ModelBuild : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
    }
};

// --- The project ----------------------------------------------------------------------------

TEST(ModelBuildProject, BatchLines) {
    // Both the S3D path and the two face targets are optional. A number in third place is read as
    // the LOD target, so "a.pos", "b.skl", 12, 7 gives an empty s3dFilename, 12 and 7. Without
    // quotes, or with only one path, the line is refused with 0.
    const struct {
        const char* line;
        int result;
        const char *pos, *skl, *s3d;
        int lod, shadow;
    } cases[] = {
        {"\"a.pos\", \"b.skl\", \"c.s3d\", 300, 40\n", 1, "a.pos", "b.skl", "c.s3d", 300, 40},
        {"\"a.pos\", \"b.skl\", 12, 7", 1, "a.pos", "b.skl", "", 12, 7},
        {"\"a b\\x.pos\", \"b.skl\", \"c.s3d\"", 1, "a b\\x.pos", "b.skl", "c.s3d", 0, 0},
        {"\"a.pos\", \"b.skl\"", 1, "a.pos", "b.skl", "", 0, 0},
        {"\"a.pos\", \"b.skl\", 5", 1, "a.pos", "b.skl", "", 5, 0},
        {"a.pos, b.skl, 1, 2", 0, "", "", "", 0, 0},
        {"\"a.pos\"", 0, "", "", "", 0, 0},
        {"", 0, "", "", "", 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh project for each row lets the expected empty strings and zeros show the defaults
        // for the parts a line leaves out.
        SModelBuildProject p;
        EXPECT_EQ(p.parseBatchLine(c.line), c.result) << c.line;
        // After a refused line the fields are not compared, so the table makes no promise about
        // their contents.
        if (!c.result) continue;
        EXPECT_STREQ(p.posFilename, c.pos) << c.line;
        EXPECT_STREQ(p.sklFilename, c.skl) << c.line;
        EXPECT_STREQ(p.s3dFilename, c.s3d) << c.line;
        EXPECT_EQ(p.lodFaceTarget, c.lod) << c.line;
        EXPECT_EQ(p.shadowFaceTarget, c.shadow) << c.line;
    }
    // A path is read within its 255 characters.
    SModelBuildProject p;
    // 400 characters are offered, and the path must come out cut at 255. The return value for such
    // a line is not checked.
    const std::string longLine = "\"" + std::string(400, 'x') + "\", \"b.skl\"";
    p.parseBatchLine(longLine.c_str());
    EXPECT_EQ(std::string(p.posFilename).size(), 255u);
}

TEST(ModelBuildProject, HeaderWrittenAndReadBack) {
    testhome::startWithEmptyProgramFolder();
    SModelBuildProject p;
    copyString(p.posFilename, sizeof p.posFilename, "models\\orc.pos");
    copyString(p.sklFilename, sizeof p.sklFilename, "orc.skl");
    p.forShadows = 1;
    // The build mode and the LOD target are set to nonzero values only to show that the header
    // does not carry them: the expected text below has neither, and the project read back keeps 0
    // for both.
    p.buildMode = eBuildBatch;
    p.lodFaceTarget = 9;
    std::FILE* out = DEBUG_FOPEN("header.txt", "wt");
    ASSERT_NE(out, nullptr);
    p.write(out);
    DEBUG_FCLOSE(out);
    EXPECT_EQ(testhome::readFile("header.txt"),
              "// version\n1\n// posFilename\n\"models\\orc.pos\"\n// sklFilename\n\"orc.skl\"\n"
              "// s3dFilename\n\"\"\n// forShadows\n1\n");
    std::FILE* in = DEBUG_FOPEN("header.txt", "rt");
    SModelBuildProject q;
    // The old value has to be overwritten by the empty quoted name; a reader that skipped empty
    // fields would leave "stale" here.
    copyString(q.s3dFilename, sizeof q.s3dFilename, "stale");
    q.read(in);
    DEBUG_FCLOSE(in);
    EXPECT_STREQ(q.posFilename, "models\\orc.pos");
    EXPECT_STREQ(q.sklFilename, "orc.skl");
    EXPECT_STREQ(q.s3dFilename, ""); // a quoted "" reads empty
    EXPECT_EQ(q.forShadows, 1);
    EXPECT_EQ(q.buildMode, 0);
    EXPECT_EQ(q.lodFaceTarget, 0);
}

// --- The precompute file --------------------------------------------------------------------

void fillSquare(LodMesh& m) {
    // One triangle with three vertices is enough, as the precompute tests need only a mesh with a
    // stable checksum.
    m.allocate(3, 1, 0);
    const float xyz[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m.verts[i].pos[k] = xyz[i][k];
    m.faces[0].v[0] = 0;
    m.faces[0].v[1] = 1;
    m.faces[0].v[2] = 2;
}

// The precompute file is found through the mesh's checksum, written as eight uppercase hex digits.
// The tests build the path themselves so that they can plant a file before prepareLods looks for
// it and read it afterwards.
std::string cacheName(const LodMesh& m) {
    char name[32];
    std::snprintf(name, sizeof name, "meshlod/%08X.lod", unsigned(m.cacheCrc()));
    return name;
}

TEST_F(ModelBuild, QuickTestNeverTouchesAPrecomputeFile) {
    LodMesh m;
    fillSquare(m);
    SModelBuildProject p;
    p.buildMode = eBuildQuickTest;
    // Quick test mode answers 0 at once: no meshlod folder appears and no frame is drawn, so no
    // question was put to the user.
    EXPECT_EQ(prepareLods(m, p, 2), 0);
    EXPECT_FALSE(testhome::exists("meshlod"));
    EXPECT_EQ(framesShown(), 0);
}

TEST_F(ModelBuild, AnExistingFileIsUsedRebuiltOrLeft) {
    LodMesh m;
    fillSquare(m);
    const std::string name = cacheName(m);
    SModelBuildProject p;
    copyString(p.posFilename, sizeof p.posFilename, "new.pos");
    const struct {
        const char* what;
        // Each pair is a step number and the input given at that step. In the menu, key 80 moves
        // down one entry and key 28 accepts: none, one or two moves choose use, rebuild or leave.
        // The last key 28 in the rebuild and use rows closes the message window that follows the
        // choice.
        std::vector<std::pair<int, std::string>> keys;
        // The result is 1 after a rebuild, 0 when the file is left alone and -1 when using it
        // fails.
        int forShadows, result;
        bool recreated;
        const char* error;
    } cases[] = {
        {"the third entry", {{2, "key 80"}, {4, "key 80"}, {6, "key 28"}}, 0, 0, false, ""},
        {"Esc", {{2, "key 1"}}, 1, 0, false, ""},
        {"rebuild", {{2, "key 80"}, {4, "key 28"}, {8, "key 28"}}, 0, 1, true, ""},
        {"use it: no order loads yet",
         {{2, "key 28"}, {6, "key 28"}},
         1,
         -1,
         false,
         "Error loading precompute file."},
    };
    for (const auto& c : cases) {
        // The file is planted again for each row because the rebuild row replaces it.
        testhome::writeFile(name, "old file\n");
        // Message texts outlast the window that showed them, so an earlier error must be cleared
        // or a row expecting none could see it.
        gEdToolsState.messages[eEdError][0] = 0;
        p.forShadows = c.forShadows;
        script(c.keys);
        EXPECT_EQ(prepareLods(m, p, 2), c.result) << c.what;
        // Whatever the choice, no open file may remain in the mesh when prepareLods returns.
        EXPECT_EQ(m.cacheFile, nullptr) << c.what;
        EXPECT_STREQ(gEdToolsState.messages[eEdError], c.error) << c.what;
        if (c.recreated) {
            // After a rebuild the file holds exactly the current project's header, with nothing
            // left of the old text.
            EXPECT_EQ(testhome::readFile(name),
                      "// version\n1\n// posFilename\n\"new.pos\"\n// sklFilename\n\"\"\n"
                      "// s3dFilename\n\"\"\n// forShadows\n0\n")
                << c.what;
            EXPECT_STREQ(gEdToolsState.messages[eEdMessage], "LOD generation complete!");
        } else {
            EXPECT_EQ(testhome::readFile(name), "old file\n") << c.what;
        }
    }
}

TEST_F(ModelBuild, WithoutAFileTheQuestionDecides) {
    LodMesh m;
    fillSquare(m);
    SModelBuildProject p;
    // forShadows picks the wording of the question. Answering n gives 0 and must not leave a file,
    // or the second pass would meet the existing-file menu instead.
    for (int shadows = 0; shadows < 2; ++shadows) {
        p.forShadows = shadows;
        script({{2, "char n"}});
        EXPECT_EQ(prepareLods(m, p, 0), 0);
        EXPECT_STREQ(gEdToolsState.messages[eEdYesNo],
                     shadows ? "No precompute file exists.  Generate an LOD for shadows now?"
                             : "No precompute file exists.  Generate a LODs now?");
        EXPECT_FALSE(testhome::exists(cacheName(m)));
    }
    // The project still has forShadows at 1 from the last pass of the loop, which is why the
    // written header is expected to say 1. The second input closes the completion window.
    script({{2, "char y"}, {6, "key 28"}});
    EXPECT_EQ(prepareLods(m, p, 0), 1);
    EXPECT_THAT(testhome::readFile(cacheName(m)), HasSubstr("// forShadows\n1\n"));
}

TEST_F(ModelBuild, TheCompletionWindowWaitsThreeSecondsOfTheClock) {
    edtest::startClock(1000, 65536);
    announceLodComplete(0);
    // With argument 0 the window closes by itself, without input. The wait must last the full
    // LOD_COMPLETE_TICKS but may overrun by less than 40 x 65536 ticks, as the clock is not read
    // at the exact end.
    EXPECT_GE(edtest::gTestClock.now - 1000, uint64_t(LOD_COMPLETE_TICKS));
    EXPECT_LT(edtest::gTestClock.now - 1000, uint64_t(LOD_COMPLETE_TICKS) + 40 * 65536);
    EXPECT_EQ(gEdToolsState.windowCount, 0);
    // With argument 1 a key is scripted to close the window.
    script({{2, "key 28"}});
    announceLodComplete(1);
    EXPECT_STREQ(gEdToolsState.messages[eEdMessage], "LOD generation complete!");
}

// --- A LOD from a simplified mesh -----------------------------------------------------------

// Five bones in a chain, bound to a model of two parts and one LOD.
class LodFromMesh : public ModelBuild {
protected:
    void SetUp() override {
        ModelBuild::SetUp();
        mRig.allocMemory(5, 1);
        for (int32_t b = 0; b < 5; ++b) {
            std::snprintf(mRig.boneList[b].name, BONE_NAME_SIZE, "b%d", b);
            // Bone 0 gets parent -1 and so is the root; each other bone hangs from the one before
            // it.
            mRig.boneList[b].parent = b - 1;
            mRig.getFrameRotation(b, 0)->setIdentity();
        }
        mModel.setSkeleton(&mRig);
        // One LOD, one texture set, two textures and two parts.
        mModel.allocMemory(1, 1, 2, 2);
        for (int b = 0; b < 5; ++b) mInverse[b].setIdentity();
        // Only bone 2 has an inverse bind transform that moves points, so a position taken through
        // the wrong bone's transform shows up as a wrong x.
        mInverse[2].setTranslation(CVector(-1, 0, 0));
    }
    // A mesh of three vertices with these weights and the faces' attributes.
    void fill(const std::vector<std::vector<float>>& weights,
              const std::vector<std::vector<int>>& faces) {
        mMesh.allocate(int32_t(weights.size()), int32_t(faces.size()), 0);
        for (size_t i = 0; i < weights.size(); ++i) {
            // The vertex number doubles as its x coordinate, which makes the expected bone-local
            // positions easy to derive.
            mMesh.verts[i].pos[0] = float(i);
            for (size_t b = 0; b < weights[i].size(); ++b)
                mMesh.verts[i].channels[b] = weights[i][b];
        }
        for (size_t i = 0; i < faces.size(); ++i) {
            // The four attributes are, in order, the texture, the part, whether the face is a cap,
            // and the value that ends up in capTriPart for a cap. Faces that are not caps carry
            // -99999 there in the ordering test.
            for (int k = 0; k < 4; ++k) mMesh.faces[i].ints[k] = faces[i][size_t(k)];
            for (int k = 0; k < 3; ++k) mMesh.faces[i].v[k] = k;
            // The first u marks the face: times 256 it becomes 128 + 256 x i, so face 2 is
            // recognised as 640 after sorting.
            mMesh.faces[i].uv[0][0] = float(i) + 0.5f;
        }
    }
    // The skeleton is declared before the model so that it outlives the model that was given its
    // address.
    CSkeleton mRig;
    CDeformableModel mModel;
    LodMesh mMesh;
    CXform mInverse[5];
};

TEST_F(LodFromMesh, InfluencesFaceOrderAndCaps) {
    // Vertex 0 has four weights; the smallest, 0.05, is dropped and the other three are divided by
    // their sum of 0.95.
    fill({{0.5f, 0.3f, 0.15f, 0.05f}, {0, 0, 0.4f, 0, 0.4f}, {0, 0.2f}},
         {{0, 1, 1, 0}, {1, 1, 0, -99999}, {1, 0, 0, -99999}, {0, 1, 0, -99999}, {0, 0, 1, 1}});
    mModel.setLodFromMesh(0, mMesh, mInverse);

    const struct {
        int vertex, count;
        std::vector<int> bones;
        std::vector<float> weights;
    } verts[] = {
        {0, 3, {0, 1, 2}, {0.5f / 0.95f, 0.3f / 0.95f, 0.15f / 0.95f}},
        {1, 2, {2, 4}, {0.5f, 0.5f}}, // equal weights: the lower bone first
        {2, 1, {1}, {1.0f}},          // a single 0.2 becomes 1
    };
    for (const auto& v : verts) {
        const CDeformableModel::SVert& got = mModel.vertexList[0][v.vertex];
        ASSERT_EQ(got.boneCount, v.count) << v.vertex;
        for (int k = 0; k < v.count; ++k) {
            EXPECT_EQ(got.boneIndex[k], v.bones[size_t(k)]) << v.vertex;
            EXPECT_NEAR(got.weight[k], v.weights[size_t(k)], 1e-6f) << v.vertex;
        }
    }
    // Positions through each bone's inverse bind transform: bone 2's moves by -1 in x.
    EXPECT_FLOAT_EQ(mModel.vertexList[0][1].boneLocal[0].x, 0.0f);
    EXPECT_FLOAT_EQ(mModel.vertexList[0][1].boneLocal[1].x, 1.0f);

    // Triangles first, part by part, each by texture; then the caps part by part.
    EXPECT_EQ(mModel.triCount[0], 3);
    EXPECT_EQ(mModel.capTriCount[0], 2);
    std::vector<int> textures(mModel.triTexture[0], mModel.triTexture[0] + 5);
    EXPECT_THAT(textures, ElementsAre(1, 0, 1, 0, 0));
    std::vector<int> u;
    for (int i = 0; i < 5; ++i) u.push_back(mModel.triList[0][i].u[0]);
    // Read back as face numbers this is 2, 3, 1, then the caps 4 and 0. Part 1 holds faces 3 and
    // 1, put in order of texture 0 and 1.
    EXPECT_THAT(u, ElementsAre(640, 896, 384, 1152, 128)); // u x 256
    EXPECT_EQ(mModel.partList[0].triCount[0], 1);
    EXPECT_EQ(mModel.partList[1].triCount[0], 2);
    EXPECT_EQ(mModel.partList[0].capTriCount[0], 1);
    EXPECT_EQ(mModel.partList[1].capTriCount[0], 1);
    ASSERT_NE(mModel.capTriPart[0], nullptr);
    EXPECT_EQ(mModel.capTriPart[0][0], 1);
    EXPECT_EQ(mModel.capTriPart[0][1], 0);

    // A level without caps has no matching array; coordinates keep to the 16-bit field.
    fill({{1}, {1}, {1}}, {{0, 0, 0, -99999}});
    // 300 x 256 is 76800, above what 16 bits hold, so it stops at 65535 instead of wrapping; the
    // negative v stops at 0.
    mMesh.faces[0].uv[0][0] = 300.0f;
    mMesh.faces[0].uv[1][1] = -2.0f;
    mModel.setLodFromMesh(0, mMesh, mInverse);
    EXPECT_EQ(mModel.capTriPart[0], nullptr);
    EXPECT_EQ(mModel.triList[0][0].u[0], 65535);
    EXPECT_EQ(mModel.triList[0][0].v[1], 0);
}

TEST_F(LodFromMesh, FatalStops) {
    const struct {
        std::vector<std::vector<float>> weights;
        std::vector<std::vector<int>> faces;
        const char* text;
    } cases[] = {
        {{{0, 0}, {1}, {1}}, {{0, 0, 0, 0}}, "Can't find any bones influencing vertex!"},
        {{{1}, {1}, {1}}, {{0, 7, 0, 0}}, "BUG! Count mismatch!!"},
    };
    for (const auto& c : cases) {
        // A fatal stop ends the process, so each case runs in a forked child. Reaching the return
        // of 0 would mean that the stop did not happen, and the exit code check would fail.
        const testhome::SChildRun run = testhome::runForked([&] {
            fill(c.weights, c.faces);
            mModel.setLodFromMesh(0, mMesh, mInverse);
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, HasSubstr(c.text));
    }
}

} // namespace
