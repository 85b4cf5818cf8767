// modeltools_test.cpp - the skeleton editor's model tools on the small test model and rig:
// scaling, ground bias, the root-offset scale, the influence clean-up, unused textures, the
// skeleton's root-offset scale, and the fatal stops of a model without what they need.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "skeletal/deformable.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/testhome.h"
#include "tests/support/vectornear.h"
#include "tests/ui/edtools_testutil.h"

namespace {

using vectortest::expectNear;

// Runs the model tools on the small test rig and model and compares the changed fields with values
// worked out by hand. Most cases sit in one table: each row has a function that edits the model or
// rig and calls a tool, and another that checks the result, both working on a pair built anew for
// that row. The fixture's own pair serves the fatal stops and the status line test. The rig must
// be filled and bound to the model before a tool runs.
class ModelTools : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        dfmtest::fillRig(mRig);
        dfmtest::fillModel(mModel);
        mModel.setSkeleton(&mRig);
    }
    // Members are destroyed in reverse order, so the rig declared first outlives the model that
    // was given its address.
    CSkeleton mRig;
    CDeformableModel mModel;
};

TEST_F(ModelTools, EachToolOnTheTestModel) {
    using Model = CDeformableModel;
    const struct {
        const char* name;
        // The change gets both objects for writing; the check sees them as const, so it cannot
        // disturb what it compares.
        std::function<void(Model&, CSkeleton&)> change;
        std::function<void(const Model&, const CSkeleton&)> check;
    } cases[] = {
        {"scale 2 doubles vertices, bone origins and the root-offset scale",
         [](Model& m, CSkeleton&) { m.scale(2.0f); },
         [](const Model& m, const CSkeleton&) {
             // The three vertices cover a first influence, a second influence and the other LOD,
             // so a scale that missed any of these would fail.
             expectNear(m.vertexList[0][4].boneLocal[0], CVector(2, 0, 0));
             expectNear(m.vertexList[0][5].boneLocal[1], CVector(0, -2, 2));
             expectNear(m.vertexList[1][2].boneLocal[0], CVector(0, 0, 2));
             expectNear(m.boneOrigins[1], CVector(0, 2, 0));
             expectNear(m.defaultRootOffsetScale, CVector(2, 4, 2));
         }},
        {"ground bias lifts the roots by the lowest point's depth",
         [](Model& m, CSkeleton&) {
             // One vertex of root bone 0 is pulled down to y = -3 and becomes the lowest point, so
             // the root has to rise by 3. Children get their height through the root; lifting them
             // as well would count the lift twice.
             m.vertexList[0][0].boneLocal[0] = CVector(0, -3, 0);
             m.groundBias(0, 0.0f);
         },
         [](const Model& m, const CSkeleton&) {
             expectNear(m.boneOrigins[0], CVector(0, 3, 0));
             expectNear(m.boneOrigins[1], CVector(0, 1, 0)); // a child stays
             expectNear(m.boneOrigins[2], CVector(0, 1, 0));
             expectNear(m.biasUsed, CVector(0, 3.5f, 0)); // 0.5 before
         }},
        {"bias adds to every root and to biasUsed",
         [](Model& m, CSkeleton&) { m.bias(CVector(1, 2, 3)); },
         [](const Model& m, const CSkeleton&) {
             expectNear(m.boneOrigins[0], CVector(1, 2, 3));
             expectNear(m.boneOrigins[2], CVector(0, 1, 0));
             expectNear(m.biasUsed, CVector(1, 2.5f, 3));
         }},
        {"the root-offset scale of a model on the reference origins is 1",
         [](Model& m, CSkeleton& s) {
             // The test model starts with a scale other than 1 in y, so reading 1 on all axes
             // shows that the value was computed again from the two lists of origins.
             for (int b = 0; b < 3; ++b) m.boneOrigins[b] = s.referenceBoneOrigins[b];
             m.calcRootOffsetScale();
         },
         [](const Model& m, const CSkeleton&) {
             expectNear(m.defaultRootOffsetScale, CVector(1, 1, 1));
         }},
        {"negligible influences dropped, the rest weighed to 1",
         [](Model& m, CSkeleton&) {
             CDeformableModel::SVert& two = m.vertexList[0][5];
             // 0.005 is negligible beside 0.995, so one influence remains and its weight is raised
             // to 1.
             two.weight[0] = 0.995f;
             two.weight[1] = 0.005f;
             // A vertex with a single influence is left as it is, even at 0.005: the check expects
             // neither removal nor a new weight.
             dfmtest::setVert(m.vertexList[0][4], 1, CVector(1, 0, 0), 0.005f); // single
             CDeformableModel::SVert& three = m.vertexList[0][3];
             three.boneCount = 3;
             three.boneIndex[0] = 0, three.boneIndex[1] = 1, three.boneIndex[2] = 2;
             // 0.01 still counts as negligible. The remaining 0.3 and 0.3 sum to 0.6 and become
             // 0.5 each.
             three.weight[0] = 0.3f, three.weight[1] = 0.01f, three.weight[2] = 0.3f;
             // A recognisable position shows that the bone-local point moves down from slot 2 to
             // slot 1 together with its bone and weight.
             three.boneLocal[2] = CVector(7, 8, 9);
             CDeformableModel::SVert& faint = m.vertexList[1][0];
             faint.boneCount = 2;
             faint.boneIndex[0] = 0, faint.boneIndex[1] = 2;
             // Both weights are negligible, but a vertex must keep at least one bone; 0.006 is the
             // heavier, so bone 2 stays and moves to slot 0 with its position.
             faint.weight[0] = 0.004f, faint.weight[1] = 0.006f;
             faint.boneLocal[1] = CVector(4, 5, 6);
             m.optimizeVertices();
         },
         [](const Model& m, const CSkeleton&) {
             const CDeformableModel::SVert& two = m.vertexList[0][5];
             ASSERT_EQ(two.boneCount, 1);
             EXPECT_EQ(two.boneIndex[0], 1);
             EXPECT_FLOAT_EQ(two.weight[0], 1.0f);
             EXPECT_EQ(m.vertexList[0][4].boneCount, 1);
             EXPECT_FLOAT_EQ(m.vertexList[0][4].weight[0], 0.005f);
             const CDeformableModel::SVert& three = m.vertexList[0][3];
             ASSERT_EQ(three.boneCount, 2);
             EXPECT_EQ(three.boneIndex[1], 2); // order kept
             EXPECT_FLOAT_EQ(three.weight[0], 0.5f);
             expectNear(three.boneLocal[1], CVector(7, 8, 9));
             // Every influence negligible: the heaviest stays, alone, at weight 1.
             const CDeformableModel::SVert& faint = m.vertexList[1][0];
             ASSERT_EQ(faint.boneCount, 1);
             EXPECT_EQ(faint.boneIndex[0], 2);
             EXPECT_FLOAT_EQ(faint.weight[0], 1.0f);
             expectNear(faint.boneLocal[0], CVector(4, 5, 6));
         }},
        {"unused textures removed and the later indices lowered",
         [](Model& m, CSkeleton&) {
             // The test model comes with two texture sets, and removeUnusedTextures stops fatally
             // unless there is exactly one.
             m.textureSetCount = 1;
             m.textureCount = 4;
             const char* names[4] = {"t0", "t1", "t2", "t3"};
             for (int t = 0; t < 4; ++t)
                 copyString(m.textureSets[0][t].name, TEXTURE_NAME_SIZE, names[t]);
             // Texture 1 is used by no triangle in either LOD. With it gone, index 2 becomes 1 and
             // index 3 becomes 2. Texture 3 is used only by a cap, so caps have to count as users
             // too.
             m.triTexture[0][0] = 0;
             m.triTexture[0][1] = 2;
             m.triTexture[0][2] = 3; // the cap
             m.triTexture[1][0] = 2;
             m.removeUnusedTextures();
         },
         [](const Model& m, const CSkeleton&) {
             ASSERT_EQ(m.textureCount, 3);
             EXPECT_STREQ(m.textureSets[0][1].name, "t2");
             EXPECT_STREQ(m.textureSets[0][2].name, "t3");
             EXPECT_EQ(m.triTexture[0][0], 0);
             EXPECT_EQ(m.triTexture[0][1], 1);
             EXPECT_EQ(m.triTexture[0][2], 2);
             EXPECT_EQ(m.triTexture[1][0], 1);
         }},
        {"the skeleton's root offsets scaled",
         [](Model&, CSkeleton& s) { s.scaleRootOffsets(2.0f); },
         [](const Model&, const CSkeleton& s) {
             // The test rig's offset in frame f has x = f, so the expected values are 0, 2, 4 and
             // 6.
             for (int f = 0; f < 4; ++f)
                 expectNear(s.rootOffsets[f], CVector(2.0f * float(f), 0, 0));
         }},
    };
    for (const auto& c : cases) {
        // The checks are shared lambdas, so the trace is what names the failing row. An ASSERT
        // inside one leaves only that lambda, and the remaining rows still run.
        SCOPED_TRACE(c.name);
        CSkeleton rig;
        dfmtest::fillRig(rig);
        CDeformableModel m;
        dfmtest::fillModel(m);
        m.setSkeleton(&rig);
        c.change(m, rig);
        c.check(m, rig);
    }
}

