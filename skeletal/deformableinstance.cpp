// deformableinstance.cpp - the deformable model instance: binding, poses (evaluation, blends,
// branch layers, pose records), bone transforms and queries, canceled movement.
#include "skeletal/deformableinstance.h"

#include <cmath>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/angles.h"
#include "skeletal/deformable.h"

namespace {

constexpr float WEIGHT_THRESHOLD = 0.001f; // blends at or below it change nothing
// rotateBranch skips steps whose weighted angle is no larger than this, in either direction, so
// such bones keep their exact rotation.
constexpr float SMALLEST_ANGLE = 0.00001f;

CVector scaled(const CVector& v, const CVector& s) {
    return CVector(v.x * s.x, v.y * s.y, v.z * s.z);
}

// The weight is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate.
CVector lerp(const CVector& a, const CVector& b, float t) {
    return CVector((1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.z + t * b.z);
}

float squaredDistance(const CVector& a, const CVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Transforms from a pose: each bone's rotation rows (times its scale when that is not 1), at the
// root offset plus its offset without parent, else at its offset under the parent's transform.
void poseTransforms(const CSkeleton& s, const CQuat* rotations, const float* scales,
                    const CVector& root, const CVector* offsets, CXform* out) {
    // The list has to hold parents before their children, because a child reads out[parent] in
    // this same pass.
    for (int32_t i = 0; i < s.boneCount; ++i) {
        CXform& x = out[i];
        // Rotations are held in model space, not relative to the parent: no parent rotation is
        // multiplied in here. Turning a parent therefore moves its children but does not turn
        // them, which is why the branch functions below visit each bone of a branch.
        rotations[i].toXform(x);
        // A bone's scale reaches its own rows and, through transformPoint, the offsets of its
        // direct children, but not the children's rows. With a parent scale of 2 and an unrotated
        // parent, a child offset of (1, 0, 0) lands 2 units away.
        if (scales[i] != 1.0f)
            for (auto& row : x.m)
                for (int c = 0; c < 3; ++c) row[c] *= scales[i];
        const int32_t parent = s.boneList[i].parent;
        CVector t;
        if (parent < 0)
            t = CVector(root.x + offsets[i].x, root.y + offsets[i].y, root.z + offsets[i].z);
        else
            out[parent].transformPoint(t, offsets[i]);
        x.m[0][3] = t.x;
        x.m[1][3] = t.y;
        x.m[2][3] = t.z;
    }
}

} // namespace

// Gives the same weight to every bone, whatever its depth in the branch. Other callbacks can fade
// a blend along the chain.
float defaultBoneWeight(int32_t, int32_t, float weight, int32_t, CDeformableModelInstance*) {
    return weight;
}

CDeformableModelInstance::CDeformableModelInstance() {
    for (CVector& v : boneOffsets) v.setZero();
    for (CQuat& q : boneRotations) q.setIdentity();
    for (CXform& x : boneTransforms) x.setIdentity();
    bounds.clear();
}

// The point list belongs to the instance and is freed with it; the bound model is left alone.
CDeformableModelInstance::~CDeformableModelInstance() { freePointList(); }

// ---------------------------------------------------------------------------------------------
// Binding and model access
// ---------------------------------------------------------------------------------------------

void CDeformableModelInstance::setModelName(const char* name) {
    copyString(modelName, sizeof modelName, name);
    // The old binding no longer fits the new name, so getModelPtr reports an error until preCache
    // or bindModel has run.
    modelPtr = nullptr;
    markAllPartsVisible();
    pointsLOD = -1;
}

void CDeformableModelInstance::preCache() { bindModel(loadDeformableModel(modelName)); }

// Order matters here: the pointer must be set before allocPointList, and the offsets and scales
// must be ready before the first pose is built. All sizes derive from the instance scale as it
// stands at this call.
void CDeformableModelInstance::bindModel(CDeformableModel* model) {
    modelPtr = model;
    const CSkeleton& s = *model->getSkeleton();
    setMotionList(const_cast<CMotionList*>(&s.motionList));
    // Root offsets sampled from motions are multiplied by this, so model and instance scale are
    // combined once. A default of (1, 1, 2) with an instance scale of 0.5 gives (0.5, 0.5, 1).
    rootScale = scaled(model->defaultRootOffsetScale, CVector(scale, scale, scale));
    for (int32_t i = 0; i < s.boneCount; ++i) {
        boneOffsets[i] = model->boneOrigins[i];
        baseBoneScales[i] = scale;
        // Bones without a parent have no transform above them to scale their offset, so it is done
        // here. Child offsets must stay unscaled: at scale 2, an offset of 3 already becomes 6
        // through the parent's rows and would become 12 if scaled here too.
        if (s.boneList[i].parent < 0)
            boneOffsets[i] = scaled(boneOffsets[i], CVector(scale, scale, scale));
    }
    allocPointList();
    // The bounds of the first pose, grown by 5 % of their size on every side.
    setPoseFrame(0, 0);
    bounds.clear();
    if (model->lodCount > 0 && model->vertexCount[0] > 0) {
        deformVerticies(0);
        bounds.setFromPoints(model->vertexCount[0], pointList);
        // The size is taken before either corner moves, so both sides grow by the same amount: an
        // extent of 100 becomes 110.
        const CVector size =
            CVector(bounds.maximum.x - bounds.minimum.x, bounds.maximum.y - bounds.minimum.y,
                    bounds.maximum.z - bounds.minimum.z);
        bounds.minimum =
            CVector(bounds.minimum.x - 0.05f * size.x, bounds.minimum.y - 0.05f * size.y,
                    bounds.minimum.z - 0.05f * size.z);
        bounds.maximum =
            CVector(bounds.maximum.x + 0.05f * size.x, bounds.maximum.y + 0.05f * size.y,
                    bounds.maximum.z + 0.05f * size.z);
    }
    // Replaces the pose used for measuring with the instance's current one. It also marks the
    // points deformed above as outdated.
    updatePose();
}

// Callers use the result without a null check, so an unbound instance has to be stopped here. The
// two messages tell a missing name from a missing preCache call.
CDeformableModel* CDeformableModelInstance::getModelPtr() const {
    if (!modelPtr) {
        if (!modelName[0])
            GTFO("CDeformableModelInstance::getModelPtr - modelPtr=NULL, and no name specified.");
        GTFO("Tried to do something with model %s, but modelPtr not set.  "
             "(CDeformableModelInstance::preCache not called.",
             modelName);
    }
    return modelPtr;
}

CSkeleton* CDeformableModelInstance::getSkeleton() const { return getModelPtr()->getSkeleton(); }

void CDeformableModelInstance::allocPointList() {
    freePointList();
    const CDeformableModel& model = *getModelPtr();
    // Room is made for level 0 alone, yet deformVerticies writes whichever level it is asked for
    // into this buffer. No other level may therefore have more vertices than level 0.
    const int32_t count = model.lodCount > 0 ? model.vertexCount[0] : 0;
    pointList = static_cast<int32_t(*)[3]>(DEBUG_CALLOC(size_t(count), sizeof(int32_t[3])));
    // A null result is an error only when points were requested; a model without levels or
    // vertices may end up with no list.
    if (count > 0 && !pointList)
        GTFO("CDeformableModelInstance::allocPointList out of memory for %d points!", count);
    pointsLOD = -1;
}

void CDeformableModelInstance::freePointList() {
    if (pointList) DEBUG_FREE(pointList);
    // Clearing the pointer makes a second call harmless, which allocPointList and the destructor
    // rely on. The level -1 says that no deformed points are held.
    pointList = nullptr;
    pointsLOD = -1;
}

void CDeformableModelInstance::markAllPartsVisible() {
    for (int32_t& v : partVisible) v = 1;
    for (int32_t& t : partTextureSet) t = 0;
}

// Only the texture sets: its callers set the visibility just before (the actor text format reads
// the part statuses, the skeleton editor its part modes), which resetting it would lose.
void CDeformableModelInstance::clearPartFlags() {
    for (int32_t& t : partTextureSet) t = 0;
}

// ---------------------------------------------------------------------------------------------
// Pose
// ---------------------------------------------------------------------------------------------

int32_t CDeformableModelInstance::bones() const { return getSkeleton()->boneCount; }

bool CDeformableModelInstance::hasMotions() const {
    return getSkeleton()->motionList.motionCount > 0;
}

// Calls fn for each bone of the branch, parents first, with its number of steps below the branch
// bone. In a chain 0-1-2-3, branch 1 visits bones 1, 2, 3 with depths 0, 1, 2, while branch -1
// visits all four with depths 1 to 4. A branch number at or past the bone count visits nothing.
template <typename Fn>
void CDeformableModelInstance::forBranch(int32_t branch, Fn fn) const {
    const CSkeleton& s = *getSkeleton();
    // Parents precede their bones, so each depth follows from the parent's in one pass (-1: the
    // bone is outside the branch).
    int32_t depth[MAX_BONES];
    for (int32_t bone = 0; bone < s.boneCount; ++bone) {
        const int32_t parent = s.boneList[bone].parent;
        if (bone == branch)
            depth[bone] = 0;
        else if (parent < 0)
            depth[bone] = branch < 0 ? 1 : -1; // a whole skeleton counts the steps out of it
        else
            depth[bone] = depth[parent] < 0 ? -1 : depth[parent] + 1;
        if (depth[bone] >= 0) fn(bone, depth[bone]);
    }
}

// Rejects a motion number outside the list before it is used as an index. The frames returned in a
// and b index the skeleton's shared frame tables, not positions within the motion.
void CDeformableModelInstance::blendFrames(int32_t motion, float time, int32_t& a, int32_t& b,
                                           float& t) const {
    const CSkeleton& s = *getSkeleton();
    if (motion < 0 || motion >= s.motionList.motionCount)
        GTFO("Motion %d is not in the motion list of skeleton %s (%d motions)", motion, s.name,
             s.motionList.motionCount);
    getBlendFrames(motion, time, a, b, t);
}

CVector CDeformableModelInstance::interpolatedRoot(int32_t frameA, int32_t frameB, float t) const {
    const CSkeleton& s = *getSkeleton();
    return scaled(lerp(s.rootOffsets[frameA], s.rootOffsets[frameB], t), rootScale);
}

// Sets the rotations, scales and root offset only; the bone transforms stay as they were until
// computeBoneMatrices runs.
void CDeformableModelInstance::resetPose() {
    const int32_t n = bones();
    for (int32_t i = 0; i < n; ++i) {
        boneRotations[i].setIdentity();
        boneScales[i] = baseBoneScales[i];
    }
    rootOffset.setZero();
}

// Without a branch, this replaces the whole pose: rotations, scales and root offset. With one, it
// changes only the rotations inside the branch, either overwriting them or, when poseMode is 2,
// adding the motion's change to them. The transforms are not updated.
void CDeformableModelInstance::evaluatePose(int32_t motion, float time, int32_t branch) {
    int32_t a = 0, b = 0;
    float t = 0;
    blendFrames(motion, time, a, b, t);
    const CSkeleton& s = *getSkeleton();
    if (branch < 0) {
        for (int32_t i = 0; i < s.boneCount; ++i) {
            boneRotations[i] = s.getInterpolatedRotation(i, a, b, t);
            boneScales[i] = baseBoneScales[i];
        }
        rootOffset = interpolatedRoot(a, b, t);
        return;
    }
    if (poseMode != 2) {
        forBranch(branch, [&](int32_t bone, int32_t) {
            boneRotations[bone] = s.getInterpolatedRotation(bone, a, b, t);
        });
        return;
    }
    // Add: the motion's change against its first frame, relative to each bone's parent.
    const int32_t first = motionList->motions[motion].frameStart;
    // q holds the motion at the requested time and r the motion at its first frame. Both are
    // filled before any bone is changed, since the second pass also reads the entries of each
    // bone's parent.
    CQuat q[MAX_BONES], r[MAX_BONES];
    const auto sample = [&](int32_t bone) {
        q[bone] = s.getInterpolatedRotation(bone, a, b, t);
        r[bone] = *s.getFrameRotation(bone, first);
    };
    // The branch bone's parent lies outside the branch, so forBranch never samples it, but the
    // branch bone needs its q and r. A branch bone without a parent skips this.
    const int32_t branchParent = branch < s.boneCount ? s.boneList[branch].parent : -1;
    if (branchParent >= 0) sample(branchParent);
    forBranch(branch, [&](int32_t bone, int32_t) { sample(bone); });
    forBranch(branch, [&](int32_t i, int32_t) {
        const int32_t p = s.boneList[i].parent;
        CQuat rr = r[i], qq = q[i], cc = boneRotations[i];
        // In this multiplication order the parent stands on the right: r[i] equals rr times r[p].
        // Multiplying by the parent's inverse on the right thus leaves the bone's rotation
        // relative to its parent.
        if (p >= 0) {
            rr = CQuat::multiply(r[i], r[p].inverse());
            qq = CQuat::multiply(q[i], q[p].inverse());
            cc = CQuat::multiply(boneRotations[i], boneRotations[p].inverse());
        }
        // The product of qq and the inverse of rr is the motion's change since its first frame.
        // Where q equals r it is the identity, so e equals cc and the bone keeps its current
        // rotation.
        const CQuat e = CQuat::multiply(cc, CQuat::multiply(qq, rr.inverse()));
        boneRotations[i] = p >= 0 ? CQuat::multiply(e, boneRotations[p]) : e;
    });
}

// Layers a motion over the rotations already present, so the order of several blends matters.
// Scales are untouched, and computeBoneMatrices has to follow before the transforms show the
// result.
void CDeformableModelInstance::blendPose(int32_t motion, float time, float weight, int32_t branch,
                                         BoneWeightFn weightCallback) {
    if (weight <= WEIGHT_THRESHOLD) return;
    int32_t a = 0, b = 0;
    float t = 0;
    blendFrames(motion, time, a, b, t);
    const CSkeleton& s = *getSkeleton();
    forBranch(branch, [&](int32_t bone, int32_t depth) {
        const float w = weightCallback(bone, branch, weight, depth, this);
        boneRotations[bone] =
            CQuat::slerp(boneRotations[bone], s.getInterpolatedRotation(bone, a, b, t), w);
    });
    // The root offset belongs to no bone, so it moves with the plain weight and the callback is
    // not asked. A blend limited to a branch leaves it in place.
    if (branch < 0) rootOffset = lerp(rootOffset, interpolatedRoot(a, b, t), weight);
}

// Builds the current motion's pose, then fades toward the tween motion by tweenPosition. At 0 the
// current motion stands alone; at 1 the tween motion replaces its rotations and root offset.
void CDeformableModelInstance::computePose() {
    if (!hasMotions()) {
        // A skeleton without motions has only its home pose.
        resetPose();
        return;
    }
    evaluatePose(currentMotion, curFrameNumber, -1);
    if (tweenPosition > WEIGHT_THRESHOLD)
        blendPose(tweenMotion, tweenFrame, tweenPosition, -1, defaultBoneWeight);
}

// To layer branch changes on top, call computePose, then the branch functions, then
// computeBoneMatrices. Calling this afterwards instead would rebuild the pose and lose them.
void CDeformableModelInstance::updatePose() {
    computePose();
    computeBoneMatrices();
}

void CDeformableModelInstance::setPoseFrame(int32_t motion, float time) {
    // Motion 0 is accepted even when the skeleton has no motions. Any other number goes on to
    // evaluatePose, whose range check reports it.
    if (hasMotions() || motion != 0)
        evaluatePose(motion, time, -1);
    else
        resetPose(); // the first pose of a skeleton without motions is its home pose
    computeBoneMatrices();
}

void CDeformableModelInstance::blendToSavedPose(const SSavedPose& pose, float weight,
                                                int32_t branch, BoneWeightFn weightCallback) {
    blendToPose(pose.boneRotations, pose.rootOffset, weight, branch, weightCallback);
}

void CDeformableModelInstance::blendToPose(const CQuat* rotations, const CVector& offset,
                                           float weight, int32_t branch,
                                           BoneWeightFn weightCallback) {
    if (weight <= WEIGHT_THRESHOLD) return;
    // Each bone is blended from its current rotation toward the one with the same index, so the
    // given array must follow this skeleton's bone order. Scales are not blended.
    forBranch(branch, [&](int32_t bone, int32_t depth) {
        const float w = weightCallback(bone, branch, weight, depth, this);
        boneRotations[bone] = CQuat::slerp(boneRotations[bone], rotations[bone], w);
    });
    if (branch < 0) rootOffset = lerp(rootOffset, scaled(offset, rootScale), weight);
}

void CDeformableModelInstance::blendBranchToRotation(const CQuat& rotation, float weight,
                                                     int32_t branch, BoneWeightFn weightCallback) {
    if (weight <= WEIGHT_THRESHOLD) return;
    // Each bone is blended toward the same model-space rotation, so at full weight the whole
    // branch shares one orientation and loses its bends. The root offset is not changed, even for
    // branch -1.
    forBranch(branch, [&](int32_t bone, int32_t depth) {
        boneRotations[bone] = CQuat::slerp(boneRotations[bone], rotation,
                                           weightCallback(bone, branch, weight, depth, this));
    });
}

void CDeformableModelInstance::aimBranchAt(const CVector& target, float weight, int32_t branch,
                                           const CQuat& base, BoneWeightFn weightCallback) {
    if (weight <= WEIGHT_THRESHOLD) return;
    // The position is worked out from the current rotations, so earlier blends count even before
    // computeBoneMatrices has run. The target must be in the same space as the bone positions.
    // With branch -1 the direction starts at the root offset.
    const CVector from = getBonePosition(branch);
    CVector angles;
    vectorToAngles(angles, CVector(target.x - from.x, target.y - from.y, target.z - from.z));
    CQuat qx, qy;
    qx.setRotationX(angles.x);
    qy.setRotationY(angles.y);
    blendBranchToRotation(CQuat::multiply(CQuat::multiply(base, qy), qx), weight, branch,
                          weightCallback);
}

// Turns each bone by a share of the rotation: the axis stays the same and the angle is multiplied
// by the weight, so 0.5 gives half the turn. Unlike the blends there is no weight threshold, and a
// negative weight turns the other way.
void CDeformableModelInstance::rotateBranch(const CQuat& rotation, float weight, int32_t branch,
                                            BoneWeightFn weightCallback) {
    float angle = 0;
    CVector axis(0, 0, 0);
    rotation.getAngleAxis(&angle, &axis);
    forBranch(branch, [&](int32_t bone, int32_t depth) {
        const float a = weightCallback(bone, branch, weight, depth, this) * angle;
        if (std::fabs(a) > SMALLEST_ANGLE) {
            CQuat step;
            step.setAxisAngle(a, axis);
            boneRotations[bone] = CQuat::multiply(boneRotations[bone], step);
        }
    });
    // When the whole skeleton turns, the root offset must swing with it, or the bones would turn
    // while the body stayed at its old offset. It uses the plain weight, without the callback.
    if (branch < 0) {
        CQuat whole;
        whole.setAxisAngle(angle * weight, axis);
        CXform x;
        x.fromQuat(whole);
        x.rotateVector(rootOffset, rootOffset);
    }
}

void CDeformableModelInstance::setBranchRotation(const CQuat& rotation, int32_t branch) {
    forBranch(branch, [&](int32_t bone, int32_t) { boneRotations[bone] = rotation; });
}

// The factor multiplies the present scale, so two calls with 2 give 4. Evaluating a whole pose
// sets the scales back to their base values, so this has to be applied again after each
// computePose.
void CDeformableModelInstance::scaleBranch(float factor, int32_t branch) {
    forBranch(branch, [&](int32_t bone, int32_t) { boneScales[bone] *= factor; });
}

void CDeformableModelInstance::savePose(SSavedPose& pose) const {
    pose.rootOffset = rootOffset;
    const int32_t n = bones();
    for (int32_t i = 0; i < n; ++i) {
        pose.boneRotations[i] = boneRotations[i];
        pose.boneScales[i] = boneScales[i];
        pose.boneTransforms[i] = boneTransforms[i];
    }
}

// The saved transforms come back together with the rotations, so computeBoneMatrices is not needed
// afterwards. The pose must have been saved from a skeleton with the same bones.
void CDeformableModelInstance::restorePose(const SSavedPose& pose) {
    rootOffset = pose.rootOffset;
    const int32_t n = bones();
    for (int32_t i = 0; i < n; ++i) {
        boneRotations[i] = pose.boneRotations[i];
        boneScales[i] = pose.boneScales[i];
        boneTransforms[i] = pose.boneTransforms[i];
    }
    // Points deformed before the restore belong to another pose.
    pointsLOD = -1;
}

// Samples a motion into the caller's pose and leaves the instance's own pose alone. The pose's
// transforms are not filled in; computePoseMatrices does that.
void CDeformableModelInstance::poseAtTime(int32_t motion, float time, SSavedPose& pose) const {
    int32_t a = 0, b = 0;
    float t = 0;
    blendFrames(motion, time, a, b, t);
    const CSkeleton& s = *getSkeleton();
    for (int32_t i = 0; i < s.boneCount; ++i) {
        pose.boneRotations[i] = s.getInterpolatedRotation(i, a, b, t);
        pose.boneScales[i] = 1.0f;
    }
    pose.rootOffset = interpolatedRoot(a, b, t);
}

void CDeformableModelInstance::computePoseMatrices(SSavedPose& pose) const {
    poseTransforms(*getSkeleton(), pose.boneRotations, pose.boneScales, pose.rootOffset,
                   boneOffsets, pose.boneTransforms);
}

// Blends rotations and root offset, then rebuilds the transforms of out. The scales are not
// blended: those already in out are used. A t of 1.3 counts as 1, so the result never passes
// either pose.
void CDeformableModelInstance::interpolatePoses(SSavedPose& out, const SSavedPose& from,
                                                const SSavedPose& to, float t) const {
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    out.rootOffset = lerp(from.rootOffset, to.rootOffset, t);
    const int32_t n = bones();
    for (int32_t i = 0; i < n; ++i)
        out.boneRotations[i] = CQuat::slerp(from.boneRotations[i], to.boneRotations[i], t);
    computePoseMatrices(out);
}

// ---------------------------------------------------------------------------------------------
// Bone transforms and queries
// ---------------------------------------------------------------------------------------------

void CDeformableModelInstance::computeBoneMatrices() {
    // Skinning and the bounding box read these stored transforms, so changed rotations, scales or
    // root offsets have no effect there until this has run.
    poseTransforms(*getSkeleton(), boneRotations, boneScales, rootOffset, boneOffsets,
                   boneTransforms);
    pointsLOD = -1;
}

// Works up the parent chain from the current rotations instead of reading boneTransforms, so it is
// right in the middle of layering a pose. It does not see a shift made by translatePose. A
// negative bone gives the root offset without rotation.
CXform CDeformableModelInstance::getBoneMatrix(int32_t bone) const {
    CXform x;
    if (bone < 0) {
        x.setIdentity();
        x.setTranslation(rootOffset);
        return x;
    }
    boneRotations[bone].toXform(x);
    if (boneScales[bone] != 1.0f)
        for (auto& row : x.m)
            for (int c = 0; c < 3; ++c) row[c] *= boneScales[bone];
    const int32_t parent = getSkeleton()->boneList[bone].parent;
    CVector t;
    if (parent < 0)
        t = CVector(rootOffset.x + boneOffsets[bone].x, rootOffset.y + boneOffsets[bone].y,
                    rootOffset.z + boneOffsets[bone].z);
    else
        getBoneMatrix(parent).transformPoint(t, boneOffsets[bone]);
    x.m[0][3] = t.x;
    x.m[1][3] = t.y;
    x.m[2][3] = t.z;
    return x;
}

// A bone's own rotation and scale do not move its origin, so the parent's transform is enough.
CVector CDeformableModelInstance::getBonePosition(int32_t bone) const {
    if (bone < 0) return rootOffset;
    const int32_t parent = getSkeleton()->boneList[bone].parent;
    if (parent < 0)
        return CVector(boneOffsets[bone].x + rootOffset.x, boneOffsets[bone].y + rootOffset.y,
                       boneOffsets[bone].z + rootOffset.z);
    CVector p;
    getBoneMatrix(parent).transformPoint(p, boneOffsets[bone]);
    return p;
}

// Shifts the finished transforms and leaves the root offset alone, so the next computeBoneMatrices
// drops the shift. Call it after the transforms are built.
void CDeformableModelInstance::translatePose(const CVector& v) {
    const int32_t n = bones();
    for (int32_t i = 0; i < n; ++i) {
        float(&m)[3][4] = boneTransforms[i].m;
        m[0][3] += v.x;
        m[1][3] += v.y;
        m[2][3] += v.z;
    }
    pointsLOD = -1;
}

// Treats each bone with a parent as a segment between the two origins and returns the parent end
// of the nearest one, since that bone's transform places the segment. On equal distances the first
// found wins, and without any segment the result is 0.
int32_t CDeformableModelInstance::findNearestBone(const CVector& point) const {
    const CSkeleton& s = *getSkeleton();
    int32_t result = 0;
    float best = 0;
    bool found = false;
    for (int32_t i = 0; i < s.boneCount; ++i) {
        const int32_t p = s.boneList[i].parent;
        if (p < 0) continue;
        const CVector a = getBoneOrigin(p), b = getBoneOrigin(i);
        const CVector ab(b.x - a.x, b.y - a.y, b.z - a.z);
        const float length2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
        float d;
        // This is the point's projection as a fraction of the segment. For a = (0, 0, 0), b = (10,
        // 0, 0) and the point (4, 3, 0) it is 0.4, so the closest spot is (4, 0, 0) and the
        // squared distance 9. A segment of zero length takes -1, which avoids dividing by zero.
        const float along =
            length2 > 0
                ? ((point.x - a.x) * ab.x + (point.y - a.y) * ab.y + (point.z - a.z) * ab.z) /
                      length2
                : -1;
        if (along < 0 || along > 1) {
            // Outside the segment (or no segment): the nearer end.
            d = std::fmin(squaredDistance(point, a), squaredDistance(point, b));
        } else {
            d = squaredDistance(
                point, CVector(a.x + along * ab.x, a.y + along * ab.y, a.z + along * ab.z));
        }
        if (!found || d < best) {
            found = true;
            best = d;
            result = p;
        }
    }
    return result;
}

void CDeformableModelInstance::getBoundingBox(CBoundingBox3D& box) const {
    const CDeformableModel& model = *getModelPtr();
    const int32_t n = bones();
    box.clear();
    for (int32_t i = 0; i < n; ++i) {
        // Boxes with any other flag value are left out; if none has this value, the box stays
        // cleared.
        if (model.boneBoxFlags[i] != 2) continue;
        // A rotated box is no longer aligned to the axes, so all eight corners are needed to find
        // its extent.
        for (int corner = 0; corner < 8; ++corner) {
            CVector c;
            model.boneBoxes[i].getCorner(c, corner);
            boneTransforms[i].transformPointInPlace(c);
            box.addPoint(c);
        }
    }
}

// Compares the pose at the given time with each whole frame of the target motion and returns the
// closest, counted from that motion's start. The measure is the sum of squared distances between
// matching bone origins, root offset included. The result is -1 if the target has no frames, and
// the earliest frame wins a tie.
int32_t CDeformableModelInstance::findPatchToFrame(int32_t motion, float time,
                                                   int32_t targetMotion) {
    SSavedPose from, at;
    poseAtTime(motion, time, from);
    computePoseMatrices(from);
    const CSkeleton& s = *getSkeleton();
    // poseAtTime checks the number too, but the frame count is read from the list before its first
    // call for the target.
    if (targetMotion < 0 || targetMotion >= s.motionList.motionCount)
        GTFO("Motion %d is not in the motion list of skeleton %s (%d motions)", targetMotion,
             s.name, s.motionList.motionCount);
    const int32_t frames = s.motionList.motions[targetMotion].frameCount;
    int32_t result = -1;
    float best = 0;
    for (int32_t f = 0; f < frames; ++f) {
        poseAtTime(targetMotion, float(f), at);
        computePoseMatrices(at);
        float d = 0;
        for (int32_t i = 0; i < s.boneCount; ++i)
            d += squaredDistance(from.boneTransforms[i].getTranslation(),
                                 at.boneTransforms[i].getTranslation());
        if (result < 0 || d < best) {
            best = d;
            result = f;
        }
    }
    return result;
}

// Adds to the running total and never clears it, so calls for successive time spans sum up.
void CDeformableModelInstance::accumulateMovement(float from, float to, float factor) {
    const CVector m = getMovementBetween(from, to);
    movement =
        CVector(movement.x + factor * m.x, movement.y + factor * m.y, movement.z + factor * m.z);
}

CVector CDeformableModelInstance::getMovementBetween(float from, float to) const {
    // Written as a negation so that NaN times, like empty or backward ranges, also give no
    // movement.
    if (!(from < to)) return CVector(0, 0, 0);
    const CSkeleton& s = *getSkeleton();
    // A frame outside the table moves nothing.
    const auto movementOf = [&](double frame) {
        return frame >= 0 && frame < s.frameCount ? s.canceledMovements[int32_t(frame)]
                                                  : CVector(0, 0, 0);
    };
    // Whole frames are summed first, then the unused parts of the first and last are taken off.
    // From 2.25 to 4.5, frames 2, 3 and 4 are summed, and a quarter of frame 2 and half of frame 4
    // removed. This also holds within one frame: 2.25 to 2.75 leaves half of frame 2.
    const double h = std::floor(from), m = std::ceil(to);
    CVector sum(0, 0, 0);
    // The loop skips frames outside the table, and movementOf returns zero for them, so the
    // corrections below never subtract something that was not added.
    for (double f = std::max(h, 0.0); f < m && f < s.frameCount; ++f) {
        const CVector v = movementOf(f);
        sum = CVector(sum.x + v.x, sum.y + v.y, sum.z + v.z);
    }
    const CVector first = movementOf(h), last = movementOf(m - 1);
    const float head = float(from - h), tail = float(m - to);
    sum = CVector(sum.x - first.x * head - last.x * tail, sum.y - first.y * head - last.y * tail,
                  sum.z - first.z * head - last.z * tail);
    return scaled(sum, rootScale);
}

// Times count from the motion's start and are cut to its length, so frames of a neighbouring
// motion stay out. With a start of 40 and 10 frames, 8 to 15 becomes 48 to 50. The motion number
// is not checked here and must be valid.
CVector CDeformableModelInstance::getMotionMovement(int32_t motion, float fromTime,
                                                    float toTime) const {
    const SMotion& m = getSkeleton()->motionList.motions[motion];
    const float start = float(m.frameStart);
    return getMovementBetween(start + std::max(fromTime, 0.0f),
                              start + std::min(toTime, float(m.frameCount)));
}

// ---------------------------------------------------------------------------------------------
// Skinning
// ---------------------------------------------------------------------------------------------

void CDeformableModelInstance::deformVerticies(int32_t lod) {
    const CDeformableModel& model = *getModelPtr();
    if (lod < 0 || lod >= model.lodCount)
        GTFO("CDeformableModelInstance::deformVerticies - invalid lod number %d", lod);
    // Uses the transforms as last computed and overwrites whichever level the list held before;
    // pointsLOD records the level it now holds.
    model.deformVertices(lod, boneTransforms, pointList);
    pointsLOD = lod;
}

// Computes one vertex straight from the bone transforms, so it needs no earlier deformVerticies
// call and leaves the point list as it is.
CVector CDeformableModelInstance::getDeformedVertex(int32_t lod, int32_t vertex) const {
    return getModelPtr()->deformVertex(lod, vertex, boneTransforms);
}
