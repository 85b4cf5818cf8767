// deformableinstance_test.cpp - the deformable model instance: binding and its bounds, poses and
// their blends and branch layers, bone transforms and queries, canceled movement and skinning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "skeletal/deformable.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/testhome.h"
#include "tests/support/vectornear.h"

namespace {

// Compares the matrices instead of the quaternions, because q and -q stand for the same rotation
// and a comparison of their members would tell them apart.
void expectSameRotation(const CQuat& a, const CQuat& b) {
    CXform x, y;
    a.toXform(x);
    b.toXform(y);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(x.m[r][c], y.m[r][c], 1e-5f) << r << "," << c;
}

using vectortest::expectNear;

// The depths a weight callback was given, per bone (-1: not called); it answers half the weight.
int32_t sDepths[MAX_BONES];
// Ignores the second argument and the instance. Because the depths go to a global array, a test
// that reads them has to reset the array to -1 before the call.
float halfWeight(int32_t bone, int32_t, float weight, int32_t depth, CDeformableModelInstance*) {
    sDepths[bone] = depth;
    return weight / 2;
}

// Gives each test a freshly bound hero.dfm in an empty program folder. Both files are written
// before preCache, and skeletons held from an earlier test are freed first, so the rig cannot be a
// leftover.
class DeformableInstance : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        freeAllSkeletons();
        testhome::writeFile("data/rig.skl", dfmtest::rigText());
        testhome::writeFile("models/hero.dfm", dfmtest::testModelText());
        mInstance.setModelName("hero.dfm");
        mInstance.preCache();
    }
    void TearDown() override { freeAllSkeletons(); }
    CDeformableModelInstance mInstance;
};

// Binds a second instance at scale 2 and compares it with the fixture's: the model is shared,
// while scales, part visibility and bounds belong to the instance. Naming a model again makes the
// hidden part visible, even when the name differs only in case.
TEST_F(DeformableInstance, BindingScalesTheRigAndBoundsTheFirstPose) {
    CDeformableModelInstance big;
    big.scale = 2;
    big.setModelName("HERO.dfm");
    big.partVisible[3] = 0;
    big.setModelName("hero.dfm");
    EXPECT_EQ(big.partVisible[3], 1);
    big.preCache();
    EXPECT_EQ(big.getModelPtr(), mInstance.getModelPtr());
    // The model's default root scale (1, 2, 1) times the instance scale 2.
    expectNear(big.rootScale, CVector(2, 4, 2));
    expectNear(big.boneOffsets[1], CVector(0, 1, 0)); // a child: scaled through its parent
    EXPECT_FLOAT_EQ(big.baseBoneScales[2], 2.0f);
    // First pose (frame 0, root offset 0): LOD 0 spans x 0..2, y 0..2 (doubled), z 0..2; grown
    // by 5 % of the size on each side.
    EXPECT_NEAR(big.bounds.minimum.x, -0.1f, 1e-4f);
    EXPECT_NEAR(big.bounds.maximum.y, 2.1f, 1e-4f);
    EXPECT_EQ(big.pointsLOD, -1);
    CDeformableModelInstance unnamed;
    // EXPECT_EXIT runs the call in a child process, so the fatal exit with code 1 does not end the
    // test program.
    EXPECT_EXIT(unnamed.getModelPtr(), testing::ExitedWithCode(1),
                testing::HasSubstr("Fatal: CDeformableModelInstance::getModelPtr - modelPtr=NULL, "
                                   "and no name specified."));
}