TEST_F(ModelTools, ToolsWithoutWhatTheyNeedStop) {
    const struct {
        const char* text;
        std::function<void(CDeformableModel&, CSkeleton&)> call;
    } cases[] = {
        {"CDeformableModel::calcRootOffsetScale - Reference bone origin list for skeleton rig.skl "
         "is not valid.",
         [](CDeformableModel& m, CSkeleton& s) {
             // This marker in the x of the first reference origin is what declares the whole list
             // invalid.
             s.referenceBoneOrigins[0].x = NO_REFERENCE_ORIGINS;
             m.calcRootOffsetScale();
         }},
        {"CDeformableModel::removeUnusedTextures() - textureSetCount must be 1.",
         [](CDeformableModel& m, CSkeleton&) { m.removeUnusedTextures(); }}, // two sets
    };
    for (const auto& c : cases) {
        // The tools end the process on these errors, so the call is made in a forked child whose
        // exit code and error output are examined.
        const testhome::SChildRun run = testhome::runForked([&] {
            // The expected message quotes the skeleton's name, so it has to be set before the
            // call.
            copyString(mRig.name, SKELETON_NAME_SIZE, "rig.skl");
            c.call(mModel, mRig);
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1) << c.text;
        EXPECT_THAT(run.err, testing::HasSubstr(c.text));
    }
}

TEST_F(ModelTools, TheInfluenceCleanUpShowsItsStatusLines) {
    mModel.optimizeVertices();
    // The text is read from the editor's stored status message after the tool has returned.
    EXPECT_STREQ(gEdToolsState.messages[eEdStatus], "Optimized deformable model vertices OK");
}

} // namespace