// The cases run in order on one instance with no reset between them, so each starts by posing the
// whole skeleton itself. A new case must do the same and put back any mode it changes.
TEST_F(DeformableInstance, PosesBlendAndLayerAsTheTableSays) {
    CDeformableModelInstance& d = mInstance;
    const CSkeleton& s = *d.getSkeleton();
    struct SCase {
        const char* what;
        // A plain function pointer: the lambdas capture nothing and get the instance and skeleton
        // as arguments.
        void (*run)(CDeformableModelInstance& d, const CSkeleton& s);
    };
    const SCase cases[] = {
        {"a blend at weight 0.001 changes nothing",
         [](CDeformableModelInstance& d, const CSkeleton&) {
             d.evaluatePose(0, 0, -1);
             const CQuat before = d.boneRotations[1];
             const CVector root = d.rootOffset;
             d.blendPose(0, 3, 0.001f, -1, defaultBoneWeight);
             EXPECT_EQ(d.boneRotations[1].w, before.w);
             // Compared exactly on purpose: a blend that was carried out would move x from 0
             // toward frame 3's offset of 3, to 0.003.
             EXPECT_EQ(d.rootOffset.x, root.x);
         }},
        {"a blend at weight 1 equals the evaluation",
         [](CDeformableModelInstance& d, const CSkeleton&) {
             d.evaluatePose(0, 2.5f, -1);
             const CQuat evaluated = d.boneRotations[1];
             const CVector root = d.rootOffset;
             // Back to frame 0, so that the blend has to cover the whole way to frame 2.5 and
             // cannot pass by finding the pose already there.
             d.evaluatePose(0, 0, -1);
             d.blendPose(0, 2.5f, 1, -1, defaultBoneWeight);
             expectSameRotation(d.boneRotations[1], evaluated);
             expectNear(d.rootOffset, root);
             EXPECT_NEAR(root.x, 2.5f, 1e-5f);
         }},
        {"a branch leaves the other bones, the root offset and the scales",
         [](CDeformableModelInstance& d, const CSkeleton& s) {
             d.evaluatePose(0, 0, -1);
             d.scaleBranch(3, 0);
             // No frame has a root offset of 7 (they run from 0 to 3), so a branch evaluation that
             // wrote the offset would show.
             d.rootOffset = CVector(7, 0, 0);
             d.evaluatePose(0, 3, 2);
             expectSameRotation(d.boneRotations[1], *s.getFrameRotation(1, 0));
             EXPECT_FLOAT_EQ(d.boneScales[2], 3.0f);
             EXPECT_FLOAT_EQ(d.rootOffset.x, 7.0f);
             // Branch 1 includes bone 1 itself, which now takes frame 3's quarter turn but keeps
             // the scale of 3.
             d.evaluatePose(0, 3, 1);
             expectSameRotation(d.boneRotations[1], *s.getFrameRotation(1, 3));
             EXPECT_FLOAT_EQ(d.boneScales[1], 3.0f);
         }},
        {"pose mode 2 at the first frame leaves the branch",
         [](CDeformableModelInstance& d, const CSkeleton&) {
             d.evaluatePose(0, 3, -1);
             CQuat turned;
             turned.setRotationY(0.3f);
             d.boneRotations[2] = turned;
             const CQuat before1 = d.boneRotations[1];
             d.poseMode = 2;
             // Frame 0 holds identity rotations for bones 1 and 2, so evaluating the branch would
             // undo both the quarter turn and the 0.3 turn.
             d.evaluatePose(0, 0, 1);
             d.poseMode = 0;
             expectSameRotation(d.boneRotations[1], before1);
             expectSameRotation(d.boneRotations[2], turned);
         }},
        {"scaling a branch by 2 doubles its rows and its children's distance",
         [](CDeformableModelInstance& d, const CSkeleton&) {
             d.evaluatePose(0, 0, -1);
             d.computeBoneMatrices();
             const CVector a = d.getBoneOrigin(1), b = d.getBoneOrigin(2);
             d.scaleBranch(2, 1);
             d.computeBoneMatrices();
             EXPECT_FLOAT_EQ(d.boneTransforms[1].m[1][1], 2.0f);
             EXPECT_FLOAT_EQ(d.boneTransforms[2].m[0][0], 2.0f);
             expectNear(d.getBoneOrigin(1), a);
             // Bone 1 stays at y 1 because its place depends on its parent; bone 2 moves from y 2
             // to y 3.
             EXPECT_NEAR(d.getBoneOrigin(2).y - a.y, 2 * (b.y - a.y), 1e-5f);
             // The pose's own transform agrees with the stored one.
             expectNear(d.getBoneMatrix(2).getTranslation(), d.getBoneOrigin(2));
             expectNear(d.getBonePosition(2), d.getBoneOrigin(2));
         }},
        {"setting and spreading a rotation",
         [](CDeformableModelInstance& d, const CSkeleton&) {
             d.evaluatePose(0, 0, -1);
             CQuat q;
             q.setRotationZ(1.0f);
             d.setBranchRotation(q, 1);
             expectSameRotation(d.boneRotations[2], q);
             d.evaluatePose(0, 0, -1);
             // Frame 0's root offset is zero, and turning it would show nothing. A unit offset
             // turned by half of 1 radian keeps its length and gets a y of size sin(0.5).
             d.rootOffset = CVector(1, 0, 0);
             d.rotateBranch(q, 0.5f, -1, defaultBoneWeight);
             CQuat half;
             half.setRotationZ(0.5f);
             expectSameRotation(d.boneRotations[0], half);
             EXPECT_NEAR(d.rootOffset.length(), 1.0f, 1e-5f);
             EXPECT_NEAR(std::fabs(d.rootOffset.y), std::sin(0.5f), 1e-5f);
         }},
        {"aiming turns the branch toward the point",
         [](CDeformableModelInstance& d, const CSkeleton&) {
             d.evaluatePose(0, 0, -1);
             CQuat base;
             base.setIdentity();
             const CVector from = d.getBonePosition(2);
             d.aimBranchAt(CVector(from.x + 5, from.y, from.z), 1, 2, base, defaultBoneWeight);
             // With an identity base the bone faces +z, and the target lies 5 units along +x at
             // the same height, hence a quarter turn about y.
             CQuat expected;
             expected.setRotationY(1.5707963f);
             expectSameRotation(d.boneRotations[2], expected);
         }},
        {"weight callbacks see each bone's depth below the branch",
         [](CDeformableModelInstance& d, const CSkeleton& s) {
             for (int32_t branch : {-1, 1}) {
                 // Bones the callback is not called for keep -1, which is also what getBoneDepth
                 // has to give for the root when the branch is 1.
                 for (int32_t& depth : sDepths) depth = -1;
                 d.evaluatePose(0, 0, -1);
                 CQuat q;
                 q.setRotationZ(1.0f);
                 d.blendBranchToRotation(q, 1, branch, halfWeight);
                 for (int32_t bone = 0; bone < s.boneCount; ++bone)
                     EXPECT_EQ(sDepths[bone], s.getBoneDepth(bone, branch)) << bone;
                 CQuat half;
                 half.setRotationZ(0.5f);
                 expectSameRotation(d.boneRotations[2], half);
             }
         }},
        {"saved poses come back and interpolate",
         [](CDeformableModelInstance& d, const CSkeleton&) {
             d.setPoseFrame(0, 3);
             SSavedPose end, start, half;
             d.savePose(end);
             d.setPoseFrame(0, 0);
             d.savePose(start);
             d.restorePose(end);
             expectNear(d.getBoneOrigin(2), end.boneTransforms[2].getTranslation());
             EXPECT_EQ(d.pointsLOD, -1);
             // A weight of 2 acts as 1: going on past the end pose would give a root x of 6
             // instead of 3.
             d.interpolatePoses(half, start, end, 2.0f);
             expectNear(half.rootOffset, end.rootOffset);
             d.poseAtTime(0, 1.5f, half);
             EXPECT_FLOAT_EQ(half.rootOffset.x, 1.5f);
             EXPECT_FLOAT_EQ(half.boneScales[1], 1.0f);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.run(d, s);
    }
}

TEST_F(DeformableInstance, MovementPatchFramesAndQueries) {
    CDeformableModelInstance& d = mInstance;
    // Canceled movement of frame f is (f + 1, 0, 0); the root scale is (1, 2, 1).
    expectNear(d.getMovementBetween(2.5f, 4.0f), CVector(0.5f * 3 + 4, 0, 0));
    // A range that runs backwards gives no movement, not a negative one.
    expectNear(d.getMovementBetween(4.0f, 2.5f), CVector(0, 0, 0));
    // The start of -1 adds nothing: frame 0 counts whole (1) and frame 1 by half (2 * 0.5), which
    // makes 2.
    expectNear(d.getMotionMovement(0, -1, 1.5f), CVector(1 + 2 * 0.5f, 0, 0));
    d.movement = CVector(0, 0, 0);
    d.accumulateMovement(0, 1, 0.5f);
    expectNear(d.movement, CVector(0.5f, 0, 0));
    // The pose of frame 3 is found again in the motion.
    EXPECT_EQ(d.findPatchToFrame(0, 3, 0), 3);
    // At 1.2 bone a has made a fifth of its quarter turn, 18 degrees, so frame 1 is closer than
    // frame 2. Frames 0 and 1 have equal rotations, so these alone would not settle on 1.
    EXPECT_EQ(d.findPatchToFrame(0, 1.2f, 0), 1);
    d.setPoseFrame(0, 0);
    EXPECT_EQ(d.findNearestBone(CVector(0.1f, 0.5f, 0)), 0);
    // The point is nearer to b's origin (0, 2, 0) than to a's (0, 1, 0), yet a is expected. This
    // fits a distance to the stretch from a to b: 0.2, against about 0.22 to b's origin.
    EXPECT_EQ(d.findNearestBone(CVector(0, 1.9f, 0.2f)), 1);
    CBoundingBox3D box;
    d.getBoundingBox(box);
    // This box is the exact extent, without the 5 % margin that the bounds from binding have.
    EXPECT_FLOAT_EQ(box.maximum.x, 1.0f);
    d.translatePose(CVector(0, 0, 10));
    d.getBoundingBox(box);
    EXPECT_FLOAT_EQ(box.maximum.z, 11.0f);
}

TEST_F(DeformableInstance, SkinningPlacesPointsOnDemand) {
    CDeformableModelInstance& d = mInstance;
    d.setPoseFrame(0, 0);
    EXPECT_EQ(d.pointsLOD, -1);
    d.deformVerticies(0);
    EXPECT_EQ(d.pointsLOD, 0);
    // Vertex 5: half on a at (0, 1, 1), half on b at (0, 2 - 1, 1).
    EXPECT_EQ(d.pointList[5][1], 256);
    // Points are integers at 256 to the unit, so the blended z of 1 is stored as 256.
    EXPECT_EQ(d.pointList[5][2], 256);
    expectNear(d.getDeformedVertex(0, 4), CVector(1, 1, 0));
    d.deformVerticies(1);
    // One LOD's points are current at a time: skinning LOD 1 takes the place of LOD 0.
    EXPECT_EQ(d.pointsLOD, 1);
    d.computeBoneMatrices();
    // New matrices make the skinned points stale, so they must be deformed again before use.
    EXPECT_EQ(d.pointsLOD, -1);
}

} // namespace
